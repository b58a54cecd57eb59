// The check every Step Edit operation runs before it reads its rows, on a
// track of 20,000 notes and automation events: with nothing changed (the
// common case) and after a moved tick (a rebuild).

#include <benchmark/benchmark.h>

#include <random>

#include "screens/sequence/StepEditNav.h"

namespace {

struct BigTrack {
    orvl::Project project;
    orvl::StepEditNav nav{project};

    BigTrack() {
        std::mt19937 rng(7);
        orvl::Sequence& seq = project.addSequence("Big");
        seq.bars = 64;
        orvl::Track& track = seq.tracks.emplace_back();
        std::uniform_int_distribution<std::uint32_t> tick(0, 64 * 3840 - 1);
        for (int i = 0; i < 16000; ++i) {
            orvl::NoteEvent n;
            n.t = tick(rng);
            n.n = static_cast<std::uint16_t>(i % 128);
            track.events.push_back(n);
        }
        for (int i = 0; i < 4000; ++i) {
            orvl::AutoEvent a;
            a.t = static_cast<std::uint32_t>(i) * 60;
            a.p = 7;
            track.automation.push_back(a);
        }
        nav.seqId = seq.id;
        nav.reindex();
    }
};

void BM_FreshUnchanged(benchmark::State& state) {
    BigTrack big;
    for (auto _ : state) {
        big.nav.fresh();
        benchmark::DoNotOptimize(big.nav.items.data());
    }
}
BENCHMARK(BM_FreshUnchanged)->Unit(benchmark::kMicrosecond);

void BM_FreshAfterMovedTick(benchmark::State& state) {
    BigTrack big;
    orvl::Track& track = big.project.sequences.front().tracks.front();
    std::uint32_t flip = 0;
    for (auto _ : state) {
        track.events[100].t = flip ^= 10;
        big.nav.fresh();
        benchmark::DoNotOptimize(big.nav.items.data());
    }
}
BENCHMARK(BM_FreshAfterMovedTick)->Unit(benchmark::kMicrosecond);

}  // namespace
