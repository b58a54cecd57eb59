#pragma once
// A stock effect's CLAP plug-in run as the engine runs it, for the stock
// families' benchmarks: 256-frame blocks at 48 kHz in place, playing at 120
// bpm, noise in; optionally a new target for one gliding parameter before
// every block, so set runs before every 32 frames.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "fx/BuiltinPlugin.h"
#include "fx/Dsp.h"

namespace orvl::fx::bench {

inline constexpr std::uint32_t kFrames = 256;

// A list of parameter value events at frame 0.
struct Events {
    std::vector<clap_event_param_value_t> values;
    clap_input_events_t list{this,
                             [](clap_input_events_t const* l) -> std::uint32_t {
                                 return static_cast<std::uint32_t>(static_cast<Events const*>(l->ctx)->values.size());
                             },
                             [](clap_input_events_t const* l, std::uint32_t i) -> clap_event_header_t const* {
                                 return &static_cast<Events const*>(l->ctx)->values[i].header;
                             }};

    void add(clap_id id, double value) {
        clap_event_param_value_t ev{};
        ev.header.size = sizeof ev;
        ev.header.type = CLAP_EVENT_PARAM_VALUE;
        ev.param_id = id;
        ev.value = value;
        values.push_back(ev);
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

    // The plug-in with `settings` arriving in its first block, run for a
    // while so that whatever glides there has arrived.
    explicit Running(EffectDef const& def, std::vector<std::pair<clap_id, double>> const& settings = {})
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
        for (auto const& [id, value] : settings)
            events.add(id, value);
        block();
        events.values.clear();
        for (int i = 0; i < 20; ++i)
            block();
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

// Blocks of the running plug-in; gliding: `param` gets a new target (0.5
// and 0.9 in turn) before every block.
inline void runBlocks(benchmark::State& state, Running& run, bool glide, clap_id param) {
    if (glide)
        run.events.add(param, 0.5);
    bool up = false;
    for (auto _ : state) {
        if (glide)
            run.events.values[0].value = up ? 0.9 : 0.5;
        up = !up;
        run.block();
    }
}

}  // namespace orvl::fx::bench
