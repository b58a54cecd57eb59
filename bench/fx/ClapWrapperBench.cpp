// What the CLAP wrapper costs per 256-frame block over calling the Dsp
// directly, with the Utility effect as the processor.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "fx/BuiltinPlugin.h"
#include "fx/Entries.h"
#include "fx/Utility.h"
#include "platform/FlushToZero.h"

namespace {

using namespace orvl::fx;

constexpr std::uint32_t kFrames = 256;

struct Buffers {
    std::vector<float> inL, inR, outL, outR;
    float* in[2];
    float* out[2];
    Buffers() : inL(kFrames, 0.25f), inR(kFrames, -0.25f), outL(kFrames), outR(kFrames) {
        in[0] = inL.data();
        in[1] = inR.data();
        out[0] = outL.data();
        out[1] = outR.data();
    }
};

uint32_t noEvents(clap_input_events_t const*) { return 0; }
clap_event_header_t const* noEvent(clap_input_events_t const*, uint32_t) { return nullptr; }

// The Utility effect as a host runs it: separate input and output buffers
// (the wrapper copies the input over) and the given events.
struct Running {
    clap_host_t host{};
    BuiltinDescriptor desc;
    clap_plugin_t* p = nullptr;
    Buffers b;
    clap_audio_buffer_t in{b.in, nullptr, 2, 0, 0};
    clap_audio_buffer_t out{b.out, nullptr, 2, 0, 0};
    clap_process_t proc{};

    explicit Running(clap_input_events_t const* events) {
        host.clap_version = CLAP_VERSION_INIT;
        describe(orvl_effect_utility(), desc);
        p = createPlugin(orvl_effect_utility(), &desc.desc, &host);
        p->init(p);
        p->activate(p, 48000, 1, kMaxBlockFrames);
        proc.frames_count = kFrames;
        proc.audio_inputs = &in;
        proc.audio_inputs_count = 1;
        proc.audio_outputs = &out;
        proc.audio_outputs_count = 1;
        proc.in_events = events;
        p->process(p, &proc);
    }
    ~Running() { p->destroy(p); }
    Running(Running const&) = delete;
    Running& operator=(Running const&) = delete;

    void block() {
        p->process(p, &proc);
        benchmark::DoNotOptimize(b.outL.data());
        benchmark::ClobberMemory();
    }
};

void BM_DirectDsp(benchmark::State& state) {
    orvl::ScopedFlushToZero const ftz;
    Utility u;
    float const p[3] = {-3.0f, 0.2f, 120.0f};
    u.set(p, Ctx{});
    Buffers b;
    for (auto _ : state) {
        std::memcpy(b.outL.data(), b.inL.data(), kFrames * sizeof(float));
        std::memcpy(b.outR.data(), b.inR.data(), kFrames * sizeof(float));
        u.process(b.outL.data(), b.outR.data(), kFrames, Ctx{});
        benchmark::DoNotOptimize(b.outL.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DirectDsp);

// Through clap_plugin.process with a transport and an empty event list.
void BM_ThroughWrapper(benchmark::State& state) {
    clap_input_events_t events{nullptr, noEvents, noEvent};
    Running r(&events);
    clap_event_transport_t t{};
    t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_IS_PLAYING;
    t.tempo = 120;
    r.proc.transport = &t;
    for (auto _ : state)
        r.block();
}
BENCHMARK(BM_ThroughWrapper);

// A block in which a value glides: eight set calls and eight 32-frame calls.
void BM_ThroughWrapperGliding(benchmark::State& state) {
    clap_event_param_value_t ev{};
    ev.header.size = sizeof ev;
    ev.header.type = CLAP_EVENT_PARAM_VALUE;
    ev.param_id = 0;
    struct List {
        clap_event_param_value_t* ev;
    } list{&ev};
    clap_input_events_t events{&list, [](clap_input_events_t const*) -> uint32_t { return 1; },
                               [](clap_input_events_t const* l, uint32_t) -> clap_event_header_t const* {
                                   return &static_cast<List*>(l->ctx)->ev->header;
                               }};
    Running r(&events);
    bool up = false;
    for (auto _ : state) {
        ev.value = up ? 6.0 : -6.0;  // a new target every block keeps it gliding
        up = !up;
        r.block();
    }
}
BENCHMARK(BM_ThroughWrapperGliding);

}  // namespace
