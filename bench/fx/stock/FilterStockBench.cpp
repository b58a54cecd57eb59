// Each filter and EQ effect through its CLAP plug-in, 256-frame blocks at
// 48 kHz of noise, playing at 120 bpm: steady, and gliding (a new target for
// its dearest gliding control every block, so set runs before every 32
// frames). The O2 Filter runs BR4 in VCF, the Filter Gate its phaser with
// both modulations, the Fuzz-Wah both stages. The goal is under 2 % of one
// core, a block's 5.3 ms: under 107 us. Then the O2 Filter's set alone.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "StockRun.h"
#include "fx/Entries.h"

namespace {

using namespace orvl::fx;
using bench::Running;

struct Subject {
    EffectDef const* def;
    std::uint32_t glides;  // the control a glide moves
    std::vector<std::pair<std::uint32_t, double>> settings;
};

constexpr int kCount = 15;

Subject subject(std::int64_t i) {
    Subject const all[kCount] = {
        {&orvl_effect_stock_filter(), 4, {{0, 1.0}, {1, 13.0 / 22}, {2, 0.8}, {3, 0.5}, {5, 0.6}}},
        {&orvl_effect_stock_auto_wah(), 0, {}},
        {&orvl_effect_stock_hp_sweep(), 0, {}},
        {&orvl_effect_stock_hp_sync(), 0, {}},
        {&orvl_effect_stock_hpf(), 0, {{1, 0.5}}},
        {&orvl_effect_stock_hp_shelf(), 0, {{2, 0.8}}},
        {&orvl_effect_stock_filter_gate(), 7, {{6, 1.0}, {8, 1.0}, {9, 0.8}, {10, 0.6}, {11, 0.5}}},
        {&orvl_effect_stock_fuzz_wah(), 9, {{2, 1.0}, {1, 1.0}}},
        {orvl_effect_stock_peq2_shelf(), 0, {{6, 0.8}, {7, 0.3}, {8, 0.6}, {9, 0.2}}},
        {orvl_effect_stock_peq4(), 0, {{8, 0.8}, {9, 0.3}, {10, 0.6}, {11, 0.2}}},
        {orvl_effect_stock_lp_shelf(), 0, {{2, 0.2}}},
        {orvl_effect_stock_lp_sweep(), 0, {}},
        {orvl_effect_stock_lp_sync(), 0, {}},
        {orvl_effect_stock_lpf(), 0, {{1, 0.5}}},
        {orvl_effect_stock_stereo_width(), 0, {{4, 0.7}}},
    };
    return all[i];
}

void BM_Filter(benchmark::State& state, bool glide) {
    Subject const s = subject(state.range(0));
    state.SetLabel(s.def->id);
    Running run(*s.def, s.settings);
    run.blocks(state, glide, s.glides);
}

void BM_FilterSteady(benchmark::State& state) { BM_Filter(state, false); }
void BM_FilterGliding(benchmark::State& state) { BM_Filter(state, true); }
BENCHMARK(BM_FilterSteady)->DenseRange(0, kCount - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FilterGliding)->DenseRange(0, kCount - 1)->Unit(benchmark::kMicrosecond);

// The O2 Filter's set alone, as a gliding CUTOFF FREQ calls it every 32 frames.
void BM_O2FilterSet(benchmark::State& state) { bench::runSet(state, orvl_effect_stock_filter(), 4, 0.2f, 0.9f); }
BENCHMARK(BM_O2FilterSet)->Unit(benchmark::kNanosecond);

}  // namespace
