#pragma once
// Chord shapes: the notes of a chord relative to its root as a 16-bit mask
// (bit k: k semitones above the root; bit 0, the root, always counts). The
// custom chord of the Chromatic Chords layout is one. Pure; any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace orvl {

// The mask of a chord-type row: the root and every interval below 16.
std::uint16_t ppChordMask(int chordIndex);

// The first chord-type row whose mask is mask | 1, else -1.
int ppShapeIndex(unsigned short mask);

// The chord's notes from the root, raised `inversion` times (clamped to the
// notes there are); they may leave the MIDI range.
std::vector<int> ppShapeNotes(int root, unsigned short mask, int inversion);

// The suffix shown after the root's name ("maj7", "5", "?" for a shape without a name).
std::string ppShapeSuffix(unsigned short mask);

// Notes folded into 0 to 127 by whole octaves.
int ppFoldNote(int note);

}  // namespace orvl
