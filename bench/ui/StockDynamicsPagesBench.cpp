// The dynamics pages drawn on the screen's own canvas through the screen
// extension: each effect's page, and every screen of the channel strip. The
// unit allows a page 3 ms.

#include <benchmark/benchmark.h>

#include <string>

#include "StockPageBench.h"
#include "fx/Entries.h"

namespace {

using namespace orvl;

void page(benchmark::State& state, fx::EffectDef const* def) { test::drawStockPage(state, *def); }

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
