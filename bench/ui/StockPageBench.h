#pragma once
// A stock effect's page drawn again and again on the screen's own canvas
// through the screen extension (theme 0, bundled fonts), the cursor on
// parameter 1, with the values the slot holds.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "StockPage.h"
#include "fx/EffectDef.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace orvl::test {

inline void benchPage(benchmark::State& state, fx::EffectDef const& def, int section,
                      std::vector<std::pair<std::uint32_t, double>> const& values = {}) {
    fonts::installBundledFonts();
    fonts::applyPixelMode(false);
    theme() = themeByIndex(0);
    state.SetLabel(def.id + (section ? " page " + std::to_string(section) : std::string()));
    StockPage page(def);
    if (!page.ready()) {
        state.SkipWithError("no page");
        return;
    }
    for (auto const& [index, value] : values)
        page.set(index, value);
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
