// Each Classic effect through its CLAP plug-in, 256-frame blocks at 48 kHz
// of noise: steady, and gliding (a new DRYWET target every block, so set
// runs before every 32 frames). The goal is well under 2 % of one core, a
// block's 5.3 ms: under 107 us.

#include <benchmark/benchmark.h>

#include "StockRun.h"
#include "fx/Entries.h"

namespace {

using namespace orvl::fx;
using namespace orvl::fx::bench;

EffectDef const* classic(std::int64_t i) {
    static EffectDef const* const all[] = {
        orvl_effect_stock_autopan(),       orvl_effect_stock_autopan_sync(),     orvl_effect_stock_chorus2(),
        orvl_effect_stock_chorus4(),       orvl_effect_stock_decimator_classic(), orvl_effect_stock_dist_amp(),
        orvl_effect_stock_dist_custom(),   orvl_effect_stock_dist_fuzz(),        orvl_effect_stock_dist_grimey(),
        orvl_effect_stock_dist_overdrive(), orvl_effect_stock_flanger2(),        orvl_effect_stock_flanger_classic(),
        orvl_effect_stock_flanger_sync(),  orvl_effect_stock_phaser1(),          orvl_effect_stock_phaser2(),
        orvl_effect_stock_phaser_sync(),   orvl_effect_stock_resampler(),        orvl_effect_stock_tremolo(),
        orvl_effect_stock_tremolo_sync(),
    };
    return all[i];
}
constexpr int kCount = 19;

void BM_Classic(benchmark::State& state, bool glide) {
    EffectDef const& def = *classic(state.range(0));
    state.SetLabel(def.id);
    Running run(def);
    run.blocks(state, glide);
}

void BM_ClassicSteady(benchmark::State& state) { BM_Classic(state, false); }
void BM_ClassicGliding(benchmark::State& state) { BM_Classic(state, true); }
BENCHMARK(BM_ClassicSteady)->DenseRange(0, kCount - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClassicGliding)->DenseRange(0, kCount - 1)->Unit(benchmark::kMicrosecond);

}  // namespace
