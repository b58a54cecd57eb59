#pragma once
// A sequence as a .sxq file of the maker's current machines: a format 1 MIDI
// file at 960 ticks per quarter note whose notes, automation and settings
// travel in the maker's extension events.

#include <cstdint>
#include <vector>

#include "model/Project.h"

namespace orvl {

// The whole file; it cannot fail, the caller writes the bytes.
std::vector<std::uint8_t> writeSxq(Project const& project, Sequence const& sequence);

}  // namespace orvl
