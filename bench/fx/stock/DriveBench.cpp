// The O2 drive effects through their CLAP plug-ins, 256-frame blocks at
// 48 kHz of noise: steady, and gliding (a new target for parameter 0 every
// block, so set runs before every 32 frames); the Amp Sim with its cabinet
// always crossfading (a new model every block, so one waits while another
// fades); the Soft Clipper with anti-aliasing and true peak on, steady and
// gliding; and set alone of the Diode Clip and the Amp Sim, which redesign
// their filters every time. The goal: each under 2 % of one core (a
// block's 5.3 ms: 107 us).

#include <benchmark/benchmark.h>

#include "StockRun.h"
#include "fx/Entries.h"
#include "fx/stock/AmpSim.h"
#include "fx/stock/SoftClipper.h"

namespace {

using namespace orvl::fx;
using namespace orvl::fx::bench;

EffectDef const* entry(std::int64_t i) {
    static EffectDef const* const all[] = {
        orvl_effect_stock_amp_sim(),      orvl_effect_stock_diode_clip(), orvl_effect_stock_distortion(),
        orvl_effect_stock_soft_clipper(), orvl_effect_stock_tube_drive(), orvl_effect_stock_lofi(),
    };
    return all[i];
}
constexpr int kCount = 6;

void BM_DriveSteady(benchmark::State& state) {
    EffectDef const& def = *entry(state.range(0));
    state.SetLabel(def.id);
    Running(def).blocks(state, false);
}
void BM_DriveGliding(benchmark::State& state) {
    EffectDef const& def = *entry(state.range(0));
    state.SetLabel(def.id);
    Running(def).blocks(state, true);
}
BENCHMARK(BM_DriveSteady)->DenseRange(0, kCount - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DriveGliding)->DenseRange(0, kCount - 1)->Unit(benchmark::kMicrosecond);

// CAB MODEL moving every block between models 5 and 9 (0.5 and 0.9): a
// fade always runs with a model waiting.
void BM_AmpSimCrossfading(benchmark::State& state) {
    Running(*orvl_effect_stock_amp_sim()).blocks(state, true, StockAmpSim::kCabModel);
}
BENCHMARK(BM_AmpSimCrossfading)->Unit(benchmark::kMicrosecond);

// OUT LEVEL +12 dB so that the ceiling works. Range 0: steady; 1: DRIVE
// gliding.
void BM_SoftClipperAntiAliasTruePeak(benchmark::State& state) {
    using S = StockSoftClipper;
    Running(*orvl_effect_stock_soft_clipper(), {{S::kAntiAlias, 1.0}, {S::kTruePeak, 1.0}, {S::kOutLevel, 1.0}})
        .blocks(state, state.range(0) == 1);
}
BENCHMARK(BM_SoftClipperAntiAliasTruePeak)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

// set alone, with a value that moves each call as a glide moves it.
void BM_DriveSet(benchmark::State& state) {
    EffectDef const& def = state.range(0) == 0 ? *orvl_effect_stock_diode_clip() : *orvl_effect_stock_amp_sim();
    state.SetLabel(def.id);
    runSet(state, def, 0, 0.3f, 0.7f);
}
BENCHMARK(BM_DriveSet)->DenseRange(0, 1)->Unit(benchmark::kNanosecond);

}  // namespace
