// Classic effects' pages drawn on the screen's own canvas through the
// screen extension: the chorus's four voices, the amp's drive page, the
// custom distortion's EQ page, the decimator's preview and the phaser's two
// curves. The unit allows a page 3 ms; the goal is under 1 ms.

#include <benchmark/benchmark.h>

#include "StockPage.h"
#include "fx/Entries.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace {

struct Page {
    orvl::fx::EffectDef const* def;
    int section;
};

Page pageOf(std::int64_t i) {
    Page const pages[] = {
        {orvl_effect_stock_chorus4(), 0},
        {orvl_effect_stock_dist_amp(), 0},
        {orvl_effect_stock_dist_custom(), 1},
        {orvl_effect_stock_decimator_classic(), 0},
        {orvl_effect_stock_phaser2(), 0},
    };
    return pages[i];
}

void BM_ClassicPage(benchmark::State& state) {
    using namespace orvl;
    fonts::installBundledFonts();
    fonts::applyPixelMode(false);
    theme() = themeByIndex(0);
    Page const p = pageOf(state.range(0));
    state.SetLabel(p.def->id);
    test::StockPage page(*p.def);
    if (!page.ready()) {
        state.SkipWithError("no page");
        return;
    }
    juce::Image image(juce::Image::RGB, 320, 160, true);
    ScreenFocus focus{};
    focus.page = p.section;
    focus.cursor = 1;
    for (auto _ : state) {
        page.draw(image, focus);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ClassicPage)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

}  // namespace
