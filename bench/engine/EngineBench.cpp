// Audio-path costs per 256-frame block at 48 kHz: the voice loop with the pad
// filter (on a drum pattern's schedule and sustained), the main compressor, Flex Beat, and the wake-up of the workers. The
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
#include "model/Program.h"
#include "model/Sample.h"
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

// 128 looping voices of one filter type, each with its own pad and
// envelopes, as the sampler's voice loop runs them: by runs with the filters
// side by side, or frame by frame (the reference).
//
// On the drum pattern's schedule every voice strikes its note again every
// half second, the 128 a 128th of that apart, and lets it go 0.4 s after the
// strike: both envelopes go through attack, decay, sustain and release once
// a cycle, and every block holds the same mix of them however long the run.
// A strike starts the note on the slot's other voice at its frame in the
// block (the note it cuts plays up to there), as a new hit starts a fresh
// voice with its start delay. The sustained form strikes once and lets every
// envelope reach its sustain before the timing starts.
constexpr int kVoices = 128;
constexpr std::int64_t kCycle = kRate / 2;           // frames from one strike of a voice to the next
constexpr std::int64_t kNoteOff = kRate * 4 / 10;    // frames from a strike to its note-off
constexpr double kStrikesPerBlock = kVoices * static_cast<double>(kFrames) / static_cast<double>(kCycle);

struct VoiceRig {
    orvl::SampleAudio audio = stereoNoise(44100);
    orvl::Layer layer;
    orvl::PlayRegion region;
    std::vector<orvl::Pad> pads;
    std::vector<orvl::Voice> voices;  // two per slot: the note sounding and the next strike's
    std::vector<int> sounding;        // which of its two each slot plays now
    std::vector<orvl::VoiceBatchItem> items;
    std::vector<float> left, right;
    std::int64_t frame = 0;  // the next block's first frame on the schedule
    std::uint64_t serial = 0;
    bool pattern = true;

    VoiceRig(std::uint8_t type, bool retrigger)
        : pads(kVoices), voices(2 * kVoices), sounding(kVoices, 0), left(kFrames), right(kFrames),
          pattern(retrigger) {
        layer.sample = 1;
        region.end = 44100;
        region.loopStart = 1000;
        region.loopMode = 1;
        items.reserve(voices.size());
        for (int i = 0; i < kVoices; ++i) {
            orvl::Pad& p = pads[static_cast<std::size_t>(i)];
            p.trig = 2;  // Note On: the note-off releases both envelopes
            p.ft = type;
            p.fc = 20.0f * std::pow(1000.0f, 0.3f + 0.005f * static_cast<float>(i % 64));
            p.fq = 0.6f;
            p.fenvAmt = 0.4f;
            p.pan = static_cast<float>(i % 9) / 4.0f - 1.0f;
            p.amp = orvl::Envelope{0.01f, 0.0f, 0.3f, 0.7f, 0.2f, 0.4f, 0.6f, 0.5f};
            p.fenv = orvl::Envelope{0.005f, 0.0f, 0.3f, 0.2f, 0.2f, 0.3f, 0.7f, 0.5f};
        }
        if (!pattern)
            for (int i = 0; i < kVoices; ++i)
                strike(i);
        // One whole cycle untimed: from here on every slot is in its cycle
        // (or, sustained, every envelope holds its sustain).
        while (frame < kCycle)
            block(false);
    }

    // The slot's first strike on the schedule.
    static std::int64_t phase(int slot) { return slot * kCycle / kVoices; }

    orvl::Voice& strike(int slot) {
        int const next = 1 - sounding[static_cast<std::size_t>(slot)];
        sounding[static_cast<std::size_t>(slot)] = next;
        orvl::Voice& v = voices[static_cast<std::size_t>(2 * slot + next)];
        v.startLayer(audio, layer, pads[static_cast<std::size_t>(slot)], 127, 60 + slot % 24, kRate,
                     static_cast<unsigned short>(slot), 1, ++serial, region, 1, false, -1000.0f, -1.0f, -1.0f,
                     -1.0f, nullptr);
        return v;
    }

    void add(orvl::Voice& v, int from) {
        if (!v.active || from >= kFrames)
            return;
        float const gl = v.pan <= 0.0f ? v.gain : (1.0f - v.pan) * v.gain;
        float const gr = v.pan >= 0.0f ? v.gain : v.gain * (v.pan + 1.0f);
        items.push_back(orvl::VoiceBatchItem{&v, left.data() + from, right.data() + from, kFrames - from, gl, gr, 0});
    }

    void block(bool byFrames) {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        items.clear();
        int cut[kVoices];
        int cuts = 0;
        for (int i = 0; i < kVoices; ++i) {
            orvl::Voice& now = voices[static_cast<std::size_t>(2 * i + sounding[static_cast<std::size_t>(i)])];
            if (!pattern) {
                add(now, 0);
                continue;
            }
            std::int64_t const since = frame - phase(i);  // frames from the slot's first strike
            std::int64_t const into = since < 0 ? -1 : since % kCycle;
            std::int64_t const toStrike = into < 0 ? -since : into == 0 ? 0 : kCycle - into;
            if (into >= 0 && into <= kNoteOff && kNoteOff - into < kFrames)
                now.keyUpAt = static_cast<std::int32_t>(kNoteOff - into);
            if (toStrike >= kFrames) {
                add(now, 0);
                continue;
            }
            // The note cut at the strike plays up to its frame.
            int const at = static_cast<int>(toStrike);
            if (now.active && at > 0) {
                add(now, 0);
                items.back().frames = at;
            }
            cut[cuts++] = 2 * i + sounding[static_cast<std::size_t>(i)];
            add(strike(i), at);
        }
        if (byFrames)
            for (orvl::VoiceBatchItem& it : items)
                it.done = it.voice->renderFrames(it.left, it.right, it.frames, it.gainLeft, it.gainRight);
        else
            orvl::renderVoices(items.data(), static_cast<int>(items.size()));
        for (int k = 0; k < cuts; ++k)
            voices[static_cast<std::size_t>(cut[k])].active = false;
        frame += kFrames;
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }
};

void filteredVoices(benchmark::State& state, bool byFrames, bool pattern) {
    orvl::ScopedFlushToZero ftz;
    auto const type = static_cast<std::uint8_t>(state.range(0));
    VoiceRig rig(type, pattern);
    for (auto _ : state)
        rig.block(byFrames);
    state.SetLabel(orvl::filterTypeName(type));
    periodShare(state);
}

void BM_FilteredVoices(benchmark::State& state) { filteredVoices(state, false, true); }
BENCHMARK(BM_FilteredVoices)->DenseRange(0, 30);

void BM_FilteredVoicesByFrames(benchmark::State& state) { filteredVoices(state, true, true); }
BENCHMARK(BM_FilteredVoicesByFrames)->DenseRange(0, 30);

void BM_FilteredVoicesSustained(benchmark::State& state) { filteredVoices(state, false, false); }
BENCHMARK(BM_FilteredVoicesSustained)->DenseRange(0, 30);

void BM_FilteredVoicesSustainedByFrames(benchmark::State& state) { filteredVoices(state, true, false); }
BENCHMARK(BM_FilteredVoicesSustainedByFrames)->DenseRange(0, 30);

// One strike of the pattern above (a note start of the slot's pad); the
// "block%" counter is the share of the period the pattern's strikes of one
// block take (128 x 256 / 24000, 1.37 a block).
void BM_VoiceStrike(benchmark::State& state) {
    orvl::ScopedFlushToZero ftz;
    VoiceRig rig(static_cast<std::uint8_t>(state.range(0)), true);
    int slot = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rig.strike(slot).cutoffHz);
        slot = (slot + 1) % kVoices;
    }
    state.SetLabel(orvl::filterTypeName(static_cast<std::uint32_t>(state.range(0))));
    state.counters["block%"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kPeriodSec / (100.0 * kStrikesPerBlock),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VoiceStrike)->Arg(0)->Arg(2)->Arg(26)->Arg(29);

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
