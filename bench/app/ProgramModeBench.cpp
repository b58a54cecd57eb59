// One frame of Program mode on the large project: the screen's tick plus the
// program edit drawing into a 320 x 240 image, per tab (the argument), with
// ALL PADS over all 128 pads of the first program (every value compared
// across them). Goal: under 3 ms a frame.

#include <benchmark/benchmark.h>

#include <juce_graphics/juce_graphics.h>

#include "Fixtures.h"
#include "screens/program/Install.h"
#include "ManualClock.h"
#include "TempRoots.h"
#include "app/App.h"
#include "screens/program/ProgramDraw.h"
#include "screens/program/ProgramModeScreen.h"
#include "ui/Fonts.h"

using namespace orvl;

namespace {

void BM_ProgramModeTickAndDraw(benchmark::State& state) {
    fonts::installBundledFonts();
    test::TempRoots roots;
    test::ManualClock clock;
    Project project = test::largeProject();
    App app(project, clock);
    {
        App::Lock edit(app.locks());
        app.ui.chosenProgramId = project.programs.front().id;
    }
    openProgramMode(app.host(), static_cast<PTab>(state.range(0)));
    ProgramModeScreenA& screen = *app.programScreen();
    screen.nav.allPads = true;
    screen.nav.selection.set();
    juce::Image image(juce::Image::RGB, 320, 240, true);
    for (auto _ : state) {
        clock.advanceMillis(16);
        App::Lock edit(app.locks());
        screen.tick();
        juce::Graphics g(image);
        drawProgramMode(g, screen.nav, 320, 240, false, false);
        benchmark::ClobberMemory();
    }
    state.SetLabel(tabName(screen.nav.tab));
}
BENCHMARK(BM_ProgramModeTickAndDraw)->DenseRange(0, 11)->Unit(benchmark::kMillisecond);

}  // namespace
