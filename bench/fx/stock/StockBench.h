#pragma once
// A stock effect's plug-in as the engine runs it, for the family
// benchmarks: activated at 48 kHz, 256-frame blocks of noise processed in
// place while the transport plays at 120 bpm, with values set before the
// run and, for the gliding runs, one parameter's new target every block.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "fx/BuiltinPlugin.h"
#include "fx/Dsp.h"

namespace orvl::fx::bench {

inline constexpr std::uint32_t kFrames = 256;

// One value event, offered to the plug-in while `on`.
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
        // Values flushed before the first block jump there.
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

// Blocks while `glide` moves parameter `param` between 0.5 and 0.9, one new
// target a block (set then runs before every 32 frames).
inline void run(benchmark::State& state, Running& running, bool glide, std::uint32_t param) {
    running.events.on = glide;
    running.events.ev.param_id = param;
    bool up = false;
    for (auto _ : state) {
        running.events.ev.value = up ? 0.9 : 0.5;
        up = !up;
        running.block();
    }
}

}  // namespace orvl::fx::bench
