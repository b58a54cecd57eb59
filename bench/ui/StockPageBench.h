#pragma once
// The time of one stock page's draw on the screen's own canvas, through the
// screen extension, at the range's page (section) with the cursor on the
// second parameter.

#include <benchmark/benchmark.h>

#include "StockPage.h"

namespace orvl::test {

inline void drawStockPage(benchmark::State& state, fx::EffectDef const& def) {
    useScreenLook();
    StockPage page(def);
    if (!page.ready()) {
        state.SkipWithError("the effect offers no page");
        return;
    }
    juce::Image image(juce::Image::RGB, 320, 160, true);
    ScreenFocus focus{};
    focus.page = static_cast<std::int32_t>(state.range(0));
    focus.cursor = 1;
    for (auto _ : state) {
        page.draw(image, focus);
        benchmark::ClobberMemory();
    }
}

}  // namespace orvl::test
