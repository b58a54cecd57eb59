#include "platform/display/MemoryDisplay.h"

#include <benchmark/benchmark.h>

#include <juce_graphics/juce_graphics.h>

#include "ManualClock.h"
#include "TempRoots.h"

namespace {

// One frame of the unit's screen through the conversion and the flip; the
// clock stands still, so after the first one no screen shot is written and
// each flip is refused while the first is pending (the frame shown at once).
void present(benchmark::State& state, juce::Image::PixelFormat format) {
    orvl::test::TempDir dir;
    orvl::test::ManualClock clock;
    orvl::MemoryDisplay display(320, 240, clock, dir.path().string());
    if (!display.open()) {
        state.SkipWithError("display did not open");
        return;
    }
    juce::Image frame(format, 320, 240, true);
    {
        juce::Graphics g(frame);
        g.setGradientFill(juce::ColourGradient(juce::Colours::orange, 0, 0, juce::Colours::teal, 320, 240, false));
        g.fillAll();
    }
    for (auto _ : state) {
        display.present(frame);
        display.handleEvent();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PresentRgb(benchmark::State& state) { present(state, juce::Image::RGB); }
void BM_PresentArgb(benchmark::State& state) { present(state, juce::Image::ARGB); }
BENCHMARK(BM_PresentRgb)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentArgb)->Unit(benchmark::kMicrosecond);

}  // namespace
