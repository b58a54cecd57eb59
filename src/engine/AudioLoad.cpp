/*
 * Turns the seconds measured in each pass into load figures per core. Work is collected in plain
 * fields during a pass, through add among others; fold then moves it into window sums, and a full
 * window is published as shares and loads in relaxed atomics. A core that stays over the limit for
 * long enough is flagged for the plug-in host as well.
 */
#include "engine/AudioLoad.h"

#include <algorithm>

#include "platform/SystemProbes.h"

namespace orvl {

void AudioLoad::add(Part part, double seconds) {
    int const core = res::tCore;
    if (core < 0 || core >= kCores)
        return;
    pass[core][part] += seconds;
}

void AudioLoad::fold(double engineSec, double totalSec, double periodSec, bool writeFailed) {
    // A reset is asked for by changing a counter, so the peaks and dropouts are cleared here, on
    // the folding thread, between two passes.
    std::int32_t const asked = resetAsked.load(std::memory_order_relaxed);
    if (asked != resetSeen) {
        resetSeen = asked;
        for (std::atomic<float>& p : peak)
            p.store(0.0f, std::memory_order_relaxed);
        dropouts.store(0, std::memory_order_relaxed);
    }
    cores = coresNow;
    if (waitSec > 0.0) {
        engineSec = std::max(0.0, engineSec - waitSec);
        totalSec = std::max(0.0, totalSec - waitSec);
        waitSec = 0.0;
    }
    double const s = periodSec > 0.0 ? periodSec : 1.0;
    for (int c = 0; c < kCores; ++c) {
        // The effects' seconds, as the plug-in host counted them on this core.
        pass[c][Fx] += res::coreShare(c).fxSeconds.exchange(0.0, std::memory_order_relaxed);
        // Mix is what remains: 3 ms of engine time with 1 ms of samples and 1.5 ms of plug-ins
        // leaves 0.5 ms. Clamping at zero absorbs parts that add up to more than the whole.
        double const work = c == 0 ? engineSec : busy[c];
        double const own = pass[c][Samples] + pass[c][Plugins] + pass[c][Fx];
        pass[c][Mix] = std::max(0.0, work - own);
        pass[c][Io] = c == 0 ? std::max(0.0, totalSec - engineSec) : 0.0;
        for (int p = 0; p < kParts; ++p)
            sums[c][p] += pass[c][p];
        double const b = c == 0 ? totalSec : busy[c];
        busySum[c] += b;
        float const now = static_cast<float>(b / s);
        if (now > peak[c].load(std::memory_order_relaxed))
            peak[c].store(now, std::memory_order_relaxed);
        std::fill(std::begin(pass[c]), std::end(pass[c]), 0.0);
        busy[c] = 0.0;
    }
    if (writeFailed)
        dropouts.fetch_add(1, std::memory_order_relaxed);
    window += periodSec;
    // The small tolerance absorbs rounding in the sum. Periods of 256 frames at 44100 Hz last 5.8
    // ms, so a window closes after 35 passes, at about 0.203 s.
    if (window + 1e-12 < kWindowSec)
        return;
    for (int c = 0; c < kCores; ++c) {
        for (int p = 0; p < kParts; ++p) {
            share[c][p].store(static_cast<float>(sums[c][p] / window), std::memory_order_relaxed);
            sums[c][p] = 0.0;
        }
        float const l = static_cast<float>(busySum[c] / window);
        load[c].store(l, std::memory_order_relaxed);
        busySum[c] = 0.0;
        if (l > kOverload) {
            // With windows of 0.203 s the flag comes up after ten overloaded ones in a row. It
            // stays up until one window is at or below the limit.
            overTime[c] += window;
            if (overTime[c] + 1e-9 >= kOverloadSec) {
                overloaded[c].store(1, std::memory_order_relaxed);
                res::coreShare(c).overloaded.store(1, std::memory_order_relaxed);  // the host's guard acts on it
                overTime[c] = 0.0;
            }
        } else {
            overTime[c] = 0.0;
            overloaded[c].store(0, std::memory_order_relaxed);
            res::coreShare(c).overloaded.store(0, std::memory_order_relaxed);
        }
    }
    window = 0.0;
    windows.fetch_add(1, std::memory_order_relaxed);
    res::loadWindows().fetch_add(1, std::memory_order_release);  // the plug-ins' shares age by it
}

namespace res {
AudioLoad& audio() {
    static AudioLoad load;
    return load;
}
}  // namespace res

}  // namespace orvl
