// Each Classic effect through its CLAP plug-in, 256-frame blocks at 48 kHz
// of noise: steady, and gliding (a new DRYWET target every block, so set
// runs before every 32 frames). The goal is well under 2 % of one core, a
// block's 5.3 ms: under 107 us.

#include <benchmark/benchmark.h>

#include <vector>

#include "fx/BuiltinPlugin.h"
#include "fx/Dsp.h"
#include "fx/Entries.h"

namespace {

using namespace orvl::fx;

constexpr std::uint32_t kFrames = 256;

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

struct Events {
    clap_event_param_value_t ev{};
    bool on = false;
    clap_input_events_t list{this, [](clap_input_events_t const* l) -> std::uint32_t {
                                 return static_cast<Events const*>(l->ctx)->on ? 1 : 0;
                             },
                             [](clap_input_events_t const* l, std::uint32_t) -> clap_event_header_t const* {
                                 return &static_cast<Events const*>(l->ctx)->ev.header;
                             }};
    Events() {
        ev.header.size = sizeof ev;
        ev.header.type = CLAP_EVENT_PARAM_VALUE;
        ev.param_id = 0;
    }
};

// The plug-in as the engine runs it: in place, playing at 120 bpm.
struct Running {
    clap_host_t host{};
    BuiltinDescriptor desc;
    clap_plugin_t* p = nullptr;
    std::vector<float> l, r;
    float* ch[2];
    clap_audio_buffer_t out{};
    clap_event_transport_t transport{};
    Events events;
    clap_process_t proc{};

    explicit Running(EffectDef const& def) : l(kFrames), r(kFrames) {
        host.clap_version = CLAP_VERSION_INIT;
        describe(def, desc);
        p = createPlugin(def, &desc.desc, &host);
        p->init(p);
        p->activate(p, 48000, 1, kMaxBlockFrames);
        ch[0] = l.data();
        ch[1] = r.data();
        out.data32 = ch;
        out.channel_count = 2;
        transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_IS_PLAYING;
        transport.tempo = 120;
        proc.frames_count = kFrames;
        proc.audio_outputs = &out;
        proc.audio_outputs_count = 1;
        proc.in_events = &events.list;
        proc.transport = &transport;
    }
    ~Running() { p->destroy(p); }
    Running(Running const&) = delete;
    Running& operator=(Running const&) = delete;

    void block() {
        std::uint32_t seed = 1;
        for (std::uint32_t i = 0; i < kFrames; ++i) {
            seed = seed * 1664525u + 1013904223u;
            l[i] = static_cast<float>(seed >> 8) * (1.0f / 8388608.0f) - 1.0f;
            r[i] = -l[i];
        }
        p->process(p, &proc);
        transport.song_pos_beats += static_cast<clap_beattime>(kFrames * 2.0 / 48000.0 * CLAP_BEATTIME_FACTOR);
        benchmark::DoNotOptimize(l.data());
        benchmark::ClobberMemory();
    }
};

void BM_Classic(benchmark::State& state, bool glide) {
    EffectDef const& def = *classic(state.range(0));
    state.SetLabel(def.id);
    Running run(def);
    run.events.on = glide;
    bool up = false;
    for (auto _ : state) {
        run.events.ev.value = up ? 0.9 : 0.5;
        up = !up;
        run.block();
    }
}

void BM_ClassicSteady(benchmark::State& state) { BM_Classic(state, false); }
void BM_ClassicGliding(benchmark::State& state) { BM_Classic(state, true); }
BENCHMARK(BM_ClassicSteady)->DenseRange(0, kCount - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClassicGliding)->DenseRange(0, kCount - 1)->Unit(benchmark::kMicrosecond);

}  // namespace
