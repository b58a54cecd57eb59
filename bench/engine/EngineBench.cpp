// Audio-path costs per 256-frame block at 48 kHz: the voice loop with the pad
// filter, the main compressor, Flex Beat, and the wake-up of the workers. The
// "period%" counters are the share of the 5.33 ms period one block takes.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "engine/AudioWorkers.h"
#include "engine/FlexBeat.h"
#include "engine/MainCompDsp.h"
#include "engine/Voice.h"
#include "engine/VoiceBatch.h"
#include "platform/FlushToZero.h"

namespace {

constexpr int kFrames = 256;
constexpr std::uint32_t kRate = 48000;
constexpr double kPeriodSec = kFrames / static_cast<double>(kRate);

void periodShare(benchmark::State& state) {
    // Rate-and-invert gives seconds per (iterations x period / 100): the share in percent.
    state.counters["period%"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kPeriodSec / 100.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

orvl::SampleAudio stereoNoise(int frames) {
    orvl::SampleAudio a;
    a.rate = 44100;
    a.channels = 2;
    a.data.resize(static_cast<std::size_t>(frames) * 2);
    std::uint32_t s = 9;
    for (float& x : a.data) {
        s = s * 1664525u + 1013904223u;
        x = static_cast<float>(s >> 8) / 16777216.0f - 0.5f;
    }
    return a;
}

// 128 looping voices of one filter type, each with its own envelopes, as the
// sampler's voice loop runs them: by runs with the filters side by side, or
// frame by frame (the reference).
void filteredVoices(benchmark::State& state, bool byFrames) {
    orvl::ScopedFlushToZero ftz;
    auto const type = static_cast<std::uint8_t>(state.range(0));
    orvl::SampleAudio const audio = stereoNoise(44100);
    std::vector<orvl::Voice> voices(128);
    for (std::size_t i = 0; i < voices.size(); ++i) {
        orvl::Voice& v = voices[i];
        v.audio = &audio;
        v.end = v.tailEnd = 44100.0;
        v.loopMode = 1;
        v.turnForward = true;
        v.loopPoint = 1000.0;
        v.step = 44100.0 / kRate * std::pow(2.0, static_cast<double>(i % 24) / 12.0);
        v.active = true;
        v.outRate = kRate;
        v.filterType = type;
        v.cutoff = 0.3f + 0.005f * static_cast<float>(i % 64);
        v.envAmount = 0.4f;
        v.resonance = 0.6f;
        v.pan = static_cast<float>(i % 9) / 4.0f - 1.0f;
        v.ampEnv.begin(0.01f, 0.0f, 0.5f, 0.7f, 0.2f, 0.4f, 0.6f, 0.5f, kRate);
        v.filterEnv.begin(0.005f, 0.0f, 0.3f, 0.2f, 0.2f, 0.3f, 0.7f, 0.5f, kRate);
        v.updateFilter();
    }
    std::vector<float> left(kFrames), right(kFrames);
    std::vector<orvl::VoiceBatchItem> items(voices.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < voices.size(); ++i) {
            orvl::Voice& v = voices[i];
            float const gl = v.pan <= 0.0f ? v.gain : v.gain * (1.0f - v.pan);
            float const gr = v.pan >= 0.0f ? v.gain : v.gain * (1.0f + v.pan);
            if (byFrames)
                v.renderFrames(left.data(), right.data(), kFrames, gl, gr);
            else
                items[i] = orvl::VoiceBatchItem{&v, left.data(), right.data(), kFrames, gl, gr, 0};
        }
        if (!byFrames)
            orvl::renderVoices(items.data(), static_cast<int>(items.size()));
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(orvl::filterTypeName(type));
    periodShare(state);
}

void BM_FilteredVoices(benchmark::State& state) { filteredVoices(state, false); }
BENCHMARK(BM_FilteredVoices)->DenseRange(0, 30);

void BM_FilteredVoicesByFrames(benchmark::State& state) { filteredVoices(state, true); }
BENCHMARK(BM_FilteredVoicesByFrames)->DenseRange(0, 30);

void BM_MainComp(benchmark::State& state) {
    orvl::ScopedFlushToZero ftz;
    orvl::MainCompDsp c;
    c.prepare(kRate);
    orvl::MainComp s;
    s.amount = 0.8f;
    s.bypass = 0.0f;
    s.color = state.range(0) ? 1.0f : 0.0f;
    c.configure(s);
    orvl::SampleAudio const noise = stereoNoise(kFrames);
    std::vector<float> left(kFrames), right(kFrames);
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i) {
            left[static_cast<std::size_t>(i)] = noise.data[static_cast<std::size_t>(2 * i)];
            right[static_cast<std::size_t>(i)] = noise.data[static_cast<std::size_t>(2 * i + 1)];
        }
        c.process(left.data(), right.data(), kFrames);
        benchmark::DoNotOptimize(left.data());
    }
    state.SetLabel(state.range(0) ? "color" : "plain");
    periodShare(state);
}
BENCHMARK(BM_MainComp)->Arg(0)->Arg(1);

// A pattern with moving time and gain envelopes over noise, sequence playing.
void BM_FlexBeat(benchmark::State& state) {
    orvl::ScopedFlushToZero ftz;
    orvl::flex::Preset pats[16];
    pats[1].time.points = {{0.0, 1.0, 0.0f, 0}, {1.0, 0.5, 0.3f, 10}, {2.0, 0.0, 0.0f, 10}, {4.0, 1.0, 0.0f, 7}};
    pats[1].gain.points = {{0.0, 1.0, 0.0f, 0}, {4.0, 1.0, 0.5f, 5}};
    orvl::flex::Processor p;
    p.setRate(kRate);
    p.patterns = pats;
    p.immediate = 1;
    orvl::SampleAudio const noise = stereoNoise(kFrames);
    std::vector<float> left(kFrames), right(kFrames);
    double beat = 0.0;
    double const beatStep = kFrames * 120.0 / (60.0 * kRate);
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i) {
            left[static_cast<std::size_t>(i)] = noise.data[static_cast<std::size_t>(2 * i)];
            right[static_cast<std::size_t>(i)] = noise.data[static_cast<std::size_t>(2 * i + 1)];
        }
        p.process(left.data(), right.data(), kFrames, 120.0, true, beat);
        beat += beatStep;
        benchmark::DoNotOptimize(left.data());
    }
    periodShare(state);
}
BENCHMARK(BM_FlexBeat);

void noJob(void*, int) {}

// The cost of one batch of trivial jobs with the workers woken: the wake-up
// and gate round trip the audio thread pays per block.
void BM_WorkerWakeup(benchmark::State& state) {
    static orvl::AudioWorkers w;  // started once: the benchmark calls this body several times
    if (w.workers() == 0)
        w.start({1, 2}, 80, false);
    std::uint64_t const helpedBefore = w.helped();
    int const allowed = static_cast<int>(state.range(0));
    for (auto _ : state)
        w.run(&noJob, nullptr, 8, allowed);
    state.counters["workers"] = w.workers();
    state.counters["helpedShare"] =
        static_cast<double>(w.helped() - helpedBefore) / (8.0 * static_cast<double>(std::max<std::int64_t>(state.iterations(), 1)));
}
BENCHMARK(BM_WorkerWakeup)->Arg(0)->Arg(1)->Arg(2)->UseRealTime();

}  // namespace
