// The O2 drive pages drawn on the screen's own canvas through the screen
// extension: each effect's page, and both Lo-Fi screens. The unit allows a
// page 3 ms; the goal is under 1 ms.

#include <benchmark/benchmark.h>

#include "StockPageBench.h"
#include "fx/Entries.h"

namespace {

using orvl::test::PageCase;

PageCase pageOf(std::int64_t i) {
    PageCase const pages[] = {
        {orvl_effect_stock_amp_sim(), 0},      {orvl_effect_stock_diode_clip(), 0},
        {orvl_effect_stock_distortion(), 0, {{4, 0.6}, {7, 1.0}}},  // both curves
        {orvl_effect_stock_soft_clipper(), 0, {{9, 1.0}}},          // with the ceiling mark
        {orvl_effect_stock_tube_drive(), 0},   {orvl_effect_stock_lofi(), 0, {{4, 0.55}}},
        {orvl_effect_stock_lofi(), 2},
    };
    return pages[i];
}

void BM_DrivePage(benchmark::State& state) { orvl::test::drawStockPage(state, pageOf(state.range(0))); }
BENCHMARK(BM_DrivePage)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

}  // namespace
