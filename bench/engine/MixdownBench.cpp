// A song mixdown on one core: 3 minutes at 120 BPM of 16 tracks (8 drum and
// 8 keygroup programs), an own effect on every track and reverb and delay on
// the returns. "xRealTime" is how many times faster than real time it renders.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "engine/Mixdown.h"

namespace {

constexpr unsigned kRate = 44100;
constexpr int kBars = 90;  // 3 minutes of 4/4 at 120 BPM

// Builds a single one-bar sequence, which the song step at the end repeats kBars times.
orvl::Project song() {
    orvl::Project p;
    p.bpm = 120.0;
    p.returns[0].fx = {};
    p.returns[0].fx[0].id = "orvelin.reverb";
    p.returns[1].fx = {};
    p.returns[1].fx[0].id = "orvelin.delay";
    orvl::Sequence& s = p.sequences.emplace_back(1, "Song");
    s.bars = 1;
    s.loopEnd = 1;
    char const* const effects[4] = {"orvelin.compressor", "orvelin.para-eq", "orvelin.low-pass", "orvelin.chorus"};
    for (std::uint32_t k = 0; k < 16; ++k) {
        // Even tracks are drums, odd ones keygroups. As the effect goes by k % 4, drums get only
        // the compressor or low-pass, keygroups only the para-EQ or chorus.
        bool const keys = k % 2 == 1;
        orvl::Program& prog =
            p.programs.emplace_back(10 + k, "P", keys ? orvl::ProgramType::Keygroup : orvl::ProgramType::Drum);
        if (keys) {
            orvl::Keygroup& kg = prog.keygroups.emplace_back();
            kg.layers.emplace_back().sample = 1;
            kg.trig = 0;
        } else {
            for (int pad = 0; pad < 4; ++pad)
                prog.pads[static_cast<std::size_t>(pad)].layers.emplace_back().sample = 1;
        }
        orvl::Track& t = s.tracks.emplace_back();
        t.id = 100 + k;
        t.program = prog.id;
        p.channels[k].fx[0].id = effects[k % 4];
        p.channels[k].sends[0] = 0.2f;
        p.channels[k].sends[1] = 0.1f;
        for (std::uint32_t step = 0; step < 8; ++step) {  // eighth notes
            orvl::NoteEvent n;
            n.t = step * 480;
            // Drum notes cycle through 0 to 3, as many as the pads given a layer. Key notes stay
            // in 48 to 59, shifted by the track: k = 3 at step 7 gives 48 + 10 % 12 = 58.
            n.n = static_cast<std::uint16_t>(keys ? 48 + (step + k) % 12 : step % 4);
            n.v = 100;
            n.d = 240;
            t.events.push_back(n);
        }
    }
    p.songs[0].steps = {{1, static_cast<std::uint16_t>(kBars)}, {0, orvl::SongStep::kEnd}};
    return p;
}

void BM_MixdownThreeMinuteSong(benchmark::State& state) {
    orvl::AudioPool pool;
    orvl::SampleAudio a;
    a.rate = kRate;
    a.channels = 2;
    // A quarter second (11025 frames) of a sine near 140 Hz, faded linearly towards zero so that
    // it ends without a click.
    for (unsigned i = 0; i < kRate / 4; ++i) {
        float const v = 0.3f * static_cast<float>(std::sin(i * 0.02)) * (1.0f - static_cast<float>(i) / (kRate / 4));
        a.data.push_back(v);
        a.data.push_back(v);
    }
    pool.set(1, std::move(a));
    orvl::Project const project = song();
    // A 4/4 bar at 120 BPM lasts 2 s, so this is 90 x 2 x 44100 = 7938000 frames. A new tempo or
    // metre in song() needs a new factor here.
    unsigned long const expected = static_cast<unsigned long>(kBars) * 2 * kRate;
    double seconds = 0.0;
    for (auto _ : state) {
        // A fresh copy per pass keeps anything a mixdown changes in its project from carrying
        // over. It is made before t0, so xRealTime leaves it out, though the benchmark's own time
        // includes it.
        orvl::Project copy = project;
        orvl::SampleAudio out;
        auto const t0 = std::chrono::steady_clock::now();
        bool const ok = orvl::mixdownSong(copy, pool, 0, 0.0, kRate, out, expected, nullptr, nullptr, 0, true, -1,
                                          nullptr);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!ok)
            state.SkipWithError("the mixdown failed");
        benchmark::DoNotOptimize(out.data.data());
    }
    double const songSec = static_cast<double>(expected) / kRate;
    // Two passes taking 6 s together would give 180 x 2 / 6 = 60.
    state.counters["xRealTime"] = songSec * static_cast<double>(state.iterations()) / seconds;
}
BENCHMARK(BM_MixdownThreeMinuteSong)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
