// The System page's frame: a fresh sample of this machine's /proc files, the
// audio statistics, the plug-in list and the card's free space, then the
// whole page drawn into a 320 x 240 image. Each frame is more than 199 ms of
// the App's clock after the last, so every one samples. Budget: 2 ms.

#include <benchmark/benchmark.h>

#include <juce_graphics/juce_graphics.h>

#include "ManualClock.h"
#include "TempRoots.h"
#include "app/App.h"
#include "plugins/NewProject.h"
#include "screens/browse/SettingsMenu.h"
#include "screens/browse/SystemPage.h"
#include "ui/Fonts.h"

using namespace orvl;

namespace {

void BM_SystemPageRefreshAndDraw(benchmark::State& state) {
    fonts::installBundledFonts();
    test::TempRoots roots;
    test::ManualClock clock;
    Project project = newProject();
    App app(project, clock);
    // The page as the SETTINGS menu pushes it, with the App's calls.
    app.goTo(ScreenId::settings);
    dynamic_cast<SettingsScreenA&>(*app.stack.top()).cursor = 9;
    app.stack.top()->push();
    SystemScreenA& page = dynamic_cast<SystemScreenA&>(*app.stack.top());
    juce::Image image(juce::Image::RGB, 320, 240, true);
    for (auto _ : state) {
        clock.advanceMillis(200);
        juce::Graphics g(image);
        page.draw(g, 320, 240, false, false);
    }
    state.counters["refreshed"] = page.refreshed ? 1.0 : 0.0;
}
BENCHMARK(BM_SystemPageRefreshAndDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
