#pragma once
// The fixed tables pad perform works from: the scales a layout follows, the
// chords built from scale degrees, the chromatic chord types and the quality
// spellings that name a set of notes. The settings hold indices into the
// first three, so the row order never changes; searches take the first match.

#include <utility>
#include <vector>

namespace orvl {

struct PPScale {
    char const* name;
    std::vector<int> intervals;  // semitones above the root, ascending, from 0, below 12
};

struct PPScaleChord {
    char const* name;  // the degree pattern
    // degree: positions further along the scale's note list; shift: semitones
    // added to that note. The pad's own note is always in the chord.
    std::vector<std::pair<int, int>> steps;
};

struct PPChord {
    char const* name;       // shown and stored
    char const* shortName;  // written after a root name; empty for a major triad
    std::vector<int> intervals;  // above the root (not listed); may exceed 11
};

struct PPQualityDef {
    char const* suffix;
    std::vector<int> pitchClasses;  // relative to the root, ascending, from 0, below 12
};

// Each built once on first use and kept until the process ends.
std::vector<PPScale> const& ppScales();
std::vector<PPScaleChord> const& ppScaleChords();
std::vector<PPChord> const& ppChords();
std::vector<PPQualityDef> const& ppStockQualities();

}  // namespace orvl
