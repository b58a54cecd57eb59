#pragma once
// The load of the three audio cores (0 the audio thread, 1 and 2 the
// workers) by part of the work, folded once per pass by the audio thread and
// read by the System screen, the remote status and the overload guard.

#include <atomic>
#include <cstdint>

namespace orvl {

struct AudioLoad {
    enum Part { Samples = 0, Plugins = 1, Fx = 2, Mix = 3, Io = 4 };
    static constexpr int kCores = 3;
    static constexpr int kParts = 5;
    static constexpr double kWindowSec = 0.2;
    static constexpr double kOverloadSec = 2.0;
    static constexpr double kOverload = 0.9;

    double pass[kCores][kParts] = {};
    double busy[kCores] = {};
    double waitSec = 0.0;
    double sums[kCores][kParts] = {};
    double busySum[kCores] = {};
    double window = 0.0;
    double overTime[kCores] = {};
    std::int32_t coresNow = 1;
    std::int32_t resetSeen = 0;
    // Written by the audio thread, read by the UI and the remote page at any time: relaxed atomics,
    // each figure whole, none ordered against the others.
    std::atomic<float> share[kCores][kParts] = {};
    std::atomic<float> load[kCores] = {};
    std::atomic<float> peak[kCores] = {};
    std::atomic<std::int32_t> overloaded[kCores] = {};
    std::int32_t cores = 1;
    std::atomic<std::int32_t> dropouts{0};
    std::atomic<std::int32_t> windows{0};
    std::atomic<std::int32_t> resetAsked{0};

    // One pass of the audio thread: engine and total seconds of core 0,
    // the period in seconds, whether the playback write failed.
    void fold(double engineSec, double totalSec, double periodSec, bool writeFailed);
    // Adds seconds to a part of the calling thread's core (none without a core).
    void add(Part part, double seconds);
};

namespace res {
AudioLoad& audio();
}  // namespace res

}  // namespace orvl
