#pragma once
// A chord progression that the Progressions layout lays over the pads.
// Plain values; the files code reads and writes them, the pad map plays them.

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

}  // namespace orvl
