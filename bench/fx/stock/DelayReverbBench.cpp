// The delays and reverbs through their CLAP plug-ins, 256-frame blocks at
// 48 kHz of noise: steady, and gliding (a new target for parameter 0 every
// block, so set runs before every 32 frames); the Non-Lin Reverb with its
// taps always crossfading; set of the O2 Delay and O2 Reverb alone; ten
// seconds of silence after a burst against ten seconds of sound (the
// plug-in runs with flush-to-zero, as audio threads do); and prepare at
// 48 kHz with the memory it takes. The goals: each entry under 2 % of one
// core (a block's 5.3 ms: 107 us), the Non-Lin crossfading and the O2
// Reverb under 4 % (213 us).

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <vector>

#include "StockRun.h"
#include "fx/Entries.h"

namespace {

using namespace orvl::fx;
using namespace orvl::fx::bench;

EffectDef const* entry(std::int64_t i) {
    static EffectDef const* const all[] = {
        orvl_effect_stock_delay_mono(),        orvl_effect_stock_delay_stereo(),    orvl_effect_stock_delay_analog(),
        orvl_effect_stock_delay_lp(),          orvl_effect_stock_delay_hp(),        orvl_effect_stock_delay_mono_sync(),
        orvl_effect_stock_delay_sync(),        orvl_effect_stock_delay_analog_sync(), orvl_effect_stock_delay(),
        orvl_effect_stock_delay_multitap(),    orvl_effect_stock_delay_pingpong(),  orvl_effect_stock_diff_delay(),
        &orvl_effect_stock_delay_tape_sync(),  &orvl_effect_stock_spring(),         orvl_effect_stock_reverb_large(),
        orvl_effect_stock_reverb_large2(),     orvl_effect_stock_reverb_medium(),   orvl_effect_stock_reverb_small(),
        orvl_effect_stock_reverb_in_gate(),    orvl_effect_stock_reverb_out_gate(), orvl_effect_stock_reverb_spacy(),
        orvl_effect_stock_reverb(),            orvl_effect_stock_nonlin_reverb(),
    };
    return all[i];
}
constexpr int kCount = 23;

void BM_DelayReverb(benchmark::State& state, bool glide) {
    EffectDef const& def = *entry(state.range(0));
    state.SetLabel(def.id);
    Running run(def);
    run.blocks(state, glide);
}

void BM_DelayReverbSteady(benchmark::State& state) { BM_DelayReverb(state, false); }
void BM_DelayReverbGliding(benchmark::State& state) { BM_DelayReverb(state, true); }
BENCHMARK(BM_DelayReverbSteady)->DenseRange(0, kCount - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DelayReverbGliding)->DenseRange(0, kCount - 1)->Unit(benchmark::kMicrosecond);

// TIME moving every block: a crossfade starts as soon as one ends, so the
// taps are read twice a frame nearly all the time.
void BM_NonlinCrossfading(benchmark::State& state) {
    Running run(*orvl_effect_stock_nonlin_reverb());
    run.events.on = true;
    run.events.ev.param_id = 2;
    bool up = false;
    for (auto _ : state) {
        run.events.ev.value = up ? 0.6 : 0.4;
        up = !up;
        run.block();
    }
}
BENCHMARK(BM_NonlinCrossfading)->Unit(benchmark::kMicrosecond);

// set alone, with a value that moves each call as a glide moves it.
void BM_Set(benchmark::State& state) {
    EffectDef const& def = state.range(0) == 0 ? *orvl_effect_stock_delay() : *orvl_effect_stock_reverb();
    state.SetLabel(def.id);
    runSet(state, def, 3, 0.3f, 0.7f);
}
BENCHMARK(BM_Set)->DenseRange(0, 1)->Unit(benchmark::kNanosecond);

// Ten seconds (1875 blocks) of silence, or of sound, after a second of
// noise; the items are blocks.
void BM_Tail(benchmark::State& state, bool sound) {
    EffectDef const& def = *entry(state.range(0));
    state.SetLabel(def.id);
    constexpr int kBlocks = 1875;
    for (auto _ : state) {
        state.PauseTiming();
        auto run = std::make_unique<Running>(def);
        for (int i = 0; i < 188; ++i)
            run->block(true);
        state.ResumeTiming();
        for (int i = 0; i < kBlocks; ++i)
            run->block(sound);
    }
    state.SetItemsProcessed(state.iterations() * kBlocks);
}
void BM_TailSilence(benchmark::State& state) { BM_Tail(state, false); }
void BM_TailSound(benchmark::State& state) { BM_Tail(state, true); }
// The reverbs and the longest delays.
BENCHMARK(BM_TailSilence)->DenseRange(11, kCount - 1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TailSound)->DenseRange(11, kCount - 1)->Arg(0)->Unit(benchmark::kMillisecond);

// prepare at 48 kHz on a fresh instance: the lines sized and cleared.
void BM_Prepare(benchmark::State& state) {
    EffectDef const& def = *entry(state.range(0));
    state.SetLabel(def.id);
    double bytes = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Dsp> dsp = def.make();
        struct mallinfo2 const before = mallinfo2();
        state.ResumeTiming();
        dsp->prepare(48000);
        state.PauseTiming();
        struct mallinfo2 const after = mallinfo2();
        bytes = static_cast<double>((after.uordblks + after.hblkhd) - (before.uordblks + before.hblkhd));
        dsp.reset();
        state.ResumeTiming();
    }
    state.counters["MB"] = bytes / 1e6;
}
BENCHMARK(BM_Prepare)->DenseRange(0, kCount - 1)->Unit(benchmark::kMicrosecond);

}  // namespace
