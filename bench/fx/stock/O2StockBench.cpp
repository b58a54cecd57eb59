// The O2 modulation effects and the Classic frequency shifter through their
// CLAP plug-ins, 256-frame blocks at 48 kHz of noise, each at a dear
// setting (six chorus voices, "Textures", feedback on): steady, and gliding
// (a new MIX or DRYWET target every block, so set runs before every 32
// frames). The goal is well under 2 % of one core, a block's 5.3 ms: under
// 107 us. Also the half speed's reset on the audio thread, which clears its
// two 4 MB rings.

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "StockRun.h"
#include "fx/Entries.h"

namespace {

using namespace orvl::fx;

struct Setting {
    EffectDef const* def;
    std::vector<std::pair<std::uint32_t, double>> values;
    std::uint32_t glides;  // MIX or DRYWET
};

Setting settingOf(std::int64_t i) {
    Setting const all[] = {
        {orvl_effect_stock_ensemble(), {{3, 0.8}}, 5},
        {orvl_effect_stock_multi_chorus(), {{5, 1.0}, {4, 0.4}}, 7},
        {orvl_effect_stock_flanger(), {{2, 0.8}, {1, 1.0}}, 4},
        {orvl_effect_stock_phaser(), {{2, 0.6}, {5, 1.0}, {4, 1.0}}, 6},
        {orvl_effect_stock_freq_shift(), {{2, 0.5}, {1, 0.6}, {0, 1.0}}, 3},
        {orvl_effect_stock_freq_shifter_classic(), {{1, 0.7}, {2, 0.3}}, 0},
        {orvl_effect_stock_pitch_shifter(), {{1, 1.0}, {0, 0.75}}, 2},
        {orvl_effect_stock_talk_box(), {{5, 0.9}, {9, 0.8}, {4, 0.8}}, 10},
        {orvl_effect_stock_half_speed(), {{6, 0.3}, {7, 0.7}, {8, 1.0}}, 9},
    };
    return all[i];
}
constexpr int kCount = 9;

void BM_O2(benchmark::State& state, bool glide) {
    Setting const s = settingOf(state.range(0));
    state.SetLabel(s.def->id);
    bench::Running running(*s.def, s.values);
    running.blocks(state, glide, s.glides);
}

void BM_O2Steady(benchmark::State& state) { BM_O2(state, false); }
void BM_O2Gliding(benchmark::State& state) { BM_O2(state, true); }
BENCHMARK(BM_O2Steady)->DenseRange(0, kCount - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_O2Gliding)->DenseRange(0, kCount - 1)->Unit(benchmark::kMicrosecond);

// The wrapper's reset at an unchanged rate: prepare clears and reuses the rings.
void BM_HalfSpeedReset(benchmark::State& state) {
    bench::Running running(*orvl_effect_stock_half_speed());
    running.block();
    for (auto _ : state) {
        running.p->reset(running.p);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HalfSpeedReset)->Unit(benchmark::kMicrosecond);

}  // namespace
