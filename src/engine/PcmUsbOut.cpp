/*
 * Works out the channel count and pitch for a USB output and puts the loop's tracking fields back
 * to their starting values.
 */
#include "engine/PcmUsbOut.h"

#include <algorithm>
#include <bit>

namespace orvl {

// Masks with 1, 8 and 20 bits set give 2, 8 and 16 channels.
int usbOutChannelsFor(unsigned mask) { return std::clamp(std::popcount(mask), 2, 16); }

long clampPitch(std::int64_t pitch, long min, long max) {
    // std::clamp is undefined when the upper bound is below the lower one.
    if (max < min) max = min;
    return static_cast<long>(std::clamp<std::int64_t>(pitch, min, max));
}

void resetUsbOutTracking(AudioLoop& loop) {
    // A default-built loop supplies the starting values, so they stay defined in one place.
    AudioLoop const fresh;
    loop.usbOutPitchWanted.store(0, std::memory_order_relaxed);
    loop.usbOutPitchLast = fresh.usbOutPitchLast;
    loop.usbOutWaiting = fresh.usbOutWaiting;
    loop.usbOutIntegral = fresh.usbOutIntegral;
    loop.usbOutTicks = fresh.usbOutTicks;
    loop.usbOutSettle = fresh.usbOutSettle;
    loop.usbOutDropped = fresh.usbOutDropped;
    loop.usbOutUnderruns = fresh.usbOutUnderruns;
    loop.usbOutResets = fresh.usbOutResets;
    loop.usbOutDelayMin = fresh.usbOutDelayMin;
    loop.usbOutDelayMax = fresh.usbOutDelayMax;
    loop.usbOutLastError = fresh.usbOutLastError;
}

}  // namespace orvl
