// The stock dynamics effects through their CLAP plug-ins, in 256-frame
// blocks of noise at 48 kHz as a project plays them (the pumper along a
// playing song position): the time of a block as a share of one core, for
// each at its defaults, the channel strip with every stage on while a value
// glides, and the limiter without and with its 20 ms look-ahead.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "WrapperHarness.h"
#include "fx/Entries.h"
#include "fx/stock/ChannelStrip.h"
#include "fx/stock/Limiter.h"
#include "platform/FlushToZero.h"

namespace {

using namespace orvl::fx;
using orvl::fx::test::Instance;
using orvl::fx::test::Stereo;

constexpr std::uint32_t kFrames = 256;
constexpr double kRate = 48000.0;

using Values = std::vector<std::pair<clap_id, double>>;

// Runs blocks until the state ends; `glide` sends a value that keeps one
// parameter moving (set every 32 frames, as the wrapper glides).
void run(benchmark::State& state, EffectDef const& def, Values const& values, clap_id glide = CLAP_INVALID_ID) {
    orvl::ScopedFlushToZero ftz;
    Instance fx(def, kRate);
    for (auto const& [id, v] : values)
        fx.setValue(id, v);
    Stereo noise(kFrames), buf(kFrames);
    std::uint32_t seed = 1;
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        seed = seed * 1664525u + 1013904223u;
        noise.l[i] = 0.5f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
        noise.r[i] = -0.7f * noise.l[i];
    }
    clap_event_transport_t transport{};
    th_transport(&transport, CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_IS_PLAYING,
                 120.0, 0.0, 4, 4);
    double beat = 0.0;
    bool up = false;
    for (auto _ : state) {
        // A fresh block of the same noise (the copy is a small part of the time).
        std::copy(noise.l.begin(), noise.l.end(), buf.l.begin());
        std::copy(noise.r.begin(), noise.r.end(), buf.r.begin());
        transport.song_pos_beats = static_cast<clap_beattime>(beat * CLAP_BEATTIME_FACTOR);
        beat += kFrames * 2.0 / kRate;
        th_events events;
        th_events_init(&events);
        if (glide != CLAP_INVALID_ID)
            th_events_param(&events, 0, glide, (up = !up) ? 0.8 : 0.2);
        fx.run(buf, kFrames, &events, &transport);
        benchmark::DoNotOptimize(buf.l.data());
        benchmark::ClobberMemory();
    }
    // A share of one core: seconds of work per second of sound.
    state.counters["core_pct"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames / kRate / 100.0,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void atDefaults(benchmark::State& state, EffectDef const* def) { run(state, *def, {}); }

void stripAllStages(benchmark::State& state) {
    using namespace strip;
    run(state, orvl_effect_stock_channel_strip(),
        {{kHpfCutoff, 0.3}, {kHpfReso, 0.5}, {kGateThresh, 0.3}, {kDenoise, 1.0}, {kDenoiseThr, 0.6},
         {kLoCut, 1.0}, {kLoCutType, 1.0}, {kLowGain, 0.7}, {kLoMidGain, 0.3}, {kHiMidGain, 0.6},
         {kHighGain, 0.4}, {kHiCut, 1.0}, {kHiCutType, 1.0}, {kHiCutFreq, 0.8}},
        kLowGain);
}

void limiterLookahead(benchmark::State& state) {
    run(state, orvl_effect_stock_limiter(),
        {{StockLimiter::kLookahead, static_cast<double>(state.range(0)) / 20.0}, {StockLimiter::kGain, 0.2}});
}

EffectDef const* const kDynamics[] = {
    &orvl_effect_stock_compressor(),   &orvl_effect_stock_bus_comp(),  &orvl_effect_stock_comp_opto(),
    &orvl_effect_stock_comp_vca(),     &orvl_effect_stock_comp_vintage(), &orvl_effect_stock_limiter(),
    &orvl_effect_stock_maximizer(),    &orvl_effect_stock_noise_gate(),   &orvl_effect_stock_channel_strip(),
    &orvl_effect_stock_transient(),    &orvl_effect_stock_transient_shaper(), &orvl_effect_stock_pumper(),
};

int const registered = [] {
    for (EffectDef const* d : kDynamics)
        benchmark::RegisterBenchmark(("StockDynamics/" + d->id).c_str(), atDefaults, d);
    benchmark::RegisterBenchmark("StockDynamics/channel-strip-every-stage-gliding", stripAllStages);
    benchmark::RegisterBenchmark("StockDynamics/limiter-lookahead-ms", limiterLookahead)->Arg(0)->Arg(20);
    return 0;
}();

}  // namespace
