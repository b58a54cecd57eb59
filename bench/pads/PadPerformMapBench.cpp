// Building the pad-perform map of 128 pads for each layout type.

#include <benchmark/benchmark.h>

#include "pads/PadPerformMap.h"
#include "pads/PadPerformNames.h"

using namespace orvl;

namespace {

void BM_PadMapBuild(benchmark::State& state) {
    PadPerformSettings s;
    // The range argument is cast straight to the enum, so the range registered below must stay
    // within the layout types that exist.
    s.type = static_cast<PPType>(state.range(0));
    s.octave = 2;
    s.chromaticChord = 10;  // the custom chord: shapes and their names
    s.customMask = 0x891;
    s.scaleChord = 4;
    s.progressionName = "Gospel-Turnaround";
    std::vector<PPProgression> progressions;
    // Ten other progressions go in first, so the one whose name equals s.progressionName is the
    // last of eleven.
    for (int i = 0; i < 10; ++i) {
        PPProgression p;
        p.name = "Card-" + std::to_string(i);
        p.chords = {{"Cmaj7/E", 0, {52, 55, 59, 60}}, {"Am7b5", 1, {57, 60, 63, 67}}, {"?", 2, {50, 53, 57}}};
        progressions.push_back(p);
    }
    progressions.push_back({"Gospel-Turnaround", 0, "Major", 2,
                            {{"Cmaj7", 0, {48, 52, 55, 59}}, {"C7", 1, {48, 52, 55, 58}}, {"Fmaj7", 1, {48, 53, 57, 60}},
                             {"Fm6", 1, {48, 53, 56, 62}}, {"Em7", 1, {47, 50, 52, 55}}, {"A7", 1, {49, 52, 55, 57}},
                             {"Dm7", 1, {48, 50, 53, 57}}, {"G7", 1, {47, 50, 53, 55}}},
                            false, ""});
    // Settings and progressions are built once before the loop. Each timed round covers ppBuild
    // and the destruction of the map it returned.
    for (auto _ : state) {
        PPMap map = ppBuild(s, progressions);
        benchmark::DoNotOptimize(map[5].notes.data());
    }
    state.SetLabel(ppTypeName(s.type));
}

// DenseRange includes both ends, so this registers ten runs, for types 0 to 9.
BENCHMARK(BM_PadMapBuild)->DenseRange(0, 9)->Unit(benchmark::kMicrosecond);

}  // namespace
