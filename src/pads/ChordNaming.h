#pragma once
// Names of chords. ppChordName reads any set of notes as a player would
// (finding the root, a slash for an inversion: "C/E"); ppQuality answers the
// quality suffix of notes whose first one is the root ("m7", "ø7"). Pure;
// any thread.

#include <string>
#include <vector>

namespace orvl {

// The chord name of unordered notes; `root` (when given) gets the pitch class the name uses.
std::string ppChordName(std::vector<int> const& notes, int* root);

// The quality suffix of the chord whose root is notes[0]; empty for a major triad.
std::string ppQuality(std::vector<int> const& notes);

// The pitch class of a note, 0 to 11 for negative notes too.
inline int ppPitchClass(int note) { return ((note % 12) + 12) % 12; }

}  // namespace orvl
