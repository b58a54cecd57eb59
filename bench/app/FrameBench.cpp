// The frame's housekeeping on the large project, idle and playing, and the
// worst touch: 64 encoder turns each way that all change the picture and
// never reach the touched field (about 130 paints and hashes).

#include <benchmark/benchmark.h>

#include <juce_graphics/juce_graphics.h>

#include <memory>

#include "Fixtures.h"
#include "TempRoots.h"
#include "app/App.h"
#include "plugins/NewProject.h"
#include "ui/Touch.h"

using namespace orvl;

namespace {

// Draws nothing, so the frame's cost is the housekeeping.
struct QuietScreen : IScreen {
    ScreenId id() const override { return ScreenId(0); }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
};

void frames(benchmark::State& state, bool playing) {
    test::TempRoots roots;
    Project project = test::largeProject({}, newProject());
    App app(project);
    app.stack.putBase(ScreenId::main, std::make_unique<QuietScreen>());
    app.goTo(ScreenId::main);
    app.startAsyncEngine();
    app.publish();
    if (playing) app.play.transportPlay();
    juce::Image image(juce::Image::RGB, 320, 240, true);
    juce::Graphics g(image);
    app.engine().advance(256, 48000);
    app.engine().writeStatus();
    app.renderFrame(g, 320, 240);  // the pad colours and the first hand-off
    for (auto _ : state) {
        state.PauseTiming();
        app.engine().advance(256, 48000);  // what the audio thread does between frames
        app.engine().writeStatus();
        state.ResumeTiming();
        app.renderFrame(g, 320, 240);
    }
}

void BM_RenderFrameIdle(benchmark::State& state) { frames(state, false); }
void BM_RenderFramePlaying(benchmark::State& state) { frames(state, true); }

// A counter drawn big: every turn changes the picture; the touched field is never focused.
struct EndlessScreen : IScreen {
    ScreenId id() const override { return ScreenId(12); }
    void encoder(int) override {}
    void shiftEncoder(int steps) override { count += steps; }
    void draw(juce::Graphics& g, int w, int h, bool, bool) override {
        g.setColour(juce::Colours::white);
        g.fillRect(0, 0, w, h);
        g.setColour(juce::Colours::black);
        g.fillRect((count % 64 + 64) % 64 * 5, 0, 5, h);
        touch::drawn().regions.push_back({0, 0, 10, 10, true});
        touch::drawn().regions.push_back({100, 100, 10, 10, false});
    }
    int count = 0;
};

void BM_TapAtWorstCase(benchmark::State& state) {
    test::TempRoots roots;
    Project project = test::largeProject({}, newProject());
    App app(project);
    app.stack.putBase(ScreenId::projectBrowse, std::make_unique<EndlessScreen>());
    app.goTo(ScreenId::projectBrowse);
    juce::Image image(juce::Image::RGB, 320, 240, true);
    app.lookNow(image);  // records the regions
    for (auto _ : state) app.tapAt(105, 105);
}

}  // namespace

BENCHMARK(BM_RenderFrameIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderFramePlaying)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TapAtWorstCase)->Unit(benchmark::kMillisecond);
