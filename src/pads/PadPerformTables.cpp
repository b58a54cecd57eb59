/*
 * Holds the fixed music tables behind the pad-perform layouts and chord labels. Each is a function
 * static, built on the first call and returned by reference, so pointers into it stay valid.
 * Scales, scale chords and chords are picked by row index, so a row put in the middle shifts the
 * meaning of the indices after it.
 */
#include "pads/PadPerformTables.h"

namespace orvl {

// Intervals rise from 0, which scaleLayout takes as the root. Chromatic has to stay first, because
// that layout reads it with front().
std::vector<PPScale> const& ppScales() {
    static std::vector<PPScale> const table{
        {"Chromatic", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"Major", {0, 2, 4, 5, 7, 9, 11}},
        {"Natural Minor", {0, 2, 3, 5, 7, 8, 10}},
        {"Harmonic Minor", {0, 2, 3, 5, 7, 8, 11}},
        {"Pentatonic Major", {0, 2, 4, 7, 9}},
        {"Pentatonic Minor", {0, 3, 5, 7, 10}},
        {"Dorian", {0, 2, 3, 5, 7, 9, 10}},
        {"Phrygian", {0, 1, 3, 5, 7, 8, 10}},
        {"Lydian", {0, 2, 4, 6, 7, 9, 11}},
        {"Mixolydian", {0, 2, 4, 5, 7, 9, 10}},
        {"Aeolian", {0, 2, 3, 5, 7, 8, 10}},
        {"Locrian", {0, 1, 3, 5, 6, 8, 10}},
        {"Blues", {0, 3, 5, 6, 7, 10}},
        {"Flamenco", {0, 1, 4, 5, 7, 8, 11}},
        {"Gypsy", {0, 2, 3, 6, 7, 8, 10}},
        {"Hungarian Gypsy", {0, 2, 3, 6, 7, 8, 11}},
        {"Persian", {0, 1, 4, 5, 6, 8, 11}},
        {"Major Bebop", {0, 2, 4, 5, 7, 8, 9, 11}},
        {"Whole Tone", {0, 2, 4, 6, 8, 10}},
    };
    return table;
}

// Pairs of scale steps and a semitone shift: the fifth is step 4, and 7b is step 6 lowered by one.
std::vector<PPScaleChord> const& ppScaleChords() {
    static std::vector<PPScaleChord> const table{
        {"1-3-5", {{2, 0}, {4, 0}}},
        {"1-4-5", {{3, 0}, {4, 0}}},
        {"1-2-5", {{1, 0}, {4, 0}}},
        {"1-3-5-7", {{2, 0}, {4, 0}, {6, 0}}},
        {"1-3-5-7b", {{2, 0}, {4, 0}, {6, -1}}},
    };
    return table;
}

// Intervals leave out the root, which scaleLayout puts in front. Ten rows fill indices 0 to 9; 10
// already means the custom chord.
std::vector<PPChord> const& ppChords() {
    // The ninths hold 14 and no seventh.
    static std::vector<PPChord> const table{
        {"Major", "", {4, 7}},          {"Minor", "m", {3, 7}},           {"Sus2", "sus2", {2, 7}},
        {"Sus4", "sus4", {5, 7}},       {"Major7", "maj7", {4, 7, 11}},   {"Minor7", "m7", {3, 7, 10}},
        {"Major9", "maj9", {4, 7, 14}}, {"Minor9", "m9", {3, 7, 14}},     {"Augmented", "aug", {4, 8}},
        {"Diminished", "dim", {3, 6}},
    };
    return table;
}

// Unlike ppChords, these sets include the root and keep a ninth within the octave, as 2.
std::vector<PPQualityDef> const& ppStockQualities() {
    static std::vector<PPQualityDef> const table{
        {"", {0, 4, 7}},
        {"min", {0, 3, 7}},
        {"7", {0, 4, 7, 10}},
        {"min7", {0, 3, 7, 10}},
        {"6", {0, 4, 7, 9}},
        {"min6", {0, 3, 7, 9}},
        {"maj7", {0, 4, 7, 11}},
        {"min(maj7)", {0, 3, 7, 11}},
        {"aug", {0, 4, 8}},
        {"aug7", {0, 4, 8, 10}},
        {"(b5)", {0, 4, 6}},
        {"min7b5", {0, 3, 6, 10}},
        {"maj7b5", {0, 4, 6, 11}},
        {"dim", {0, 3, 6}},
        {"dim7", {0, 3, 6, 9}},
        {"sus4", {0, 5, 7}},
        {"7sus4", {0, 5, 7, 10}},
        {"sus2", {0, 2, 7}},
        {"9", {0, 2, 4, 7, 10}},
        {"min9", {0, 2, 3, 7, 10}},
        {"(add9)", {0, 2, 4, 7}},
        {"min(add9)", {0, 2, 3, 7}},
        {"6/9", {0, 2, 4, 7, 9}},
        {"min6/9", {0, 2, 3, 7, 9}},
        {"maj9", {0, 2, 4, 7, 11}},
        {"7(b9)", {0, 1, 4, 7, 10}},
    };
    return table;
}

}  // namespace orvl
