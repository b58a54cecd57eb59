#pragma once
// What the audio side leaves for the UI each pass: the device's latencies,
// set before the pass, and the rendered output's peaks and period count.
// Plain atomics, written on the audio thread and read anywhere.

#include <atomic>
#include <cstdint>

namespace orvl {

struct AudioPassState {
    std::atomic<int> outputDelayFrames{0};  // set by the audio device before each pass
    std::atomic<int> roundTripFrames{0};    // the output delay plus the captured frames not yet read
    // Sampler: written by the per-period render (output peaks fall 60 dB a second).
    std::atomic<float> outPeakL{0.0f}, outPeakR{0.0f};
    std::atomic<std::uint64_t> periodCount{0};
};

}  // namespace orvl
