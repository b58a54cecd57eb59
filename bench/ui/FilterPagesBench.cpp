// The filter and EQ pages drawn on the screen's own canvas through the
// screen extension: every page of the 15 effects at its defaults, the
// cursor on its second parameter. The unit allows a page 3 ms; the goal is
// under 1 ms.

#include <benchmark/benchmark.h>

#include "StockPageBench.h"
#include "fx/Entries.h"

namespace {

using orvl::test::PageCase;

constexpr int kPages = 19;

PageCase pageOf(std::int64_t i) {
    PageCase const pages[kPages] = {
        {&orvl_effect_stock_filter(), 0},      {&orvl_effect_stock_auto_wah(), 0},   {&orvl_effect_stock_hp_sweep(), 0},
        {&orvl_effect_stock_hp_sync(), 0},     {orvl_effect_stock_lp_sweep(), 0},    {orvl_effect_stock_lp_sync(), 0},
        {&orvl_effect_stock_hpf(), 0},         {orvl_effect_stock_lpf(), 0},         {&orvl_effect_stock_hp_shelf(), 0},
        {orvl_effect_stock_lp_shelf(), 0},     {orvl_effect_stock_peq2_shelf(), 0},  {orvl_effect_stock_peq4(), 1},
        {&orvl_effect_stock_filter_gate(), 0}, {&orvl_effect_stock_filter_gate(), 1}, {&orvl_effect_stock_fuzz_wah(), 0},
        {&orvl_effect_stock_fuzz_wah(), 2},    {&orvl_effect_stock_fuzz_wah(), 3},   {orvl_effect_stock_stereo_width(), 0},
        {orvl_effect_stock_peq2_shelf(), 1},
    };
    return pages[i];
}

void BM_FilterPage(benchmark::State& state) { orvl::test::drawStockPage(state, pageOf(state.range(0))); }
BENCHMARK(BM_FilterPage)->DenseRange(0, kPages - 1)->Unit(benchmark::kMicrosecond);

}  // namespace
