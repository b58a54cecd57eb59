// The App's cached pad-perform map, and one frame of the Pad Perform screen
// with a chord sounding.

#include <benchmark/benchmark.h>

#include <juce_graphics/juce_graphics.h>

#include "ManualClock.h"
#include "TempRoots.h"
#include "app/App.h"
#include "plugins/NewProject.h"
#include "ui/Fonts.h"

using namespace orvl;

namespace {

struct PerformRig {
    // The type and octave are set before the screen opens, and project and clock are declared
    // ahead of app, which is built from them.
    PerformRig() {
        project.padPerform.type = PPType::Chords;
        project.padPerform.octave = 4;
        app.goTo(ScreenId::padPerform);
    }
    test::TempRoots roots;
    test::ManualClock clock;
    Project project = newProject();
    App app{project, clock};
};

// The call before the loop fills the cache, so the loop times only the lookup. Taking the address
// of the result avoids copying the map.
void BM_PadMapCached(benchmark::State& state) {
    PerformRig rig;
    (void)rig.app.padKeys.ppMap();
    for (auto _ : state)
        benchmark::DoNotOptimize(&rig.app.padKeys.ppMap());
}
BENCHMARK(BM_PadMapCached);

void BM_PadPerformFrame(benchmark::State& state) {
    fonts::installBundledFonts();
    PerformRig rig;
    IScreen* screen = rig.app.stack.base();
    // Notes 48, 52 and 55 form a major triad; the 3 is the number of entries and must match the
    // list.
    rig.app.padPlayer().ppCommand(0, {PadPlayer::PPEntry{48, 100, 0}, PadPlayer::PPEntry{52, 100, 0}, PadPlayer::PPEntry{55, 100, 0}}, 3, -1);
    juce::Image image(juce::Image::RGB, 320, 240, true);
    for (auto _ : state) {
        {
            juce::Graphics g(image);
            screen->draw(g, 320, 240, false, false);
        }
        benchmark::DoNotOptimize(image.getPixelAt(160, 150));
    }
}
BENCHMARK(BM_PadPerformFrame)->Unit(benchmark::kMillisecond);

}  // namespace
