// One drawn Grid Edit frame on a track of 20,000 notes: the (note, step) map
// rebuilt once, then the 8 x 16 cells looked up.

#include <benchmark/benchmark.h>

#include <random>

#include "model/Project.h"
#include "screens/sequence/GridNav.h"

namespace {

struct BigGrid {
    orvl::Project project;
    orvl::GridNav nav;

    BigGrid() {
        std::mt19937 rng(7);
        orvl::Sequence& seq = project.addSequence("Big");
        seq.bars = 64;
        orvl::Track& track = seq.tracks.emplace_back();
        // Both ends of the range are included, hence the -1: ticks run from 0 to 245,759, which is
        // 64 bars of sixteen 240-tick steps, 1,024 steps in all.
        std::uniform_int_distribution<std::uint32_t> tick(0, 64 * 3840 - 1);
        for (int i = 0; i < 20000; ++i) {
            orvl::NoteEvent n;
            n.t = tick(rng);
            n.n = static_cast<std::uint16_t>(i % 16);
            track.events.push_back(n);
        }
        orvl::Sequence* s = &seq;
        // The functions keep the address of the sequence inside this object's project, so a copied
        // BigGrid would still read the original's notes.
        nav.trackFn = [s] { return &s->tracks[0]; };
        nav.sequenceFn = [s] { return s; };
        nav.stepTicksFn = [] { return 240u; };
        nav.swingFn = [] { return 0.3f; };
    }
};

void BM_GridFrame(benchmark::State& state) {
    BigGrid g;
    for (auto _ : state) {
        g.nav.beginFrame();
        int found = 0;
        // Looks up the 16 steps from 512 on, the middle of the 1,024, and counts the cells that
        // hold a note.
        for (int r = 0; r < 8; ++r)
            for (int s = 0; s < 16; ++s)
                found += g.nav.noteAt(r, 512 + s) >= 0;
        // Marks the map as stale so that the next round pays for the rebuild again instead of
        // timing the lookups alone.
        g.nav.frameValid = false;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_GridFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
