// The time-code arithmetic of one audio block: quarter frames out for a
// 256-frame block at 48 kHz (two or three messages), and the input side's
// per-clock interval filter.

#include <benchmark/benchmark.h>

#include <vector>

#include "sequencer/MidiSync.h"

using namespace orvl;

namespace {

void quarterFramesPerBlock(benchmark::State& state) {
    MtcOut out;
    out.rateCode = static_cast<std::uint32_t>(state.range(0));
    std::vector<TimedBytes> sent;
    sent.reserve(512);
    out.fullFrame(0, sent);
    double seconds = 0;
    double const block = 256.0 / 48000.0;
    for (auto _ : state) {
        sent.clear();
        out.quarterFrames(seconds, 256, 48000, sent);
        seconds += block;
        benchmark::DoNotOptimize(sent.data());
    }
}
BENCHMARK(quarterFramesPerBlock)->Arg(1)->Arg(2);

void clockFilterPerClock(benchmark::State& state) {
    ClockFollow f;
    f.startPending = true;
    double now = 1.0;
    for (auto _ : state) {
        now += 0.0208;
        benchmark::DoNotOptimize(f.clock(now));
    }
}
BENCHMARK(clockFilterPerClock);

}  // namespace
