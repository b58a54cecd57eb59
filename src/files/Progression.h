#pragma once
// Chord progressions that pad perform lays over the pads: the records, and
// the ten built-in ones every unit carries.

#include <string>
#include <vector>

namespace orvl {

struct PPProgChord {
    std::string name;
    int role = 1;  // 0 Root, 1 Normal, 2 AboveRoot, 3 BelowRoot
    std::vector<int> notes;  // absolute MIDI notes, as played

    bool operator==(PPProgChord const&) const = default;
};

struct PPProgression {
    std::string name;  // unique within the App's list
    int rootNote = 0;  // pitch class of the key, 0 = C
    std::string scale;
    int recordingOctave = 2;
    std::vector<PPProgChord> chords;
    bool fromCard = false;
    std::string path;  // the card file it came from; empty otherwise

    bool operator==(PPProgression const&) const = default;
};

// Fresh copies of the built-ins, in their fixed order.
std::vector<PPProgression> ppBuiltinProgressions();

}  // namespace orvl
