#pragma once
// A standard MIDI file taken apart: per track chunk its notes (note-on and
// note-off pairs and the maker's own note events), channel messages, texts
// and the maker's extension payloads; tempos and signatures of the whole file.
// Runs on a loader thread and touches nothing shared.

#include <cstdint>
#include <string>
#include <vector>

namespace orvl {

struct SmfNote {
    std::uint32_t tick = 0;
    std::uint32_t length = 0;  // file ticks
    std::uint8_t note = 0;
    std::uint8_t velocity = 0;
    std::uint8_t ratchet = 1;
    std::uint8_t probability = 100;
    float tune = -1000.0f;  // semitones; -1000 = none
};

// Aftertouch, controllers, program changes, channel pressure and pitch bend.
struct SmfChannelEvent {
    std::uint32_t tick = 0;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;  // 0 for one-byte messages
};

// A maker payload from its kind byte on, at the tick of its event.
struct SmfPayloadAt {
    std::uint32_t tick = 0;
    std::vector<std::uint8_t> payload;
};

struct SmfTrack {
    std::string name;                                // the last track-name text, up to a zero byte
    std::vector<std::string> texts;                  // every text event whole
    std::vector<std::vector<std::uint8_t>> payloads;  // maker payloads that are neither notes nor automation
    std::vector<SmfNote> notes;
    std::uint32_t endTick = 0;
    std::vector<SmfChannelEvent> channelEvents;
    std::vector<SmfPayloadAt> automation;  // the maker's automation events
    std::int32_t port = 0;                 // 0, or 1 to 3 from an "MSpt" event
};

struct SmfTempo {
    std::uint32_t tick = 0;
    double bpm = 120.0;
};

struct SmfSignature {
    std::uint32_t tick = 0;
    std::int32_t numerator = 4;
    std::int32_t denominator = 4;
};

struct SmfFile {
    std::uint16_t division = 96;  // ticks per quarter note
    std::vector<SmfTrack> tracks;  // one per "MTrk" chunk, in file order
    std::vector<SmfTempo> tempos;  // of all chunks, in file order
    std::vector<SmfSignature> signatures;
};

// Ticks in the file stop here.
inline constexpr std::uint32_t kSmfMaxTick = 2147483647u;

// Never fails: damaged data ends its chunk early, a file without a whole
// chunk head gives no tracks.
SmfFile parseSmf(std::vector<std::uint8_t> const& bytes);

}  // namespace orvl
