#pragma once
// What opening the USB audio output sets before the stream starts.

#include "engine/AudioLoop.h"

namespace orvl {

// Channels of the USB output for a gadget channel mask: its bits, at least 2 and at most 16.
int usbOutChannelsFor(unsigned mask);

// A pitch request clamped into a control's range; an empty range (max below min) gives min.
long clampPitch(std::int64_t pitch, long min, long max);

// A freshly opened USB output starts from clean clock tracking, so that the integral, delay range and
// settle count of an earlier stream (before an SD card export, say) do not steer it. Call it only while
// the audio thread is not using the USB output (unpublished and two passes done, or not running).
void resetUsbOutTracking(AudioLoop& loop);

}  // namespace orvl
