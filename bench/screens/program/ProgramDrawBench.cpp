// One frame of the program edit screen on each tab, over the large project's
// first program with every pad selected (ALL PADS: each value is compared
// across 128 pads). Goal: the screen's tick and draw under 3 ms a frame.

#include <benchmark/benchmark.h>

#include <juce_graphics/juce_graphics.h>

#include "Fixtures.h"
#include "screens/program/ProgramDraw.h"
#include "screens/program/ProgramModeNav.h"
#include "ui/Fonts.h"

namespace {

using namespace orvl;

Project& project() {
    static Project p = test::largeProject();
    return p;
}

void BM_ProgramModeFrame(benchmark::State& state) {
    fonts::installBundledFonts();
    ProgramModeNav nav;
    nav.project = &project();
    nav.programId = project().programs.front().id;
    nav.setTab(static_cast<PTab>(state.range(0)));
    nav.allPads = true;
    nav.selection.set();
    juce::Image image(juce::Image::RGB, 320, 240, true);
    for (auto _ : state) {
        juce::Graphics g(image);
        drawProgramMode(g, nav, 320, 240, false, false);
        benchmark::ClobberMemory();
    }
    state.SetLabel(tabName(nav.tab));
}
BENCHMARK(BM_ProgramModeFrame)->DenseRange(0, 11)->Unit(benchmark::kMillisecond);

}  // namespace
