#pragma once
// A built-in's page drawn on the screen's own canvas through the screen
// extension, once an iteration, as the page benchmarks time it.

#include <benchmark/benchmark.h>

#include "StockPage.h"

namespace orvl::test {

// Page `section` of `def` with the cursor on its second parameter.
inline void drawPage(benchmark::State& state, fx::EffectDef const& def, int section) {
    pageSetting();
    StockPage page(def);
    if (!page.ready()) {
        state.SkipWithError("no page");
        return;
    }
    juce::Image image(juce::Image::RGB, 320, 160, true);
    ScreenFocus focus{};
    focus.page = section;
    focus.cursor = 1;
    for (auto _ : state) {
        page.draw(image, focus);
        benchmark::ClobberMemory();
    }
}

}  // namespace orvl::test
