#pragma once
// The notes of a Standard MIDI File as the maker's .sxq sequence files hold
// them: note on and off pairs and the maker's own note events.

#include <cstdint>
#include <string>
#include <vector>

#include "model/Sequence.h"

namespace orvl {

// Apart from the sequence files' own SmfNote and SmfTrack, which carry more.
namespace xpjsmf {

struct SmfNote {
    std::uint32_t start = 0;
    std::uint8_t channel = 0;
    std::uint8_t note = 0;
    std::uint8_t velocity = 0;
    std::uint32_t length = 0;
};

struct SmfTrack {
    std::string name;
    std::vector<SmfNote> notes;
};

}  // namespace xpjsmf

struct SmfContent {
    std::uint16_t division = kTicksPerQuarter;
    double tempo = 0.0;
    std::vector<xpjsmf::SmfTrack> tracks;
};

// False leaves `content` as it was: unreadable, outside 14 bytes to 64 MiB,
// or not "MThd".
bool readSmfNotes(std::string const& path, SmfContent& content);
// The same over bytes in memory.
bool readSmfBytes(std::string const& bytes, SmfContent& content);

}  // namespace orvl
