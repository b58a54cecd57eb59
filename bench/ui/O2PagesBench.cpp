// The O2 modulation pages and the Classic frequency shifter's drawn on the
// screen's own canvas through the screen extension. The unit allows a page
// 3 ms; the goal is under 1 ms.

#include <benchmark/benchmark.h>

#include "StockPageBench.h"
#include "fx/Entries.h"

namespace {

using orvl::test::PageCase;

PageCase pageOf(std::int64_t i) {
    PageCase const pages[] = {
        {orvl_effect_stock_ensemble(), 0},
        {orvl_effect_stock_multi_chorus(), 0, {{5, 1.0}}},
        {orvl_effect_stock_flanger(), 0},
        {orvl_effect_stock_phaser(), 0, {{3, 0.75}}},
        {orvl_effect_stock_freq_shift(), 0, {{2, 0.9}}},  // feedback: the most bars
        {orvl_effect_stock_freq_shifter_classic(), 0},
        {orvl_effect_stock_pitch_shifter(), 0, {{1, 1.0}}},
        {orvl_effect_stock_talk_box(), 0},
        {orvl_effect_stock_talk_box(), 1},
        {orvl_effect_stock_half_speed(), 0},
    };
    return pages[i];
}

void BM_O2Page(benchmark::State& state) {
    orvl::test::drawStockPage(state, pageOf(state.range(0)));
}
BENCHMARK(BM_O2Page)->DenseRange(0, 9)->Unit(benchmark::kMicrosecond);

}  // namespace
