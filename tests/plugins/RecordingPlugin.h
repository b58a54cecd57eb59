/*
 * Provides a fake CLAP plug-in for host tests, together with a factory that hands it out and a
 * helper that fills a catalogue record to use that factory. The host calls the C function
 * pointers, which find their C++ object through plugin_data, count or record the call and act on
 * the public switches. Tests set the switches beforehand and read the records afterwards. There is
 * no locking, so a test must not read the records while another thread is processing.
 */
#pragma once
// A plug-in instance that records every process call (frames and events)
// and can be told to fail, put out NaN or take its time.

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/FxPlugin.h"
#include "clap/ClapAbi.h"

namespace orvl::test {

// A copy of what matters in an event, since the host's event memory need not outlive the process
// call. Fields that don't belong to the event's type stay zero.
struct SeenEvent {
    std::uint16_t type;
    std::uint32_t time;
    int key;         // notes
    double value;    // parameter values
    std::uint32_t param;
    std::uint8_t midi[3];
};

struct RecordingPlugin {
    clap_plugin_t plugin{};
    bool failProcess = false;
    bool putNaN = false;
    double spinSeconds = 0;
    bool stateAccepted = true;
    // When off, the state extension is reported as missing, which differs from a state that is
    // refused on load.
    bool withState = true;
    bool record = true;  // off: process allocates nothing of its own
    std::uint32_t dialects = CLAP_NOTE_DIALECT_CLAP;
    std::string savedState = "saved";
    std::string loaded;
    // This list, events and the two port counts grow together, so one index describes the same
    // call in all of them.
    std::vector<std::uint32_t> calls;  // frames per call
    std::vector<std::vector<SeenEvent>> events;
    std::vector<std::uint32_t> inputCounts, outputCounts;
    int starts = 0, stops = 0, activations = 0, deactivations = 0, destroys = 0;

    // Lambdas without captures convert to the plain function pointers CLAP wants. desc, reset and
    // on_main_thread stay null, so a host that uses this object must not rely on them.
    RecordingPlugin() {
        plugin.plugin_data = this;
        plugin.init = [](clap_plugin_t const*) { return true; };
        // Only counts. The test owns the object and can still read its records after the host has
        // destroyed the plug-in.
        plugin.destroy = [](clap_plugin_t const* p) { ++of(p).destroys; };
        plugin.activate = [](clap_plugin_t const* p, double, std::uint32_t, std::uint32_t) {
            ++of(p).activations;
            return true;
        };
        plugin.deactivate = [](clap_plugin_t const* p) { ++of(p).deactivations; };
        plugin.start_processing = [](clap_plugin_t const* p) {
            ++of(p).starts;
            return true;
        };
        plugin.stop_processing = [](clap_plugin_t const* p) { ++of(p).stops; };
        plugin.process = [](clap_plugin_t const* p, clap_process_t const* pr) { return of(p).run(pr); };
        plugin.get_extension = extension;
    }
    // A copy's plugin_data would still point at the original, and its calls would be recorded
    // there.
    RecordingPlugin(RecordingPlugin const&) = delete;
    RecordingPlugin& operator=(RecordingPlugin const&) = delete;

    static RecordingPlugin& of(clap_plugin_t const* p) { return *static_cast<RecordingPlugin*>(p->plugin_data); }

    // The order matters: the time is spent first, then the call is recorded, and only then can it
    // fail. A failed call therefore still shows up in the lists, but leaves the output buffers
    // unwritten.
    clap_process_status run(clap_process_t const* pr) {
        // Spins instead of sleeping, so that the call keeps the processor busy as a heavy plug-in
        // would.
        if (spinSeconds > 0) {
            auto const until = std::chrono::steady_clock::now() + std::chrono::duration<double>(spinSeconds);
            while (std::chrono::steady_clock::now() < until) {
            }
        }
        // This path returns before any audio is written, so putNaN has no effect while record is
        // off.
        if (!record)
            return failProcess ? CLAP_PROCESS_ERROR : CLAP_PROCESS_CONTINUE;
        calls.push_back(pr->frames_count);
        inputCounts.push_back(pr->audio_inputs_count);
        outputCounts.push_back(pr->audio_outputs_count);
        std::vector<SeenEvent> seen;
        for (std::uint32_t i = 0; i < pr->in_events->size(pr->in_events); ++i) {
            clap_event_header_t const* h = pr->in_events->get(pr->in_events, i);
            SeenEvent e{h->type, h->time, 0, 0, 0, {0, 0, 0}};
            // The casts work because every CLAP event struct starts with its header, and the type
            // says which struct follows.
            if (h->type == CLAP_EVENT_NOTE_ON || h->type == CLAP_EVENT_NOTE_OFF)
                e.key = reinterpret_cast<clap_event_note_t const*>(h)->key;
            if (h->type == CLAP_EVENT_PARAM_VALUE) {
                auto const* v = reinterpret_cast<clap_event_param_value_t const*>(h);
                e.param = v->param_id;
                e.value = v->value;
            }
            if (h->type == CLAP_EVENT_MIDI)
                std::memcpy(e.midi, reinterpret_cast<clap_event_midi_t const*>(h)->data, 3);
            seen.push_back(e);
        }
        events.push_back(std::move(seen));
        if (failProcess)
            return CLAP_PROCESS_ERROR;
        // Needs at least one output port with 32-bit buffers; neither is checked.
        clap_audio_buffer_t const& out = pr->audio_outputs[0];
        for (std::uint32_t c = 0; c < out.channel_count; ++c)
            for (std::uint32_t f = 0; f < pr->frames_count; ++f) {
                // The modulo spreads a narrower input over the outputs: with a mono input, output
                // channel 1 reads channel 1 % 1 = 0. Without an input port the output is silence.
                float const in = pr->audio_inputs_count ? pr->audio_inputs[0].data32[c % pr->audio_inputs[0].channel_count][f] : 0.0f;
                // Half gain tells processed sound from sound passed through: 1.0 comes out as 0.5.
                out.data32[c][f] = in * 0.5f;
            }
        // Spoils a single sample, the fourth of the first channel. Blocks of three frames or fewer
        // have no such sample and are left alone.
        if (putNaN && pr->frames_count > 3)
            out.data32[0][3] = std::nanf("");
        return CLAP_PROCESS_CONTINUE;
    }

    // The extension tables are static and shared by all instances, so their functions must find
    // the instance through the plug-in pointer they are given.
    static void const* extension(clap_plugin_t const* p, char const* id) {
        static clap_plugin_state_t const state{
            [](clap_plugin_t const* p, clap_ostream_t const* s) {
                std::string const& data = of(p).savedState;
                // Writes in a single call and counts a partial write as a failure to save.
                return s->write(s, data.data(), data.size()) == static_cast<std::int64_t>(data.size());
            },
            [](clap_plugin_t const* p, clap_istream_t const* s) {
                // The tiny buffer makes the host's stream keep its position between reads: the
                // five bytes of "saved" can't arrive in one.
                char buf[3];
                std::int64_t n;
                of(p).loaded.clear();
                while ((n = s->read(s, buf, sizeof buf)) > 0)
                    of(p).loaded.append(buf, static_cast<std::size_t>(n));
                // The data is kept in loaded even when the answer is a refusal.
                return of(p).stateAccepted;
            }};
        // One stereo input and one stereo output, like most effects.
        static clap_plugin_audio_ports_t const ports{
            [](clap_plugin_t const*, bool) { return 1u; },
            [](clap_plugin_t const*, std::uint32_t i, bool, clap_audio_port_info_t* info) {
                *info = {};
                info->channel_count = 2;
                return i == 0;
            }};
        static clap_plugin_note_ports_t const notes{
            [](clap_plugin_t const*, bool in) { return in ? 1u : 0u; },
            [](clap_plugin_t const* p, std::uint32_t, bool, clap_note_port_info_t* info) {
                // Only the dialects are filled in; the other fields stay as the caller had them.
                info->supported_dialects = of(p).dialects;
                return true;
            }};
        if (!std::strcmp(id, CLAP_EXT_STATE))
            return of(p).withState ? &state : nullptr;
        if (!std::strcmp(id, CLAP_EXT_NOTE_PORTS))
            return &notes;
        if (!std::strcmp(id, CLAP_EXT_AUDIO_PORTS))
            return &ports;
        return nullptr;
    }
};

// A factory whose create_plugin hands out the one recording plug-in it holds.
struct RecordingFactory {
    // Must stay the first member, because create_plugin casts the factory pointer back to the
    // whole object.
    clap_plugin_factory_t factory{};
    RecordingPlugin* next = nullptr;

    RecordingFactory() {
        // Nothing is listed, so the plug-in can be reached only by calling create_plugin directly.
        factory.get_plugin_count = [](clap_plugin_factory_t const*) { return 0u; };
        factory.get_plugin_descriptor = [](clap_plugin_factory_t const*, std::uint32_t) {
            return static_cast<clap_plugin_descriptor_t const*>(nullptr);
        };
        factory.create_plugin = [](clap_plugin_factory_t const* f, clap_host_t const*,
                                   char const*) -> clap_plugin_t const* {
            auto* self = reinterpret_cast<RecordingFactory const*>(f);
            // Each call gives the same object again until next is changed. A null next plays a
            // plug-in that can't be created.
            return self->next ? &self->next->plugin : nullptr;
        };
    }
};

// A listed record that creates its instances through the factory.
inline void listThrough(FxPlugin& rec, RecordingFactory& factory, char const* id, bool instrument = false) {
    rec.id = id;
    rec.name = id;
    rec.builtin = true;
    rec.instrument = instrument;
    // The record only points at the factory, which must therefore outlive it.
    rec.factory = &factory.factory;
    rec.loaded = true;
    rec.made = true;
}

}  // namespace orvl::test
