/*
 * Compares the scale, chord and quality tables with full copies, row by row and in order. Order
 * matters because settings choose scales and chords by row number, and the name lists shown beside
 * them are read with the same index. Inserting or moving a row would therefore change what an
 * existing number selects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "pads/PadPerformNames.h"
#include "pads/PadPerformTables.h"

namespace orvl {
namespace {

using Ints = std::vector<int>;

// The accessors return references to one lasting table, so callers can hold a reference or compare
// iterators from separate calls.
TEST(PadPerformTables, EachTableIsOneObject) {
    EXPECT_EQ(&ppScales(), &ppScales());
    EXPECT_EQ(&ppScaleChords(), &ppScaleChords());
    EXPECT_EQ(&ppChords(), &ppChords());
    EXPECT_EQ(&ppStockQualities(), &ppStockQualities());
}

TEST(PadPerformTables, ScalesRowForRow) {
    // Intervals are semitones above the root within one octave, starting with the root's own 0.
    // Row 1 is the Major scale that the pad map tests select by number.
    std::vector<std::pair<std::string, Ints>> const want{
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
    auto const& t = ppScales();
    ASSERT_EQ(t.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(t[i].name, want[i].first) << i;
        EXPECT_EQ(t[i].intervals, want[i].second) << i;
        // The name list is separate from the table, so a row added to one without the other would
        // shift every later label.
        EXPECT_EQ(std::string(ppScaleNames()[i]), want[i].first) << i;
    }
}

TEST(PadPerformTables, AeolianAndNaturalMinorAreSeparateRows) {
    auto const& t = ppScales();
    // Gives the row number of a name. A name that is not found gives the table size, which no
    // expected row equals.
    auto byName = [&](std::string const& n) {
        return std::find_if(t.begin(), t.end(), [&](PPScale const& s) { return s.name == n; }) - t.begin();
    };
    EXPECT_EQ(byName("Natural Minor"), 2);
    EXPECT_EQ(byName("Aeolian"), 10);
    Ints const minor{0, 2, 3, 5, 7, 8, 10};
    auto const byIntervals =
        std::find_if(t.begin(), t.end(), [&](PPScale const& s) { return s.intervals == minor; }) - t.begin();
    // Both rows hold the same intervals, so a search by intervals stops at the earlier one, row 2,
    // and can't tell Aeolian apart. Only the name or the row number can.
    EXPECT_EQ(byIntervals, 2);
}

TEST(PadPerformTables, ScaleChordsRowForRow) {
    using Steps = std::vector<std::pair<int, int>>;
    // Each pair is a number of scale steps above the root and a shift in semitones. In C major,
    // {6, -1} reaches B and lowers it to B flat. The root itself is not listed.
    std::vector<std::pair<std::string, Steps>> const want{
        {"1-3-5", {{2, 0}, {4, 0}}},
        {"1-4-5", {{3, 0}, {4, 0}}},
        {"1-2-5", {{1, 0}, {4, 0}}},
        {"1-3-5-7", {{2, 0}, {4, 0}, {6, 0}}},
        {"1-3-5-7b", {{2, 0}, {4, 0}, {6, -1}}},
    };
    auto const& t = ppScaleChords();
    ASSERT_EQ(t.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(t[i].name, want[i].first) << i;
        EXPECT_EQ(t[i].steps, want[i].second) << i;
        EXPECT_EQ(std::string(ppScaleChordNames()[i]), want[i].first) << i;
    }
}

TEST(PadPerformTables, ChordTypesRowForRow) {
    struct Row {
        std::string name, shortName;
        Ints intervals;
    };
    // Intervals leave out the root and may pass the octave: 14 is a ninth, so Major9 on 36 gives
    // 36, 40, 43 and 50. The ninth chords here contain no seventh.
    std::vector<Row> const want{
        {"Major", "", {4, 7}},          {"Minor", "m", {3, 7}},         {"Sus2", "sus2", {2, 7}},
        {"Sus4", "sus4", {5, 7}},       {"Major7", "maj7", {4, 7, 11}}, {"Minor7", "m7", {3, 7, 10}},
        {"Major9", "maj9", {4, 7, 14}}, {"Minor9", "m9", {3, 7, 14}},   {"Augmented", "aug", {4, 8}},
        {"Diminished", "dim", {3, 6}},
    };
    auto const& t = ppChords();
    ASSERT_EQ(t.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(t[i].name, want[i].name) << i;
        EXPECT_EQ(t[i].shortName, want[i].shortName) << i;
        EXPECT_EQ(t[i].intervals, want[i].intervals) << i;
        EXPECT_EQ(std::string(ppChordNames()[i]), want[i].name) << i;
    }
}

TEST(PadPerformTables, QualitiesRowForRow) {
    // These rows include the root as 0 and fold everything into one octave, so a ninth is 2 here
    // rather than 14. Order also settles ties in naming: C and G alone lack one note of the major,
    // min, sus4 and sus2 rows alike, and row 0 wins, giving plain "C".
    std::vector<std::pair<std::string, Ints>> const want{
        {"", {0, 4, 7}},           {"min", {0, 3, 7}},          {"7", {0, 4, 7, 10}},
        {"min7", {0, 3, 7, 10}},   {"6", {0, 4, 7, 9}},         {"min6", {0, 3, 7, 9}},
        {"maj7", {0, 4, 7, 11}},   {"min(maj7)", {0, 3, 7, 11}}, {"aug", {0, 4, 8}},
        {"aug7", {0, 4, 8, 10}},   {"(b5)", {0, 4, 6}},         {"min7b5", {0, 3, 6, 10}},
        {"maj7b5", {0, 4, 6, 11}}, {"dim", {0, 3, 6}},          {"dim7", {0, 3, 6, 9}},
        {"sus4", {0, 5, 7}},       {"7sus4", {0, 5, 7, 10}},    {"sus2", {0, 2, 7}},
        {"9", {0, 2, 4, 7, 10}},   {"min9", {0, 2, 3, 7, 10}},  {"(add9)", {0, 2, 4, 7}},
        {"min(add9)", {0, 2, 3, 7}}, {"6/9", {0, 2, 4, 7, 9}},  {"min6/9", {0, 2, 3, 7, 9}},
        {"maj9", {0, 2, 4, 7, 11}}, {"7(b9)", {0, 1, 4, 7, 10}},
    };
    auto const& t = ppStockQualities();
    ASSERT_EQ(t.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(t[i].suffix, want[i].first) << i;
        EXPECT_EQ(t[i].pitchClasses, want[i].second) << i;
        // Two rows with equal classes would match the same notes equally well, and the later
        // suffix could never be chosen.
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(t[i].pitchClasses, t[j].pitchClasses) << i << " " << j;
    }
}

}  // namespace
}  // namespace orvl
