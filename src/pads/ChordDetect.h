#pragma once
// Reading the chords out of a played track: notes close together in time
// (or on one grid step) form one chord, each named as a player would. Pure;
// any thread.

#include <cstdint>
#include <vector>

#include "pads/Progression.h"

namespace orvl {

struct PPNoteAt {
    std::uint32_t tick = 0;  // 960 ticks per quarter note
    std::int32_t note = 0;   // MIDI note number
};

// At most 32 chords: the first Root, the others Normal, each note once in the
// order played. With grid 0 a chord takes the notes less than an eighth note
// after its first; with a grid the ticks are rounded to it and a chord takes
// the notes of one step.
std::vector<PPProgChord> ppDetectChords(std::vector<PPNoteAt> notes, unsigned grid);

}  // namespace orvl
