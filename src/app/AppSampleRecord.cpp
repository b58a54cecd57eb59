// The App's side of sampling: the capture's end, the record settings the
// recorder and the record screen take, and the split marks of pad hits.

#include <algorithm>
#include <cmath>

#include "app/App.h"

namespace orvl {

bool App::sampleRecording() const { return sampleRecorder.state == SampleRecorder::kRecording; }

void App::endSampleCapture() {
    ReadLock hold(locks_);
    sampleRecorder.drain();
    sampleRecorder.reset();
}

RecordView App::recordView() const {
    RecordView v;
    v.input = static_cast<RecInput>(std::clamp(sampleRecord.input, 0, kRecInputs - 1));
    v.monitor = static_cast<std::uint8_t>(std::clamp(sampleRecord.monitor, 0, 2));
    v.pad = recordPad;
    v.lengthMode = static_cast<std::uint8_t>(std::clamp(sampleRecord.length, 0, 2));
    return v;
}

void App::applyRecordSettings() {
    sampleRecorder.thresholdOn = sampleRecord.threshold;
    sampleRecorder.thresholdDb = std::clamp(sampleRecord.thresholdDb, -96.0f, 0.0f);
    sampleRecorder.channelMode = recChannelMode(recordView().input);
}

bool App::addSampleMark() {
    ReadLock hold(locks_);
    SampleRecorder& r = sampleRecorder;
    r.drain();  // a take waiting for its start may have started in what the ring holds
    if (r.state != SampleRecorder::kRecording)
        return false;
    std::uint64_t const hit = lastPadHitUs ? lastPadHitUs : nowUs();
    std::int64_t const delay = outputDelayFrames.load(std::memory_order_relaxed);
    std::int64_t const trip = roundTripFrames.load(std::memory_order_relaxed);
    int const input = sampleRecord.input;
    int const monitor = sampleRecord.monitor;
    // Heard through the output, the hit follows what was played delay frames ago;
    // else the capture runs behind the output by the rest of the round trip.
    bool const heard = monitor == 2 || monitor == 1 || (input >= 6 && input <= 8);
    std::int64_t const latency = heard ? -delay : std::max<std::int64_t>(0, trip - delay);
    bool const added = r.addMark(SampleRecorder::hitPosition(r.stamp(), hit, r.rate, latency));
    int const want = std::min(7, static_cast<int>(r.marks.size() / 16));
    for (int steps = 0; steps < 8 && padBank <= 6 && padBank < want; ++steps)
        stepBank(1);
    return added;
}

namespace {
// Ticks at a tempo in frames of a rate.
double tickFrames(double ticks, double bpm, unsigned rate) { return ticks / ticksPerSecond(bpm) * rate; }
}  // namespace

std::uint64_t App::sampleTakeLimit(int lengthMode) {
    EngineStatus const st = status();
    Sequence const* seq = project_.findSequence(st.currentSequenceId ? st.currentSequenceId : currentSequenceId);
    if (lengthMode == 0 || !seq || !(st.tempo > 0))
        return 0;
    unsigned const rate = sampleRecorder.rate;
    if (lengthMode == 2)
        return static_cast<std::uint64_t>(std::llround(tickFrames(playLengthTicks(seq), st.tempo, rate)));
    return static_cast<std::uint64_t>(std::floor(tickFrames(barStart(*seq, seq->bars), st.tempo, rate)));
}

std::uint64_t App::sampleSeqWait() {
    EngineStatus const st = status();
    Sequence const* seq = st.currentSequenceId ? project_.findSequence(st.currentSequenceId) : nullptr;
    if (st.state == 0 || st.countIn || st.songRunning || !seq || !(st.tempo > 0))
        return 0;
    double ticks = 0;
    if (seq->loop && seq->loopEnd > seq->loopStart) {
        double const start = barStart(*seq, seq->loopStart);
        double const end = barStart(*seq, seq->loopEnd);
        ticks = st.position >= end ? end - start : end - st.position;
    } else {
        ticks = std::max(0.0, static_cast<double>(barStart(*seq, seq->bars)) - st.position);
    }
    if (!(ticks > 0))
        return 0;
    return static_cast<std::uint64_t>(std::llround(tickFrames(ticks, st.tempo, sampleRecorder.rate)));
}

}  // namespace orvl
