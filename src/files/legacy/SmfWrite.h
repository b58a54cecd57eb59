#pragma once
// The small MIDI-file writing layer both sequence writers build on: meta
// events, the maker's extension events, track chunks from timed events and
// the file around them, and the MIDI note a sequence note is written as.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/Project.h"

namespace orvl {

using SmfBytes = std::vector<std::uint8_t>;

// One event of a track being written, without its delta time.
struct SmfOutEvent {
    std::uint32_t tick = 0;  // absolute, in the file's ticks
    SmfBytes bytes;
    std::int32_t order = 0;  // smaller first among events of one tick
};

SmfBytes smfMeta(std::uint8_t type, SmfBytes const& data);
// Type 3 a track name, 1 a text event, 4 an instrument name.
SmfBytes smfTextMeta(std::uint8_t type, char const* text, std::size_t length);
// Meta 0x51 of the tempo held to 20 to 999 beats per minute.
SmfBytes smfTempo(double bpm);
// Meta 0x7F with the maker's mark, the kind byte and the payload.
SmfBytes smfMakerMeta(std::uint8_t kind, SmfBytes const& payload);
// One "MTrk" chunk: the events by tick and then order, the end of track at
// the end tick or after the last event.
SmfBytes smfTrackChunk(std::vector<SmfOutEvent> events, std::uint32_t endTick);
// A format 1 file of the chunks.
SmfBytes smfFile(std::vector<SmfBytes> const& chunks, std::uint16_t division);

// The MIDI note a note event of the track is written as.
std::uint8_t outNote(Project const& project, Track const& track, NoteEvent const& note);

// Appends the value's 7-bit groups, least significant first.
void appendGroups7(SmfBytes& out, std::uint64_t value, int groups);
// The power of two a time signature's denominator is written as (0 to 6).
std::uint8_t smfDenominatorPower(unsigned denominator);

}  // namespace orvl
