// The O2 modulation pages and the Classic frequency shifter's drawn on the
// screen's own canvas through the screen extension. The unit allows a page
// 3 ms; the goal is under 1 ms.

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
        {orvl_effect_stock_ensemble(), 0},     {orvl_effect_stock_multi_chorus(), 0},
        {orvl_effect_stock_flanger(), 0},      {orvl_effect_stock_phaser(), 0},
        {orvl_effect_stock_freq_shift(), 0},   {orvl_effect_stock_freq_shifter_classic(), 0},
        {orvl_effect_stock_pitch_shifter(), 0}, {orvl_effect_stock_talk_box(), 0},
        {orvl_effect_stock_talk_box(), 1},     {orvl_effect_stock_half_speed(), 0},
    };
    return pages[i];
}

void BM_O2Page(benchmark::State& state) {
    using namespace orvl;
    fonts::installBundledFonts();
    fonts::applyPixelMode(false);
    theme() = themeByIndex(0);
    Page const p = pageOf(state.range(0));
    state.SetLabel(p.def->id + (p.section ? " page " + std::to_string(p.section) : std::string()));
    test::StockPage page(*p.def);
    if (!page.ready()) {
        state.SkipWithError("no page");
        return;
    }
    if (p.def == orvl_effect_stock_freq_shift())
        page.set(2, 0.9);  // feedback: the most bars
    juce::Image image(juce::Image::RGB, 320, 160, true);
    ScreenFocus focus{};
    focus.page = p.section;
    focus.cursor = 1;
    for (auto _ : state) {
        page.draw(image, focus);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_O2Page)->DenseRange(0, 9)->Unit(benchmark::kMicrosecond);

}  // namespace
