#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pads/ChordNaming.h"
#include "pads/ChordShape.h"

namespace orvl {
namespace {

using Ints = std::vector<int>;

TEST(ChordNaming, NamesASetOfNotes) {
    struct Case {
        Ints notes;
        std::string name;
        int root;
    };
    for (Case const& c : {
             Case{{}, "", 0},
             Case{{60}, "C", 0},
             Case{{60, 72}, "C", 0},
             Case{{60, 64, 67}, "C", 0},
             Case{{64, 67, 72}, "C/E", 0},
             Case{{52, 60, 64, 67}, "C/E", 0},
             Case{{57, 60, 64, 67}, "Amin7", 9},
             Case{{60, 64, 67, 69}, "C6", 0},
             Case{{60, 67}, "C", 0},                 // first row of the fewest missing classes
             Case{{60, 62, 64}, "C(add9)", 0},       // "(add9)" lacks one, "9" two
             Case{{60, 64, 70}, "C7", 0},
             Case{{60, 61, 62}, "C", 0},             // no row holds a cluster
             Case{{-12, -8, -5}, "C", 0},            // negative notes land on their class
             Case{{67, 60, 64}, "C", 0},             // the lowest value is the bass, not the first
         }) {
        int root = -1;
        EXPECT_EQ(ppChordName(c.notes, &root), c.name) << ::testing::PrintToString(c.notes);
        EXPECT_EQ(root, c.root) << ::testing::PrintToString(c.notes);
        EXPECT_EQ(ppChordName(c.notes, nullptr), c.name);
    }
}

TEST(ChordNaming, QualityByIntervalRules) {
    struct Case {
        Ints notes;
        std::string quality;
    };
    for (Case const& c : {
             Case{{60}, ""},
             Case{{60, 63, 66}, "dim"},
             Case{{60, 63, 66, 70}, "\xC3\xB8" "7"},
             Case{{60, 63, 66, 67}, "dim"},  // a fifth too stays diminished
             Case{{60, 64, 68}, "aug"},
             Case{{60, 63, 67, 71}, "mM7"},
             Case{{60, 63, 67, 70}, "m7"},
             Case{{60, 63, 67, 70, 74}, "m9"},
             Case{{60, 63, 67, 62}, "madd9"},
             Case{{60, 64, 67, 71}, "maj7"},
             Case{{60, 64, 67, 71, 74}, "maj9"},
             Case{{60, 64, 67, 70}, "7"},
             Case{{60, 64, 67, 70, 62}, "9"},
             Case{{60, 64, 67, 62}, "add9"},
             Case{{60, 62, 64}, ""},  // the ninth needs four notes
             Case{{60, 62, 67}, "sus2"},
             Case{{60, 65, 67}, "sus4"},
             Case{{60, 63, 64, 67}, "m"},  // both thirds: minor
             Case{{48, 64, 79}, ""},       // octaves reduce to classes
             Case{{60, 61}, ""},
         })
        EXPECT_EQ(ppQuality(c.notes), c.quality) << ::testing::PrintToString(c.notes);
}

TEST(ChordShape, SuffixAndIndex) {
    struct Case {
        unsigned short mask;
        std::string suffix;
        int index;
    };
    for (Case const& c : {
             Case{0x81, "5", -1},
             Case{0x83, "?", -1},
             Case{0x891, "maj7", 4},
             Case{0x890, "maj7", 4},  // the root bit is always added
             Case{0x291, "", -1},     // a major triad with a sixth is named major
             Case{0x1, "", -1},
             Case{0x0, "", -1},
             Case{0x91, "", 0},
             Case{0x4091, "maj9", 6},  // bit 14 stays in the mask
             Case{0x4089, "m9", 7},
             Case{0x49, "dim", 9},
         }) {
        EXPECT_EQ(ppShapeSuffix(c.mask), c.suffix) << std::hex << c.mask;
        EXPECT_EQ(ppShapeIndex(c.mask), c.index) << std::hex << c.mask;
    }
}

TEST(ChordShape, NotesAndInversions) {
    struct Case {
        int root;
        unsigned short mask;
        int inversion;
        Ints notes;
    };
    for (Case const& c : {
             Case{60, 0x91, 0, {60, 64, 67}},
             Case{60, 0x91, 1, {64, 67, 72}},
             Case{60, 0x91, 2, {67, 72, 76}},
             Case{60, 0x91, 5, {67, 72, 76}},  // clamped to two steps
             Case{60, 0x91, -1, {60, 64, 67}},
             Case{60, 0x0, 3, {60}},
             Case{112, 0x8001, 1, {124, 127}},  // sorted after each raise
         }) {
        EXPECT_EQ(ppShapeNotes(c.root, c.mask, c.inversion), c.notes) << c.root << " " << std::hex << c.mask;
    }
}

}  // namespace
}  // namespace orvl
