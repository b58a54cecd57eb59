// The bass tone analysis of a stretch of 48 kHz audio, as the screen runs it on
// the UI thread at each LOWPASS detent.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "screens/sample/BassTone.h"

namespace {

orvl::SampleAudio stereoLoop(std::uint64_t frames) {
    orvl::SampleAudio a;
    a.rate = 48000;
    a.channels = 2;
    a.data.resize(frames * 2);
    for (std::uint64_t f = 0; f < frames; ++f) {
        double const t = double(f) / a.rate;
        float const v = float(0.4 * std::sin(2 * std::numbers::pi * 55.0 * t) +
                              0.2 * std::sin(2 * std::numbers::pi * 1234.5 * t));
        a.data[f * 2] = v;
        a.data[f * 2 + 1] = -0.5f * v;
    }
    return a;
}

void BM_BassToneAnalyse(benchmark::State& state) {
    orvl::SampleAudio const audio = stereoLoop(std::uint64_t(state.range(0)) * 48000);
    orvl::BassTone tone;
    for (auto _ : state) {
        tone.analyse(audio, 0, 0, 150.f);
        benchmark::DoNotOptimize(tone.crossings.data());
    }
    state.counters["crossings"] = double(tone.crossings.size());
}
BENCHMARK(BM_BassToneAnalyse)->Arg(5)->Arg(60)->Unit(benchmark::kMillisecond);

}  // namespace
