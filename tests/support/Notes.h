#pragma once
// A note in one line, for tests that build tracks by hand.

#include <cstdint>

#include "model/Sequence.h"

namespace orvl::test {

// At tick t, pad (or MIDI note) n, d ticks long (a sixteenth unless given),
// velocity v; every other field at its default.
inline NoteEvent noteAt(std::uint32_t t, int n, std::uint32_t d = 240, std::uint8_t v = NoteEvent::kV.def) {
    NoteEvent e;
    e.t = t;
    e.n = static_cast<std::uint16_t>(n);
    e.d = d;
    e.v = v;
    return e;
}

}  // namespace orvl::test
