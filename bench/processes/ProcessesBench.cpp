// Offline sample processes on a minute of stereo audio, one core.
//
// Goals: resampling 48 to 44.1 kHz at least 50 x real time ("realtime" is
// seconds of audio per second of the process's CPU time, which on a shared
// machine leaves out what other programs took; 44.1 to 48 and 48 to 8 kHz
// reported beside it), a time stretch by 1.5 under 2 s, click removal with
// 200 clicks under 1 s.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>

#include "model/AudioPool.h"
#include "platform/FlushToZero.h"
#include "processes/Declick.h"
#include "processes/resample/Resample.h"
#include "processes/TimeStretch.h"

namespace {

constexpr double kSeconds = 60.0;

// Two tones and a little noise, different on each channel.
orvl::SampleAudio minute(std::uint32_t rate) {
    orvl::SampleAudio a;
    a.rate = rate;
    a.channels = 2;
    auto const frames = static_cast<std::size_t>(kSeconds * rate);
    a.data.resize(frames * 2);
    std::uint32_t s = 7;
    for (std::size_t f = 0; f < frames; ++f) {
        double const t = static_cast<double>(f) / rate;
        for (std::size_t c = 0; c < 2; ++c) {
            s = s * 1664525u + 1013904223u;
            double const noise = static_cast<double>(s >> 8) / 16777216.0 - 0.5;
            a.data[f * 2 + c] = static_cast<float>(0.3 * std::sin(2.0 * std::numbers::pi * (220.0 + 110.0 * c) * t) +
                                                   0.2 * std::sin(2.0 * std::numbers::pi * 1760.0 * t) + 0.002 * noise);
        }
    }
    return a;
}

void realtime(benchmark::State& state) {
    state.counters["realtime"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Resample(benchmark::State& state) {
    orvl::ScopedFlushToZero ftz;
    orvl::SampleAudio const src = minute(static_cast<std::uint32_t>(state.range(0)));
    auto const to = static_cast<unsigned>(state.range(1));
    for (auto _ : state) {
        orvl::SampleAudio out = orvl::proc::resample(src, to);
        benchmark::DoNotOptimize(out.data.data());
    }
    realtime(state);
}
BENCHMARK(BM_Resample)->Args({48000, 44100})->Args({44100, 48000})->Args({48000, 8000})->Unit(benchmark::kMillisecond);

void BM_StretchByOneAndAHalf(benchmark::State& state) {
    orvl::ScopedFlushToZero ftz;
    orvl::SampleAudio const src = minute(44100);
    for (auto _ : state) {
        orvl::SampleAudio out = orvl::proc::stretch(src, 1.5, 0.0);
        benchmark::DoNotOptimize(out.data.data());
    }
    realtime(state);
}
BENCHMARK(BM_StretchByOneAndAHalf)->Unit(benchmark::kMillisecond);

void BM_ClickRemoval200Clicks(benchmark::State& state) {
    orvl::ScopedFlushToZero ftz;
    orvl::SampleAudio src = minute(44100);
    std::size_t const frames = src.frames();
    for (int i = 0; i < 200; ++i) {
        std::size_t const at = 1000 + static_cast<std::size_t>(i) * (frames - 2000) / 200;
        for (int j = 0; j < 1 + i % 5; ++j)
            src.data[(at + static_cast<std::size_t>(j)) * 2 + static_cast<std::size_t>(i % 2)] += i % 3 ? 0.5f : -0.5f;
    }
    for (auto _ : state) {
        orvl::SampleAudio a = src;
        orvl::declick::run(a, 1);
        benchmark::DoNotOptimize(a.data.data());
    }
    realtime(state);
}
BENCHMARK(BM_ClickRemoval200Clicks)->Unit(benchmark::kMillisecond);

}  // namespace
