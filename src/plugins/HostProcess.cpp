/*
 * Runs one audio block through a CLAP plug-in and prepares what that call needs. A song position
 * becomes a transport event, note events can be rewritten as MIDI for plug-ins that take nothing
 * else, and processPlugin arranges the caller's buffers as the plug-in's ports before calling it.
 * Two questions about a live instance, whether it is an instrument and whether it wants MIDI, are
 * answered from its note ports, descriptor and audio ports. Nothing here keeps state between
 * calls; buffers that outlive a block belong to the caller's PortScratch.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "plugins/ClapHost.h"
#include "plugins/PortScratch.h"

namespace orvl {

namespace {

bool hasFeature(clap_plugin_descriptor_t const* desc, char const* feature) {
    if (!desc || !desc->features)
        return false;
    // The feature list ends with a null pointer.
    for (char const* const* f = desc->features; *f; ++f)
        if (std::strcmp(*f, feature) == 0)
            return true;
    return false;
}

}  // namespace

clap_event_transport_t transportFor(SongPos const& pos) {
    clap_event_transport_t t{};
    t.header.size = sizeof t;
    t.header.type = CLAP_EVENT_TRANSPORT;
    t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE |
              (pos.playing ? static_cast<std::uint32_t>(CLAP_TRANSPORT_IS_PLAYING) : 0u);
    // A zero or negative time signature is raised to 1, so the divisions by den and perBar below
    // cannot be by zero.
    std::int32_t const num = std::max(pos.tsNum, 1), den = std::max(pos.tsDen, 1);
    // Bar length in quarter-note beats: 6/8 gives 6 * 4 / 8 = 3.
    double const perBar = static_cast<double>(num) * 4.0 / static_cast<double>(den);
    t.song_pos_beats = std::llround(pos.beats * static_cast<double>(CLAP_BEATTIME_FACTOR));
    t.tempo = pos.tempo;
    double barStart = 0.0;
    std::int64_t bar = 0;
    // A known bar start is the anchor, which keeps the bar number right after earlier signature
    // changes. If the position has run past that bar, whole bars are added: start 8, bar 2, beat
    // 17 in 4/4 gives k = 2, so bar 4 starting at 16. The 1e-9 lets a position a rounding error
    // short of a bar line count as on it.
    if (pos.barStart >= 0.0 && pos.bar >= 0) {
        barStart = pos.barStart;
        bar = pos.bar;
        if (pos.beats >= barStart + perBar - 1e-9) {
            auto const k = static_cast<std::int64_t>(std::floor((pos.beats - barStart) / perBar + 1e-9));
            bar += k;
            barStart += static_cast<double>(k) * perBar;
        }
    } else {
        // Without an anchor, bars are counted from beat 0 as if the present signature had always
        // held: beat 9 in 4/4 is bar 2, starting at 8. Floor keeps positions before 0 in order, so
        // beat -1 lies in bar -1, starting at -4.
        auto const k = static_cast<std::int64_t>(std::floor(pos.beats / perBar + 1e-9));
        bar = k;
        barStart = static_cast<double>(k) * perBar;
    }
    t.bar_start = std::llround(barStart * static_cast<double>(CLAP_BEATTIME_FACTOR));
    t.bar_number = static_cast<std::int32_t>(bar);
    t.tsig_num = static_cast<std::uint16_t>(num);
    t.tsig_denom = static_cast<std::uint16_t>(den);
    return t;
}

// Without a usable scratch, the main and side-chain inputs and the main output are passed as one
// port each. Their channel counts must then not exceed 2, because each local list holds two
// pointers.
bool processPlugin(clap_plugin_t const* instance, float* inL, float* inR, float* outL, float* outR,
                   std::uint32_t frames, clap_input_events_t const* events, clap_event_transport_t const& transport,
                   std::int64_t steadyTime, bool instrument, float* sideL, float* sideR, std::uint32_t sideChannels,
                   std::uint32_t mainChannels, std::uint32_t outChannels, PortScratch* scratch) {
    float* mainIn[2] = {inL, inR};
    float* sideIn[2] = {sideL, sideR};
    float* mainOut[2] = {outL, outR};
    clap_audio_buffer_t localIn[2]{};
    clap_audio_buffer_t localOut[1]{};
    // A scratch whose silence is shorter than the block is ignored, as its ports would read past
    // the end.
    bool const layout = scratch && scratch->silent.size() >= frames;
    clap_audio_buffer_t* in = layout ? scratch->inputs.data() : localIn;
    clap_audio_buffer_t* out = layout ? scratch->outputs.data() : localOut;
    bool const side = sideL != nullptr;

    std::uint32_t inCount = 0, outCount = 1;
    if (layout) {
        // Exactly the ports the plug-in declared, each with its own channel
        // count: what the program feeds on the first channels of the main and
        // side-chain inputs, silence on the rest; the main output's first two
        // channels into the caller's buffers, everything else into the discard.
        PortScratch& s = *scratch;
        float* const silent = s.silent.data();
        // The plug-in receives this buffer through a writable pointer, so the zeros are written
        // again for each block.
        std::fill_n(silent, frames, 0.0f);
        auto feed = [&](std::vector<float*>& channels, std::uint32_t port, float* left, float* right,
                        std::uint32_t given) {
            // The pointer list outlives the block, so old pointers are cleared first. A mono feed
            // into a stereo port then leaves the second channel silent. The list must have room
            // for every channel given.
            std::fill(channels.begin(), channels.end(), silent);
            if (given >= 1 && left)
                channels[0] = left;
            if (given >= 2 && right)
                channels[1] = right;
            in[port] = {channels.data(), nullptr, s.inputChannels[port], 0, 0};
        };
        // All input ports start silent and the fed ones are replaced below. An instrument's
        // inputs, and ports from the third on, stay silent.
        for (std::uint32_t p = 0; p < s.inputPorts; ++p)
            in[p] = {s.silentChannels.data(), nullptr, s.inputChannels[p], 0, 0};
        if (!instrument && s.inputPorts >= 1)
            feed(s.firstInput, 0, inL, inR, mainChannels);
        if (!instrument && side && s.inputPorts >= 2)
            feed(s.secondInput, 1, sideL, sideR, sideChannels);
        inCount = s.inputPorts;
        for (std::uint32_t p = 0; p < s.outputPorts; ++p)
            out[p] = {s.discardChannels.data(), nullptr, s.outputChannels[p], 0, 0};
        if (s.outputPorts >= 1) {
            std::fill(s.firstOutput.begin(), s.firstOutput.end(), s.discard.data());
            // Both entries are set even if the port declares one channel, so the list must hold at
            // least two.
            s.firstOutput[0] = outL;
            s.firstOutput[1] = outR;
            out[0] = {s.firstOutput.data(), nullptr, s.outputChannels[0], 0, 0};
        }
        outCount = s.outputPorts;
    } else {
        in[0] = {mainIn, nullptr, mainChannels, 0, 0};
        in[1] = {sideIn, nullptr, sideChannels, 0, 0};
        out[0] = {mainOut, nullptr, outChannels, 0, 0};
        inCount = instrument ? 0 : side ? 2 : 1;
    }

    clap_process_t proc{};
    proc.steady_time = steadyTime;
    proc.frames_count = frames;
    proc.transport = &transport;
    proc.audio_inputs = inCount ? in : nullptr;
    proc.audio_outputs = outCount ? out : nullptr;
    proc.audio_inputs_count = inCount;
    proc.audio_outputs_count = outCount;
    proc.in_events = events;
    proc.out_events = discardingOutput();
    // Only an outright error is a failure; the other statuses, such as sleep or tail, return true.
    return instance->process(instance, &proc) != CLAP_PROCESS_ERROR;
}

// Looks at the first note input port only. A port that takes both CLAP notes and MIDI gives false,
// so its events are left as CLAP notes.
bool wantsMidi(clap_plugin_t const* instance) {
    auto const* notes = pluginExtension<clap_plugin_note_ports_t>(instance, CLAP_EXT_NOTE_PORTS);
    if (!notes || !notes->count || !notes->get || notes->count(instance, true) < 1)
        return false;
    clap_note_port_info_t info{};
    if (!notes->get(instance, 0, true, &info))
        return false;
    std::uint32_t const d = info.supported_dialects;
    return !(d & CLAP_NOTE_DIALECT_CLAP) && (d & (CLAP_NOTE_DIALECT_MIDI | CLAP_NOTE_DIALECT_MIDI_MPE));
}

// A plug-in without note inputs is never an instrument. After that the descriptor decides, with
// the instrument feature winning over the effect feature, and if it names neither, having no audio
// input makes it one.
bool isInstrument(clap_plugin_t const* instance, clap_plugin_descriptor_t const* desc) {
    auto const* notes = pluginExtension<clap_plugin_note_ports_t>(instance, CLAP_EXT_NOTE_PORTS);
    if (!notes || !notes->count || notes->count(instance, true) == 0)
        return false;
    if (hasFeature(desc, CLAP_PLUGIN_FEATURE_INSTRUMENT))
        return true;
    if (hasFeature(desc, CLAP_PLUGIN_FEATURE_AUDIO_EFFECT))
        return false;
    auto const* ports = pluginExtension<clap_plugin_audio_ports_t>(instance, CLAP_EXT_AUDIO_PORTS);
    return !ports || !ports->count || ports->count(instance, true) == 0;
}

// Rewrites note events in place; other events stay as they are. Each slot must hold at least a
// clap_event_note_t, and the time is kept, so the order of events does not change. The bytes are
// copied in and out because a slot need not be aligned for the event types.
void notesToMidi(unsigned char* slots, std::size_t count, std::size_t stride) {
    for (std::size_t i = 0; i < count; ++i) {
        unsigned char* slot = slots + i * stride;
        clap_event_header_t h;
        std::memcpy(&h, slot, sizeof h);
        if (h.space_id != CLAP_CORE_EVENT_SPACE_ID || (h.type != CLAP_EVENT_NOTE_ON && h.type != CLAP_EVENT_NOTE_OFF))
            continue;
        clap_event_note_t note;
        std::memcpy(&note, slot, sizeof note);
        clap_event_midi_t midi{};
        midi.header = {sizeof midi, h.time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
        midi.port_index = 0;
        // A negative key is CLAP's wildcard for every key, which a MIDI note message cannot
        // express, so it becomes controller 123, All Notes Off.
        if (note.key < 0) {
            midi.data[0] = 0xB0;
            midi.data[1] = 0x7B;
            midi.data[2] = 0x00;
        } else if (h.type == CLAP_EVENT_NOTE_ON) {
            midi.data[0] = 0x90;
            midi.data[1] = static_cast<std::uint8_t>(std::min<int>(note.key, 127));
            // Velocity 0 in a MIDI note-on means note-off, so the lowest value is 1: 0.001 rounds
            // to 0 and is raised to 1, while 0.5 gives 64.
            midi.data[2] = static_cast<std::uint8_t>(std::clamp<long>(std::lround(note.velocity * 127.0), 1, 127));
        } else {
            midi.data[0] = 0x80;
            midi.data[1] = static_cast<std::uint8_t>(std::min<int>(note.key, 127));
            midi.data[2] = 0x00;
        }
        std::memcpy(slot, &midi, sizeof midi);
    }
}

}  // namespace orvl
