#pragma once
// The time of one stock page's draw on the screen's own canvas, through the
// screen extension, at a page (section) with the cursor on the second
// parameter and the values the slot holds.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "StockPage.h"

namespace orvl::test {

inline void drawStockPage(benchmark::State& state, fx::EffectDef const& def, int section,
                          std::vector<std::pair<std::uint32_t, double>> const& values = {}) {
    useScreenLook();
    StockPage page(def);
    if (!page.ready()) {
        state.SkipWithError("the effect offers no page");
        return;
    }
    page.set(values);
    juce::Image image(juce::Image::RGB, 320, 160, true);
    ScreenFocus focus{};
    focus.page = section;
    focus.cursor = 1;
    for (auto _ : state) {
        page.draw(image, focus);
        benchmark::ClobberMemory();
    }
}

// The range's page (section) at the slot's defaults.
inline void drawStockPage(benchmark::State& state, fx::EffectDef const& def) {
    drawStockPage(state, def, static_cast<int>(state.range(0)));
}

// One of a family's pages, labelled by effect and section.
struct PageCase {
    fx::EffectDef const* def;
    int section;
    std::vector<std::pair<std::uint32_t, double>> values = {};
};

inline void drawStockPage(benchmark::State& state, PageCase const& c) {
    std::string label = c.def->id;
    if (c.section != 0)
        label.append(1, ' ').append(std::to_string(c.section));
    state.SetLabel(label);
    drawStockPage(state, *c.def, c.section, c.values);
}

}  // namespace orvl::test
