// The App's side of sampling: the capture's end and the split marks of pad hits.

#include <algorithm>
#include <cmath>

#include "app/App.h"
#include "app/AppSampling.h"

namespace orvl {

bool App::sampleRecording() const { return sampling.recorder().state == SampleRecorder::kRecording; }

void App::endSampleCapture() {
    ReadLock hold(locks_);
    sampling.recorder().drain();
    sampling.recorder().reset();
}

bool AppSampling::addMark() {
    App::ReadLock hold(l_.locks);
    SampleRecorder& r = recorder_;
    r.drain();  // a take waiting for its start may have started in what the ring holds
    if (r.state != SampleRecorder::kRecording)
        return false;
    std::uint64_t const hit = l_.ui.padUi.lastPadHitUs ? l_.ui.padUi.lastPadHitUs : l_.locks.clock->nowMicros();
    std::int64_t const delay = l_.audioPass.outputDelayFrames.load(std::memory_order_relaxed);
    std::int64_t const trip = l_.audioPass.roundTripFrames.load(std::memory_order_relaxed);
    int const input = l_.prefs.sampleRecord.input;
    int const monitor = l_.prefs.sampleRecord.monitor;
    // Heard through the output, the hit follows what was played delay frames ago;
    // else the capture runs behind the output by the rest of the round trip.
    bool const heard = monitor == 2 || monitor == 1 || (input >= 6 && input <= 8);
    std::int64_t const latency = heard ? -delay : std::max<std::int64_t>(0, trip - delay);
    bool const added = r.addMark(SampleRecorder::hitPosition(r.stamp(), hit, r.rate, latency));
    int const want = std::min(7, static_cast<int>(r.marks.size() / 16));
    for (int steps = 0; steps < 8 && l_.ui.padBank <= 6 && l_.ui.padBank < want; ++steps)
        l_.padKeys.stepBank(1);
    return added;
}

}  // namespace orvl
