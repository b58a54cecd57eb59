// The built-in instruments through their CLAP plug-ins at full polyphony,
// 256-frame blocks at 48 kHz (a 5.33 ms period; the goal is well under 10 %
// of it, 533 us a block); the FM synthesizer's steady voices hold their
// sustain. The drum machine strikes all twelve voices every
// eighth block (43 ms apart), so the hats still ring at each new strike.
// The electric piano also runs silent, its stages after the voices alive.
// The organ plays its full registration; the acid bass line its drive.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "fx/BuiltinPlugin.h"
#include "fx/Dsp.h"
#include "fx/Entries.h"
#include "fx/instruments/Fm.h"
#include "fx/instruments/Strings.h"
#include "fx/instruments/Synth.h"
#include "fx/instruments/Tines.h"

namespace {

using namespace orvl::fx;

constexpr std::uint32_t kFrames = 256;

struct Notes {
    std::vector<clap_event_note_t> ev;
    bool on = false;
    clap_input_events_t list{this,
                             [](clap_input_events_t const* l) -> std::uint32_t {
                                 auto const* n = static_cast<Notes const*>(l->ctx);
                                 return n->on ? static_cast<std::uint32_t>(n->ev.size()) : 0;
                             },
                             [](clap_input_events_t const* l, std::uint32_t i) -> clap_event_header_t const* {
                                 return &static_cast<Notes const*>(l->ctx)->ev[i].header;
                             }};
    void add(std::int16_t key, double velocity) {
        clap_event_note_t n{};
        n.header.size = sizeof n;
        n.header.type = CLAP_EVENT_NOTE_ON;
        n.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
        n.key = key;
        n.channel = 0;
        n.port_index = 0;
        n.note_id = -1;
        n.velocity = velocity;
        ev.push_back(n);
    }
};

struct Running {
    clap_host_t host{};
    BuiltinDescriptor desc;
    clap_plugin_t* p = nullptr;
    std::vector<float> l, r;
    float* ch[2];
    clap_audio_buffer_t out{};
    Notes notes;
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
        proc.frames_count = kFrames;
        proc.audio_outputs = &out;
        proc.audio_outputs_count = 1;
        proc.in_events = &notes.list;
    }
    ~Running() { p->destroy(p); }
    Running(Running const&) = delete;
    Running& operator=(Running const&) = delete;

    void block(bool strike) {
        notes.on = strike;
        p->process(p, &proc);
        benchmark::DoNotOptimize(l.data());
        benchmark::ClobberMemory();
    }
};

void BM_DrumsAllTwelve(benchmark::State& state) {
    Running run(*orvl_effect_drums());
    for (std::int16_t key = 36; key <= 47; ++key)
        run.notes.add(key, 0.9);
    std::uint32_t n = 0;
    for (auto _ : state)
        run.block(n++ % 8 == 0);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames);
}
BENCHMARK(BM_DrumsAllTwelve);

void BM_DrumsSilent(benchmark::State& state) {
    Running run(*orvl_effect_drums());
    for (auto _ : state)
        run.block(false);
}
BENCHMARK(BM_DrumsSilent);

// Eight detuned saws held (the default DETUNE of 7 cents), a chord of
// eight keys struck once and sustained.
void BM_PolyEightDetuned(benchmark::State& state) {
    Running run(*orvl_effect_orvelinpoly());
    for (std::int16_t key : {48, 52, 55, 59, 60, 64, 67, 71})
        run.notes.add(key, 0.8);
    run.block(true);
    for (auto _ : state)
        run.block(false);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames);
}
BENCHMARK(BM_PolyEightDetuned);

// One held note through the ladder, pink noise and all three oscillators.
void BM_OrvelinD(benchmark::State& state) {
    Running run(*orvl_effect_orvelind());
    run.notes.add(48, 0.8);
    run.block(true);
    for (auto _ : state)
        run.block(false);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames);
}
BENCHMARK(BM_OrvelinD);

// Eight held voices of "1 Stack" (four operators in series) with the
// feedback at 60 % and every operator sounding.
void BM_FmEightStack(benchmark::State& state) {
    Running run(*orvl_effect_fm());
    clap_event_param_value_t fb{};
    fb.header.size = sizeof fb;
    fb.header.type = CLAP_EVENT_PARAM_VALUE;
    fb.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    fb.param_id = 1;
    fb.value = 60;
    clap_event_param_value_t op3 = fb, op4 = fb;
    op3.param_id = 21;
    op3.value = 70;
    op4.param_id = 29;
    op4.value = 60;
    clap_event_param_value_t const* sets[3] = {&fb, &op3, &op4};
    clap_input_events_t list{sets, [](clap_input_events_t const*) -> std::uint32_t { return 3; },
                             [](clap_input_events_t const* l, std::uint32_t i) -> clap_event_header_t const* {
                                 return &static_cast<clap_event_param_value_t const* const*>(l->ctx)[i]->header;
                             }};
    auto const* params = static_cast<clap_plugin_params_t const*>(run.p->get_extension(run.p, CLAP_EXT_PARAMS));
    params->flush(run.p, &list, nullptr);
    for (std::int16_t key : {36, 43, 48, 55, 60, 64, 67, 72})
        run.notes.add(key, 0.9);
    run.block(true);
    for (auto _ : state)
        run.block(false);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames);
}
BENCHMARK(BM_FmEightStack);

// Values set through the plug-in's parameter flush.
void setValues(Running& run, std::vector<std::pair<clap_id, double>> const& values) {
    std::vector<clap_event_param_value_t> ev;
    for (auto const& [id, value] : values) {
        clap_event_param_value_t e{};
        e.header.size = sizeof e;
        e.header.type = CLAP_EVENT_PARAM_VALUE;
        e.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
        e.param_id = id;
        e.value = value;
        ev.push_back(e);
    }
    clap_input_events_t list{&ev,
                             [](clap_input_events_t const* l) -> std::uint32_t {
                                 return static_cast<std::uint32_t>(
                                     static_cast<std::vector<clap_event_param_value_t> const*>(l->ctx)->size());
                             },
                             [](clap_input_events_t const* l, std::uint32_t i) -> clap_event_header_t const* {
                                 return &(*static_cast<std::vector<clap_event_param_value_t> const*>(l->ctx))[i].header;
                             }};
    auto const* params = static_cast<clap_plugin_params_t const*>(run.p->get_extension(run.p, CLAP_EXT_PARAMS));
    params->flush(run.p, &list, nullptr);
}

// All 32 voices held on every register (the contrabass raised from its
// default 0), ensemble I and the phaser at 70 %.
void BM_StringsThirtyTwoPhased(benchmark::State& state) {
    Running run(*orvl_effect_strings());
    setValues(run, {{3, 50}, {10, 70}});
    for (std::int16_t key = 36; key < 68; ++key)
        run.notes.add(key, 0.8);
    run.block(true);
    for (auto _ : state)
        run.block(false);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames);
}
BENCHMARK(BM_StringsThirtyTwoPhased);

// Sixteen voices, struck again every 64th block (0.34 s) so they ring on;
// the pickup at full BARK.
void BM_TinesSixteen(benchmark::State& state) {
    Running run(*orvl_effect_tines());
    setValues(run, {{0, 100}, {2, 100}, {5, 50}});
    for (std::int16_t key = 40; key < 56; ++key)
        run.notes.add(key, 0.9);
    std::uint32_t n = 0;
    for (auto _ : state)
        run.block(n++ % 64 == 0);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames);
}
BENCHMARK(BM_TinesSixteen);

// No note: the tone, DC and tremolo stages still run.
void BM_TinesSilent(benchmark::State& state) {
    Running run(*orvl_effect_tines());
    setValues(run, {{5, 50}});
    for (auto _ : state)
        run.block(false);
}
BENCHMARK(BM_TinesSilent);
// All nine drawbars out (88 8888 888), third-harmonic percussion and the
// default key click; a ten-key chord let go and struck again every sixteenth
// block (85 ms), so the percussion strikes and both clicks sound each time.
void BM_OrganFullChord(benchmark::State& state) {
    Running run(*orvl_effect_organ());
    std::vector<std::pair<clap_id, double>> values;
    for (clap_id j = 0; j < 9; ++j)
        values.push_back({j, 8});
    values.push_back({9, 2});
    setValues(run, values);
    std::int16_t const chord[10] = {36, 43, 48, 52, 55, 60, 64, 67, 71, 72};
    for (std::int16_t key : chord) {
        run.notes.add(key, 0.8);
        run.notes.ev.back().header.type = CLAP_EVENT_NOTE_OFF;
    }
    for (std::int16_t key : chord) {
        run.notes.add(key, 0.8);
        run.notes.ev.back().header.time = 64;
    }
    std::uint32_t n = 0;
    for (auto _ : state)
        run.block(n++ % 16 == 0);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames);
}
BENCHMARK(BM_OrganFullChord);

// A silent organ once idle: the wheels and rotors turn on, nothing renders.
void BM_OrganSilent(benchmark::State& state) {
    Running run(*orvl_effect_organ());
    for (int i = 0; i < 8; ++i)
        run.block(false);
    for (auto _ : state)
        run.block(false);
}
BENCHMARK(BM_OrganSilent);

// DRIVE 60 % on the default sound, an accented note struck every eighth
// block (43 ms), so the filter sweeps and the accent follower charges.
void BM_AcidDrive(benchmark::State& state) {
    Running run(*orvl_effect_acid());
    setValues(run, {{5, 60}});
    run.notes.add(36, 1.0);
    std::uint32_t n = 0;
    for (auto _ : state)
        run.block(n++ % 8 == 0);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames);
}
BENCHMARK(BM_AcidDrive);

// The voice choice alone, on the engine without rendering: every voice
// sounds, so each note-on looks for its key, a free voice and a voice to
// steal; every other note lets an earlier key go, so released voices stand
// beside held ones.
template <class Engine>
void BM_NoteOnFullPool(benchmark::State& state) {
    Engine e;
    e.prepare(48000.0f);
    int n = 0;
    for (auto _ : state) {
        e.noteOn(36 + n % 48, 0.8f);
        if (n % 2 == 0)
            e.noteOff(36 + (n + 45) % 48);
        ++n;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_NoteOnFullPool<Synth>);
BENCHMARK(BM_NoteOnFullPool<Fm>);
BENCHMARK(BM_NoteOnFullPool<Strings>);
BENCHMARK(BM_NoteOnFullPool<Tines>);

}  // namespace
