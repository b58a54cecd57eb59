// The program's own effects through their CLAP plug-ins: time per stereo
// frame at 48 kHz in 256-frame blocks (as a share of one core), all of them
// in one chain, and the time of each own page's draw.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fx/BuiltinPlugin.h"
#include "fx/Dsp.h"
#include "fx/Registry.h"
#include "platform/FlushToZero.h"

namespace {

using namespace orvl::fx;

constexpr std::uint32_t kFrames = 256;
constexpr double kRate = 48000.0;

// Searching backwards from position 0 can match only at the start, so each rfind is a prefix test.
// An id beginning "orvelin.stock." passes the first test and fails the second. The chain and the
// registration share this filter, so they cover the same effects.
bool own(EffectDef const& d) {
    return d.id.rfind("orvelin.", 0) == 0 && d.id.rfind("orvelin.stock.", 0) != 0 && !d.instrument;
}

uint32_t noEvents(clap_input_events_t const*) { return 0; }
clap_event_header_t const* noEvent(clap_input_events_t const*, uint32_t) { return nullptr; }

// One running plug-in with its own buffers; a receiver hears a side chain.
struct Running {
    // The plug-in is created with pointers to desc and host, so both live here beside it and
    // outlast it: the destructor's body destroys the plug-in before the members go.
    BuiltinDescriptor desc;
    clap_host_t host{};
    clap_plugin_t* plugin = nullptr;
    std::vector<float> l, r, scL, scR;
    float* io[2];
    float* sc[2];
    clap_audio_buffer_t ports[2]{};
    clap_audio_buffer_t out{};
    clap_event_transport_t transport{};
    clap_input_events_t events{nullptr, noEvents, noEvent};
    clap_process_t proc{};

    // Follows the CLAP order of init, activate and start_processing, which must all come before
    // the first process call. The structures filled in below point into this object, so it must
    // not be moved or copied afterwards.
    explicit Running(EffectDef const& def) : l(kFrames), r(kFrames), scL(kFrames), scR(kFrames) {
        host.clap_version = CLAP_VERSION_INIT;
        describe(def, desc);
        plugin = createPlugin(def, &desc.desc, &host);
        plugin->init(plugin);
        // Blocks of 1 to 1024 frames are announced; kFrames must stay within that.
        plugin->activate(plugin, kRate, 1, 1024);
        plugin->start_processing(plugin);
        std::uint32_t seed = 1;
        for (std::uint32_t i = 0; i < kFrames; ++i) {
            // Unsigned overflow wraps, and the fixed seed gives every effect the same noise. The
            // top 24 bits divided by 2^23 give 0 to just under 2, so the sample lies from -0.5 to
            // just under 0.5.
            seed = seed * 1664525u + 1013904223u;
            l[i] = 0.5f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
            // The right channel is inverted and quieter, so the two sides differ: 0.4 on the left
            // gives -0.28 on the right.
            r[i] = -0.7f * l[i];
            scL[i] = scR[i] = (i % 64) < 8 ? 0.9f : 0.0f;  // a kick every 64 frames
        }
        io[0] = l.data();
        io[1] = r.data();
        sc[0] = scL.data();
        sc[1] = scR.data();
        ports[0] = {io, nullptr, 2, 0, 0};
        ports[1] = {sc, nullptr, 2, 0, 0};
        // Output and main input share buffers, so the plug-in works in place and what one block
        // leaves in l and r is the next block's input unless the caller overwrites it.
        out = {io, nullptr, 2, 0, 0};
        transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_IS_PLAYING;
        transport.tempo = 120;
        proc.frames_count = kFrames;
        proc.transport = &transport;
        proc.audio_inputs = ports;
        // The side-chain port is filled in for every effect but counted only for one that receives
        // it.
        proc.audio_inputs_count = def.sidechain == kSidechainReceive ? 2 : 1;
        proc.audio_outputs = &out;
        proc.audio_outputs_count = 1;
        proc.in_events = &events;
    }
    // Undoes the constructor's steps in reverse, as CLAP requires.
    ~Running() {
        plugin->stop_processing(plugin);
        plugin->deactivate(plugin);
        plugin->destroy(plugin);
    }
    void block() { plugin->process(plugin, &proc); }
};

// Items are frames of sound, whatever the number of effects, so the chain's time per frame covers
// all its effects together.
void report(benchmark::State& state, std::size_t effects) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames);
    // A share of one core: seconds of work per second of sound.
    double const blockSeconds = kFrames / kRate;
    // The rate divides by the elapsed time and the inversion flips the result, leaving 100 * time
    // / sound. For example, 1000 blocks are 5.33 s of sound, and 0.0533 s of work on them shows as
    // 1.
    state.counters["core_pct"] = benchmark::Counter(static_cast<double>(state.iterations()) * blockSeconds / 100.0,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["effects"] = static_cast<double>(effects);
}

void oneEffect(benchmark::State& state, EffectDef const* def) {
    // Held for the whole run, because denormal values in a fading tail can be far slower to
    // compute and would distort the timing.
    orvl::ScopedFlushToZero ftz;
    Running fx(*def);
    // One block outside the loop keeps any first-call work out of the timing.
    fx.block();
    for (auto _ : state) {
        fx.block();
        benchmark::DoNotOptimize(fx.l.data());
        benchmark::ClobberMemory();
    }
    report(state, 1);
}

void allInOneChain(benchmark::State& state) {
    orvl::ScopedFlushToZero ftz;
    // Held by pointer because each Running stores addresses of its own members, which a growing
    // vector would otherwise invalidate.
    std::vector<std::unique_ptr<Running>> chain;
    for (EffectDef const* d : builtinEffects())
        if (own(*d))
            chain.push_back(std::make_unique<Running>(*d));
    for (auto _ : state) {
        // Each passes its sound to the next.
        for (std::size_t i = 0; i < chain.size(); ++i) {
            // The first effect has no predecessor and goes on from its own last output. Side-chain
            // buffers are not passed along; each effect keeps its own.
            if (i > 0) {
                std::memcpy(chain[i]->l.data(), chain[i - 1]->l.data(), kFrames * sizeof(float));
                std::memcpy(chain[i]->r.data(), chain[i - 1]->r.data(), kFrames * sizeof(float));
            }
            chain[i]->block();
        }
        benchmark::DoNotOptimize(chain.back()->l.data());
        benchmark::ClobberMemory();
    }
    report(state, chain.size());
}

// A host that draws nothing, so the page's own work is what is timed.
orvl_host_screen_t const* quietHost() {
    // Static, so the pointer handed out stays valid. The lambdas capture nothing, which lets them
    // convert to plain function pointers.
    static orvl_host_screen_t const fns = [] {
        orvl_host_screen_t f{};
        f.request_redraw = [](void*) {};
        f.color = [](void*, char const*) { return 0xFF808080u; };
        // Fixed by the id, so every draw sees the same values: id 3 gives 6 and id 4 gives 1000.
        f.value = [](void*, std::uint32_t id) { return id % 2 ? 6.0 : 1000.0; };
        f.fill_rect = [](void*, float, float, float, float, std::uint32_t) {};
        f.stroke_rect = [](void*, float, float, float, float, float, std::uint32_t) {};
        f.line = [](void*, float, float, float, float, float, std::uint32_t) {};
        f.polyline = [](void*, float const*, std::uint32_t, float, std::uint32_t) {};
        f.text = [](void*, float, float, float, float, char const*, std::uint32_t, std::uint32_t, std::uint32_t) {};
        return f;
    }();
    return &fns;
}

// Uses the bare Dsp without a plug-in and never processes sound, so the page draws the state that
// prepare leaves.
void pageDraw(benchmark::State& state, EffectDef const* def) {
    std::unique_ptr<Dsp> dsp = def->make();
    dsp->prepare(static_cast<float>(kRate));
    View v;
    // Null will do because the functions of quietHost ignore their first argument.
    v.host = nullptr;
    v.fns = quietHost();
    v.effect = def;
    for (auto _ : state) {
        dsp->draw(v);
        benchmark::ClobberMemory();
    }
}

// The initializer runs before main, which lets the benchmarks follow the effect list at run time;
// the int itself only gives it something to initialize.
int const registered = [] {
    for (EffectDef const* d : builtinEffects()) {
        if (!own(*d))
            continue;
        benchmark::RegisterBenchmark(("OwnEffect/" + d->id).c_str(), oneEffect, d);
        // Makes a Dsp just to ask whether it has a page; it is gone before the benchmark runs, and
        // pageDraw makes its own.
        if (d->make()->hasView())
            benchmark::RegisterBenchmark(("OwnPage/" + d->id).c_str(), pageDraw, d);
    }
    benchmark::RegisterBenchmark("OwnEffect/all-in-one-chain", allInOneChain);
    return 0;
}();

}  // namespace
