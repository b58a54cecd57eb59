#pragma once
// A stock effect's CLAP plug-in run as the engine runs it, for the stock
// families' benchmarks: 256-frame blocks at 48 kHz processed in place,
// playing at 120 bpm, with values set before the first block and one
// parameter event per block when asked (a new target every block keeps the
// wrapper gliding, so set runs every 32 frames).

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "fx/BuiltinPlugin.h"
#include "fx/Dsp.h"

namespace orvl::fx::bench {

inline constexpr std::uint32_t kFrames = 256;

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

    // `values` (index, normalised value) are flushed before the first block,
    // so the run starts there rather than gliding to them.
    explicit Running(EffectDef const& def, std::vector<std::pair<std::uint32_t, double>> const& values = {})
        : l(kFrames), r(kFrames) {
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
        auto const* params = static_cast<clap_plugin_params_t const*>(p->get_extension(p, CLAP_EXT_PARAMS));
        for (auto const& [id, v] : values) {
            events.ev.param_id = id;
            events.ev.value = v;
            events.on = true;
            params->flush(p, &events.list, nullptr);
        }
        events.on = false;
        events.ev.param_id = 0;
    }
    ~Running() { p->destroy(p); }
    Running(Running const&) = delete;
    Running& operator=(Running const&) = delete;

    // A block of noise (or of silence) through the plug-in.
    void block(bool sound = true) {
        std::uint32_t seed = 1;
        for (std::uint32_t i = 0; i < kFrames; ++i) {
            seed = seed * 1664525u + 1013904223u;
            l[i] = sound ? static_cast<float>(seed >> 8) * (1.0f / 8388608.0f) - 1.0f : 0.0f;
            r[i] = -l[i];
        }
        p->process(p, &proc);
        transport.song_pos_beats += static_cast<clap_beattime>(kFrames * 2.0 / 48000.0 * CLAP_BEATTIME_FACTOR);
        benchmark::DoNotOptimize(l.data());
        benchmark::ClobberMemory();
    }

    // Blocks until the state ends; with `glide`, parameter `param` gets a
    // new target (0.5 and 0.9 in turn) every block.
    void blocks(benchmark::State& state, bool glide, std::uint32_t param = 0) {
        events.on = glide;
        events.ev.param_id = param;
        bool up = false;
        for (auto _ : state) {
            events.ev.value = up ? 0.9 : 0.5;
            up = !up;
            block();
        }
    }
};

// set alone at 48 kHz, the defaults but for `param`, which moves by 0.001
// a call from `lo` to `hi` and round again, as a glide moves it.
inline void runSet(benchmark::State& state, EffectDef const& def, std::size_t param, float lo, float hi) {
    std::unique_ptr<Dsp> dsp = def.make();
    dsp->prepare(48000);
    std::vector<float> values;
    for (ParamDef const& p : def.params)
        values.push_back(p.def);
    Ctx ctx;
    ctx.sr = 48000;
    float v = lo;
    for (auto _ : state) {
        v = v > hi ? lo : v + 0.001f;
        values[param] = v;
        dsp->set(values.data(), ctx);
        benchmark::ClobberMemory();
    }
}

}  // namespace orvl::fx::bench
