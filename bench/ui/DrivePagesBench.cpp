// The O2 drive pages drawn on the screen's own canvas through the screen
// extension: each effect's page, and both Lo-Fi screens. The unit allows a
// page 3 ms; the goal is under 1 ms.

#include <benchmark/benchmark.h>

#include <string>

#include "StockPageBench.h"
#include "fx/Entries.h"

namespace {

using namespace orvl;

void page(benchmark::State& state, fx::EffectDef const* def) { test::drawStockPage(state, *def); }

int const registered = [] {
    fx::EffectDef const* const pages[] = {
        orvl_effect_stock_amp_sim(),      orvl_effect_stock_diode_clip(), orvl_effect_stock_distortion(),
        orvl_effect_stock_soft_clipper(), orvl_effect_stock_tube_drive(),
    };
    for (fx::EffectDef const* d : pages)
        benchmark::RegisterBenchmark(("DrivePage/" + d->id).c_str(), page, d)->Arg(0)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("DrivePage/orvelin.stock.lofi", page, orvl_effect_stock_lofi())
        ->ArgName("screen")
        ->Arg(0)
        ->Arg(2)
        ->Unit(benchmark::kMicrosecond);
    return 0;
}();

}  // namespace
