// One frame of the brick game in a real App: a tick of 16 ms with the ball
// running among the bricks (sounds and pad lights included), then the whole
// screen drawn.

#include <benchmark/benchmark.h>

#include "ManualClock.h"
#include "TempRoots.h"
#include "app/App.h"
#include "plugins/NewProject.h"
#include "screens/browse/Games.h"
#include "ui/Fonts.h"

using namespace orvl;

namespace {

void BM_BreakoutTickAndDraw(benchmark::State& state) {
    fonts::installBundledFonts();
    test::TempRoots roots;
    test::ManualClock clock;
    Project project = newProject();
    App app(project, clock);
    app.host().open(ScreenId::breakout);  // with the App's clock and beeps
    BreakoutScreenA& game = dynamic_cast<BreakoutScreenA&>(*app.stack.top());
    juce::Image image(juce::Image::RGB, 320, 240, true);
    std::array<PadColor, 16> leds{};
    game.push();
    for (auto _ : state) {
        clock.advanceMillis(16);
        game.tick();
        if (game.state != BreakoutScreenA::kRunning) {  // a lost ball or a cleared level: launch again
            game.lives = 3;
            game.push();
            game.push();
        }
        game.padLeds(leds, 0);
        juce::Graphics g(image);
        game.draw(g, 320, 240, false, false);
        benchmark::DoNotOptimize(leds);
    }
}
BENCHMARK(BM_BreakoutTickAndDraw)->Unit(benchmark::kMillisecond);

}  // namespace
