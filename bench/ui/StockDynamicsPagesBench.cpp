// The dynamics pages drawn on the screen's own canvas through the screen
// extension: each effect's page, and every screen of the channel strip. The
// unit allows a page 3 ms.

#include <benchmark/benchmark.h>

#include <string>

#include "StockPage.h"
#include "fx/Entries.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace {

using namespace orvl;

void page(benchmark::State& state, fx::EffectDef const* def) {
    fonts::installBundledFonts();
    fonts::applyPixelMode(false);
    theme() = themeByIndex(0);
    test::StockPage shown(*def);
    if (!shown.ready()) {
        state.SkipWithError("no page");
        return;
    }
    juce::Image image(juce::Image::RGB, 320, 160, true);
    ScreenFocus focus{};
    focus.page = static_cast<std::int32_t>(state.range(0));
    focus.cursor = 1;
    for (auto _ : state) {
        shown.draw(image, focus);
        benchmark::ClobberMemory();
    }
}

int const registered = [] {
    fx::EffectDef const* const pages[] = {
        &orvl_effect_stock_compressor(), &orvl_effect_stock_bus_comp(),      &orvl_effect_stock_comp_opto(),
        &orvl_effect_stock_limiter(),    &orvl_effect_stock_maximizer(),     &orvl_effect_stock_noise_gate(),
        &orvl_effect_stock_transient(),  &orvl_effect_stock_transient_shaper(), &orvl_effect_stock_pumper(),
    };
    for (fx::EffectDef const* d : pages)
        benchmark::RegisterBenchmark(("StockDynamicsPage/" + d->id).c_str(), page, d)
            ->Arg(0)
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("StockDynamicsPage/orvelin.stock.channel-strip", page,
                                 &orvl_effect_stock_channel_strip())
        ->ArgName("screen")
        ->DenseRange(0, 5)
        ->Unit(benchmark::kMicrosecond);
    return 0;
}();

}  // namespace
