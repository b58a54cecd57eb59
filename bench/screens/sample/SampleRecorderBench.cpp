// The sample recorder's drain of a full ring (524,288 frames, about eleven
// seconds at 48 kHz) into the meters, the overview and a running take.
// The counter xRealTime is seconds of input drained per second: the goal is 50.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "screens/sample/SampleRecorder.h"

namespace {

constexpr unsigned kRate = 48000;

void BM_DrainFullRing(benchmark::State& state) {
    orvl::SampleRecorder rec;
    rec.setRate(kRate);
    std::vector<float> l(4096), r(4096);
    for (std::size_t i = 0; i < l.size(); ++i) {
        l[i] = 0.5f * static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
        r[i] = 0.25f * static_cast<float>(std::cos(0.013 * static_cast<double>(i)));
    }
    for (auto _ : state) {
        state.PauseTiming();
        rec.reset();
        rec.start(0);
        for (std::uint32_t n = 0; n < orvl::SampleRecorder::kRingFrames; n += 4096)
            rec.write(l.data(), r.data(), 4096, 0);
        state.ResumeTiming();
        rec.drain();
        benchmark::DoNotOptimize(rec.hold[0]);
    }
    state.counters["xRealTime"] = benchmark::Counter(
        static_cast<double>(orvl::SampleRecorder::kRingFrames) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DrainFullRing)->Unit(benchmark::kMillisecond);

}  // namespace
