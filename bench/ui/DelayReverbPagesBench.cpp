// The delays' and reverbs' pages drawn on the screen's own canvas through
// the screen extension, one per layout. The unit allows a page 3 ms; the
// goal is under 1 ms.

#include <benchmark/benchmark.h>

#include "StockPageBench.h"
#include "fx/Entries.h"

namespace {

using orvl::test::PageCase;

PageCase pageOf(std::int64_t i) {
    PageCase const pages[] = {
        {orvl_effect_stock_delay_mono(), 0},       {orvl_effect_stock_delay_lp(), 0},
        {orvl_effect_stock_delay(), 0},            {orvl_effect_stock_delay_multitap(), 0},
        {orvl_effect_stock_delay_multitap(), 1},   {&orvl_effect_stock_delay_tape_sync(), 0},
        {&orvl_effect_stock_delay_tape_sync(), 1}, {orvl_effect_stock_delay_pingpong(), 0},
        {orvl_effect_stock_diff_delay(), 0},       {&orvl_effect_stock_spring(), 0},
        {orvl_effect_stock_reverb_large(), 0},     {orvl_effect_stock_reverb_in_gate(), 1},
        {orvl_effect_stock_reverb(), 0},           {orvl_effect_stock_reverb(), 2, {}},
        {orvl_effect_stock_nonlin_reverb(), 0},
    };
    return pages[i];
}

void BM_DelayReverbPage(benchmark::State& state) { orvl::test::drawStockPage(state, pageOf(state.range(0))); }
BENCHMARK(BM_DelayReverbPage)->DenseRange(0, 14)->Unit(benchmark::kMicrosecond);

}  // namespace
