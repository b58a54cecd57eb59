// The built-in instruments' own pages drawn on the screen's canvas through
// the screen extension. The unit allows a page 3 ms; the goal is under 1 ms.
// The drum machine's first two pages are also drawn with their previews
// rendered anew on every draw (a key value changes each time).

#include <benchmark/benchmark.h>

#include "StockPage.h"
#include "fx/Entries.h"

namespace {

using namespace orvl;

void drawPage(benchmark::State& state, fx::EffectDef const& def, int section, int changing) {
    test::useScreenLook();
    test::StockPage page(def);
    juce::Image image(juce::Image::RGB, 320, 160, true);
    ScreenFocus focus{};
    focus.page = section;
    focus.cursor = 1;
    double const base = changing >= 0 ? def.params[static_cast<std::size_t>(changing)].def : 0.0;
    int n = 0;
    for (auto _ : state) {
        if (changing >= 0)
            page.set(static_cast<std::uint32_t>(changing), base + (n++ % 2));
        page.draw(image, focus);
        benchmark::ClobberMemory();
    }
}

void BM_DrumsPage(benchmark::State& state) {
    drawPage(state, *orvl_effect_drums(), static_cast<int>(state.range(0)), -1);
}
BENCHMARK(BM_DrumsPage)->DenseRange(0, 3);

// KICK TUNE on the Kick page (the kick preview re-renders), CLAP DECAY on
// the Snare / Clap page (the clap preview re-renders).
void BM_DrumsPageUncached(benchmark::State& state) {
    int const section = static_cast<int>(state.range(0));
    drawPage(state, *orvl_effect_drums(), section, section == 0 ? 0 : 6);
}
BENCHMARK(BM_DrumsPageUncached)->DenseRange(0, 1);

void BM_PolyPage(benchmark::State& state) {
    drawPage(state, *orvl_effect_orvelinpoly(), static_cast<int>(state.range(0)), -1);
}
BENCHMARK(BM_PolyPage)->DenseRange(0, 1);

void BM_OrvelinDPage(benchmark::State& state) {
    drawPage(state, *orvl_effect_orvelind(), static_cast<int>(state.range(0)), -1);
}
BENCHMARK(BM_OrvelinDPage)->DenseRange(0, 4);

void BM_FmPage(benchmark::State& state) {
    drawPage(state, *orvl_effect_fm(), static_cast<int>(state.range(0)), -1);
}
BENCHMARK(BM_FmPage)->DenseRange(0, 4);

void BM_AcidPage(benchmark::State& state) {
    drawPage(state, *orvl_effect_acid(), static_cast<int>(state.range(0)), -1);
}
BENCHMARK(BM_AcidPage)->DenseRange(0, 1);

void BM_OrganPage(benchmark::State& state) {
    drawPage(state, *orvl_effect_organ(), static_cast<int>(state.range(0)), -1);
}
BENCHMARK(BM_OrganPage)->DenseRange(0, 2);

}  // namespace

namespace {

void BM_StringsPage(benchmark::State& state) {
    drawPage(state, *orvl_effect_strings(), static_cast<int>(state.range(0)), -1);
}
BENCHMARK(BM_StringsPage)->DenseRange(0, 1);

void BM_TinesPage(benchmark::State& state) {
    drawPage(state, *orvl_effect_tines(), static_cast<int>(state.range(0)), -1);
}
BENCHMARK(BM_TinesPage)->DenseRange(0, 1);

}  // namespace
