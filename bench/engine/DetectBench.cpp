// Tempo and key detection of a long sample: three minutes of 48 kHz stereo
// (a click on every beat over a chord run), one core. Goal: mono, bpm and
// chroma together under 1 s.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/Detect.h"
#include "model/AudioPool.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The static local is filled on the first call and then shared, so the three minutes are
// synthesised once. Each benchmark calls this before its timed loop, which keeps the synthesis out
// of the results.
orvl::SampleAudio const& longSample() {
    static orvl::SampleAudio const audio = [] {
        orvl::SampleAudio a;
        a.rate = 48000;
        a.channels = 2;
        std::size_t const frames = 180u * 48000u;
        a.data.resize(frames * 2);
        std::uint32_t seed = 1;
        // At 123 BPM a beat is about 23414.63 frames. It stays fractional, so the clicks don't
        // drift off the tempo as they would with a rounded step.
        double const beat = 60.0 / 123.0 * 48000.0;
        double const notes[] = {261.63, 329.63, 392.0};
        for (std::size_t f = 0; f < frames; ++f) {
            double const t = static_cast<double>(f) / 48000.0;
            double s = 0.0;
            for (double hz : notes) s += 0.1 * std::sin(2.0 * kPi * hz * t);
            double const sinceBeat = std::fmod(static_cast<double>(f), beat);
            // The click is a 480-frame (10 ms) noise burst that has decayed to exp(-5), under 1 %,
            // at the cut. With at most 0.3 from the sines, the sum stays within 0.8.
            if (sinceBeat < 480.0) {
                seed = seed * 1664525u + 1013904223u;
                s += 0.5 * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0) * std::exp(-sinceBeat / 96.0);
            }
            a.data[2 * f] = static_cast<float>(s);
            a.data[2 * f + 1] = static_cast<float>(0.9 * s);
        }
        return a;
    }();
    return audio;
}

void BM_DetectMono(benchmark::State& state) {
    auto const& a = longSample();
    for (auto _ : state) benchmark::DoNotOptimize(orvl::detect::mono(a, 0, a.frames()));
    state.SetLabel("3 min 48 kHz stereo");
}
BENCHMARK(BM_DetectMono)->Unit(benchmark::kMillisecond);

void BM_DetectBpm(benchmark::State& state) {
    // The mix is made before the loop, so only bpm is timed. The counter shows the last result, to
    // hold against the 123 BPM of the sample.
    auto const m = orvl::detect::mono(longSample(), 0, longSample().frames());
    double bpm = 0.0;
    for (auto _ : state) benchmark::DoNotOptimize(bpm = orvl::detect::bpm(m));
    state.counters["bpm"] = bpm;
}
BENCHMARK(BM_DetectBpm)->Unit(benchmark::kMillisecond);

void BM_DetectChroma(benchmark::State& state) {
    auto const m = orvl::detect::mono(longSample(), 0, longSample().frames());
    int key = -1;
    for (auto _ : state) benchmark::DoNotOptimize(key = orvl::detect::keyOf(orvl::detect::chroma(m)));
    state.counters["key"] = key;
}
BENCHMARK(BM_DetectChroma)->Unit(benchmark::kMillisecond);

// The whole run a detection thread makes.
void BM_DetectAll(benchmark::State& state) {
    auto const& a = longSample();
    for (auto _ : state) {
        // The mix is redone on every pass, so its cost counts here; key and bpm then share it.
        auto const m = orvl::detect::mono(a, 0, a.frames());
        benchmark::DoNotOptimize(orvl::detect::key(m));
        benchmark::DoNotOptimize(orvl::detect::bpm(m));
    }
}
BENCHMARK(BM_DetectAll)->Unit(benchmark::kMillisecond);

}  // namespace
