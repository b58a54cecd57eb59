// Classic effects' pages drawn on the screen's own canvas through the
// screen extension: the chorus's four voices, the amp's drive page, the
// custom distortion's EQ page, the decimator's preview and the phaser's two
// curves. The unit allows a page 3 ms; the goal is under 1 ms.

#include <benchmark/benchmark.h>

#include "StockPageBench.h"
#include "fx/Entries.h"

namespace {

using orvl::test::PageCase;

PageCase pageOf(std::int64_t i) {
    PageCase const pages[] = {
        {orvl_effect_stock_chorus4(), 0},
        {orvl_effect_stock_dist_amp(), 0},
        {orvl_effect_stock_dist_custom(), 1},
        {orvl_effect_stock_decimator_classic(), 0},
        {orvl_effect_stock_phaser2(), 0},
    };
    return pages[i];
}

void BM_ClassicPage(benchmark::State& state) {
    orvl::test::drawStockPage(state, pageOf(state.range(0)));
}
BENCHMARK(BM_ClassicPage)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

}  // namespace
