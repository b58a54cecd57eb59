#pragma once
// The time of one stock page's draw on the screen's own canvas, through the
// screen extension, at a page (section) with the cursor on the second
// parameter.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "StockPage.h"

namespace orvl::test {

inline void drawStockPage(benchmark::State& state, fx::EffectDef const& def, std::int32_t section) {
    useScreenLook();
    StockPage page(def);
    if (!page.ready()) {
        state.SkipWithError("the effect offers no page");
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

// At the range's page.
inline void drawStockPage(benchmark::State& state, fx::EffectDef const& def) {
    drawStockPage(state, def, static_cast<std::int32_t>(state.range(0)));
}

}  // namespace orvl::test
