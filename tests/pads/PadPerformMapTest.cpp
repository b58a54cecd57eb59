/*
 * Builds pad maps with ppBuild from settings and a list of progressions, then checks the notes,
 * names, qualities and colours of chosen pads. A map is a flat run of pads in which bank B starts
 * at entry 16, and a pad without notes is an unused one. Most tests start from C major at octave
 * 3, where several layouts begin on note 36, and then change the few settings they are about. The
 * progression tests also pass recorded chords, which are transposed and repeated across the map.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pads/PadPerformMap.h"
#include "pads/PadPerformTables.h"

namespace orvl {
namespace {

using Ints = std::vector<int>;

// The defaults put the first Chromatic pad on 3 * 12 = 36. Fields not set here keep the defaults
// of PadPerformSettings.
PadPerformSettings settings(PPType type, int root = 0, int octave = 3, PPBanks banks = PPBanks::Continuous) {
    PadPerformSettings s;
    s.type = type;
    s.scale = 1;  // Major
    s.root = root;
    s.octave = octave;
    s.banks = banks;
    return s;
}

// An empty pad is reported as -1, which no note can be, so gaps in a layout can be compared along
// with the notes.
Ints firstNotes(PPMap const& map, int from, int count) {
    Ints out;
    for (int k = from; k < from + count; ++k)
        out.push_back(map[static_cast<std::size_t>(k)].notes.empty() ? -1 : map[static_cast<std::size_t>(k)].notes[0]);
    return out;
}

int filled(PPMap const& map) {
    int n = 0;
    for (PPPad const& p : map)
        n += p.notes.empty() ? 0 : 1;
    return n;
}

TEST(PadPerformMap, ChromaticFromCOctaveThree) {
    PPMap const map = ppBuild(settings(PPType::Chromatic), {});
    EXPECT_EQ(map[0].notes, Ints{36});
    EXPECT_EQ(map[0].name, "C1");
    EXPECT_EQ(map[0].colour, kPPRed);
    EXPECT_EQ(map[1].colour, 0u);        // C# is not in C major
    EXPECT_EQ(map[2].colour, kPPYellow);
    EXPECT_EQ(map[15].notes, Ints{51});
    EXPECT_EQ(map[16].notes, Ints{52});  // bank B goes on
    // Labels count middle C, note 60, as C3: the octave is the note divided by 12, less 2, so 36
    // is C1 and 0 is C-2.
    EXPECT_EQ(ppNoteLabel(60), "C3");
    EXPECT_EQ(ppNoteLabel(0), "C-2");
}

TEST(PadPerformMap, BankStarts) {
    struct Case {
        PPType type;
        PPBanks banks;
        int bankB;  // first note of bank B
    };
    // Continuous goes on where bank A stops: its sixteen C major notes run from 36 to 62, so the
    // next is 64. The interval modes measure from the first note of bank A instead, a fifth giving
    // 36 + 7 = 43. RootNote takes the highest root in bank A, which is 60 for Notes but 48 for
    // Chromatic, whose bank A ends at 51.
    for (Case const& c : {
             Case{PPType::Notes, PPBanks::Continuous, 64},  // 16 scale notes on: E
             Case{PPType::Notes, PPBanks::RootNote, 60},    // the last root among bank A's pads
             Case{PPType::Notes, PPBanks::Fifth, 43},
             Case{PPType::Notes, PPBanks::Fourth, 41},
             Case{PPType::Notes, PPBanks::Third, 40},
             Case{PPType::Notes, PPBanks::Second, 38},
             Case{PPType::Chromatic, PPBanks::Fifth, 43},   // semitones: 7
             Case{PPType::Chromatic, PPBanks::Fourth, 41},
             Case{PPType::Chromatic, PPBanks::Third, 40},
             Case{PPType::Chromatic, PPBanks::Second, 38},
             Case{PPType::Chromatic, PPBanks::RootNote, 48},
         }) {
        PPMap const map = ppBuild(settings(c.type, 0, 3, c.banks), {});
        EXPECT_EQ(map[16].notes, Ints{c.bankB}) << static_cast<int>(c.type) << " " << static_cast<int>(c.banks);
    }
}

TEST(PadPerformMap, NotesFollowTheScaleWithRootsRed) {
    PPMap const map = ppBuild(settings(PPType::Notes), {});
    EXPECT_EQ(firstNotes(map, 0, 8), (Ints{36, 38, 40, 41, 43, 45, 47, 48}));
    // The scale has seven notes, so the root comes round again on pad 7.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(map[static_cast<std::size_t>(k)].colour, k == 0 || k == 7 ? kPPRed : kPPYellow) << k;
}

TEST(PadPerformMap, RootAboveGSitsBelowC) {
    struct Case {
        PPType type;
        int cFirst, aFirst;
    };
    // Root 9 is A. Layouts that begin on the root go to 36 + 9 - 12 = 33, while Guitar, Bass and
    // Piano keep their own first note and only drop the octave: 40 to 28, 47 to 35 and 36 to 24.
    for (Case const& c : {Case{PPType::Notes, 36, 33}, Case{PPType::Chromatic, 36, 33}, Case{PPType::Guitar, 40, 28},
                          Case{PPType::Bass, 47, 35}, Case{PPType::Piano, 36, 24}, Case{PPType::Tonnetz, 36, 33}}) {
        EXPECT_EQ(ppBuild(settings(c.type, 0), {})[0].notes, Ints{c.cFirst}) << static_cast<int>(c.type);
        EXPECT_EQ(ppBuild(settings(c.type, 9), {})[0].notes, Ints{c.aFirst}) << static_cast<int>(c.type);
    }
}

TEST(PadPerformMap, ScaleChords) {
    PadPerformSettings s = settings(PPType::Chords);
    s.scaleChord = 0;  // 1-3-5
    PPMap map = ppBuild(s, {});
    // Chord notes are counted in scale steps, not semitones: from D, two and four steps up are F
    // and A, which makes the chord minor.
    EXPECT_EQ(map[1].notes, (Ints{38, 41, 45}));
    EXPECT_EQ(map[1].name, "D");
    EXPECT_EQ(map[1].quality, "m");
    EXPECT_EQ(map[1].colour, kPPYellow);
    EXPECT_EQ(map[0].colour, kPPRed);
    // C major from 36 to 127 has 54 notes: near the top the chord loses notes.
    EXPECT_EQ(map[51].notes, (Ints{124, 127}));
    // Pad 53 is the last scale note, 127, and has nothing above it to add. Pad 54 would start at
    // 129, so it stays empty.
    EXPECT_EQ(map[53].notes, Ints{127});
    EXPECT_TRUE(map[54].notes.empty());
    s.scaleChord = 4;  // 1-3-5-7b lowers the seventh
    map = ppBuild(s, {});
    // The seventh step above C is 47, and the row's shift of -1 makes it 46.
    EXPECT_EQ(map[0].notes, (Ints{36, 40, 43, 46}));
    EXPECT_EQ(map[0].quality, "7");
    s.scaleChord = 99;  // clamped to the last row
    EXPECT_EQ(ppBuild(s, {})[0].notes, (Ints{36, 40, 43, 46}));
}

TEST(PadPerformMap, ChromaticChords) {
    struct Case {
        int chord;
        std::uint16_t mask;
        int inversion;
        int entry;
        Ints notes;
        std::string name, quality;
    };
    // Chords 0 to 9 are rows of the chord table; 10 is the custom chord, where bit n of the mask
    // adds the note n semitones above the root. Mask 0x891 has bits 0, 4, 7 and 11, giving 36, 40,
    // 43 and 47, and one inversion of 0x91 lifts 36 to 48. Entry 91 starts at 127, so its upper
    // notes 131 and 134 come down an octave to 119 and 122, and the root stays first.
    for (Case const& c : {
             Case{1, 0, 0, 0, {36, 39, 43}, "C", "m"},
             Case{6, 0, 0, 0, {36, 40, 43, 50}, "C", "add9"},  // no seventh: named by the intervals
             Case{7, 0, 0, 3, {39, 42, 46, 53}, "Eb", "madd9"},
             Case{0, 0, 0, 91, {127, 119, 122}, "G", ""},  // folded into range
             Case{10, 0x891, 0, 0, {36, 40, 43, 47}, "C", "maj7"},
             Case{10, 0x91, 1, 0, {40, 43, 48}, "C", ""},
             Case{10, 0x83, 0, 0, {36, 37, 43}, "C", "?"},
         }) {
        PadPerformSettings s = settings(PPType::ChromaticChords);
        s.scale = 0;
        s.chromaticChord = c.chord;
        s.customMask = c.mask;
        s.customInversion = c.inversion;
        PPPad const p = ppBuild(s, {})[static_cast<std::size_t>(c.entry)];
        EXPECT_EQ(p.notes, c.notes) << c.chord << " " << c.entry;
        EXPECT_EQ(p.name, c.name) << c.chord;
        EXPECT_EQ(p.quality, c.quality) << c.chord;
    }
}

// The four chords have roles 0 to 3, which decide the pad colours. Two names carry a bass after
// the slash, and "?" stands for a chord without a usable name, whose notes are in falling order.
PPProgression fourChords() {
    PPProgression p;
    p.name = "Test-Four";
    p.rootNote = 0;
    p.recordingOctave = 2;
    p.chords = {{"C", 0, {48, 52, 55}}, {"Am7b5/C", 1, {45, 48, 51, 55}}, {"F/A", 2, {45, 48, 53}},
                {"?", 3, {55, 50, 47}}};
    return p;
}

TEST(PadPerformMap, ProgressionWrapsAnOctaveAPass) {
    // The playing octave equals the recording octave, so the first pass is untransposed. Each
    // further pass over the four chords adds 12, and with octaves 8, 9 and 10 allowed that makes 3
    // * 4 = 12 pads.
    PadPerformSettings s = settings(PPType::Progressions, 0, 8);
    s.progressionName = "Test-Four";
    PPProgression p = fourChords();
    p.recordingOctave = 8;
    p.chords[0].notes.push_back(120);
    PPMap const map = ppBuild(s, {p});
    EXPECT_EQ(map[0].notes, (Ints{48, 52, 55, 120}));
    EXPECT_EQ(map[4].notes, (Ints{60, 64, 67}));  // 132 is past 127
    EXPECT_EQ(map[8].notes, (Ints{72, 76, 79}));
    EXPECT_TRUE(map[12].notes.empty());  // octave 11 would follow
    EXPECT_EQ(filled(map), 12);
}

TEST(PadPerformMap, ProgressionLabelsAndColours) {
    PadPerformSettings s = settings(PPType::Progressions, 2, 2);  // D: up 2 semitones
    s.progressionName = "nothing of that name";                    // falls back to the first
    PPProgression other = fourChords();
    other.name = "Other";
    PPMap const map = ppBuild(s, {fourChords(), other});
    struct Case {
        int entry;
        std::string name, quality;
        std::uint32_t colour;
    };
    // The root goes into the name, the rest with the transposed bass into the quality: Am7b5/C up
    // 2 is B with a bass of D. The "?" chord is named from its notes instead: the lowest, 47 + 2 =
    // 49, gives Db, and 52, three semitones above it, makes it minor.
    for (Case const& c : {Case{0, "D", "", kPPRed}, Case{1, "B", "\xC3\xB8" "7/D", kPPYellow},
                          Case{2, "G", "/B", kPPOrange}, Case{3, "Db", "m", kPPOrange}}) {
        EXPECT_EQ(map[static_cast<std::size_t>(c.entry)].name, c.name) << c.entry;
        EXPECT_EQ(map[static_cast<std::size_t>(c.entry)].quality, c.quality) << c.entry;
        EXPECT_EQ(map[static_cast<std::size_t>(c.entry)].colour, c.colour) << c.entry;
    }
    EXPECT_EQ(map[3].notes, (Ints{57, 52, 49}));  // kept as recorded
    EXPECT_EQ(map[0].notes, (Ints{50, 54, 57}));
}

TEST(PadPerformMap, ProgressionPicksTheLastOfAName) {
    PPProgression a = fourChords(), b = fourChords();
    // Only b starts with the single note 60, so pad 0 tells which of the two was chosen.
    b.chords[0].notes = {60};
    PadPerformSettings s = settings(PPType::Progressions, 0, 2);
    s.progressionName = "Test-Four";
    EXPECT_EQ(ppBuild(s, {a, b})[0].notes, Ints{60});
    EXPECT_EQ(ppProgressionIndex({a, b}, "Test-Four"), 1);
    EXPECT_EQ(ppProgressionIndex({a, b}, "x"), 0);
    // An unknown name falls back to index 0, but an empty list has no first entry, so -1 is
    // returned and the map stays unfilled.
    EXPECT_EQ(ppProgressionIndex({}, "x"), -1);
    EXPECT_EQ(filled(ppBuild(s, {})), 0);
    PPProgression empty;
    empty.name = "Test-Four";
    EXPECT_EQ(filled(ppBuild(s, {empty})), 0);
}

TEST(PadPerformMap, HowManyPadsEachLayoutFills) {
    struct Case {
        PPType type;
        int pads;
    };
    // Guitar and Bass use six rows of eight pads. Piano leaves three of each bank's sixteen pads
    // empty, hence 13 a bank over eight banks.
    for (Case const& c : {Case{PPType::Tonnetz, 64}, Case{PPType::Guitar, 48}, Case{PPType::Bass, 48},
                          Case{PPType::Custom, 0}, Case{static_cast<PPType>(42), 0}, Case{PPType::Piano, 8 * 13}}) {
        PPMap const map = ppBuild(settings(c.type, 0, 2), {});
        EXPECT_EQ(filled(map), c.pads) << static_cast<int>(c.type);
        if (c.pads == 48 || c.pads == 64) {
            for (int k = c.pads; k < 128; ++k)
                EXPECT_TRUE(map[static_cast<std::size_t>(k)].notes.empty()) << k;
        }
    }
}

TEST(PadPerformMap, TonnetzGuitarAndPianoGrids) {
    PPMap map = ppBuild(settings(PPType::Tonnetz), {});
    EXPECT_EQ(map[1].notes, Ints{43});   // a fifth right
    EXPECT_EQ(map[8].notes, Ints{39});   // a minor third up
    // The far corner is seven columns and seven rows away: 36 + 7 * 7 + 7 * 3 = 106.
    EXPECT_EQ(map[63].notes, Ints{106});
    map = ppBuild(settings(PPType::Guitar), {});
    // Each string takes a row of eight pads. The rows rise by 5 semitones except from 55 to 59,
    // which is the 4 of standard guitar tuning.
    EXPECT_EQ(firstNotes(map, 0, 1), Ints{40});
    EXPECT_EQ(firstNotes(map, 8, 1), Ints{45});
    EXPECT_EQ(firstNotes(map, 16, 1), Ints{50});
    EXPECT_EQ(firstNotes(map, 24, 1), Ints{55});
    EXPECT_EQ(firstNotes(map, 32, 1), Ints{59});
    EXPECT_EQ(firstNotes(map, 40, 1), Ints{64});
    map = ppBuild(settings(PPType::Piano), {});
    // The first eight pads are the white keys and the next eight the black ones. The gaps at 8, 11
    // and 15 fall where the keyboard has no black key, such as between E and F.
    EXPECT_EQ(firstNotes(map, 0, 16),
              (Ints{36, 38, 40, 41, 43, 45, 47, 48, -1, 37, 39, -1, 42, 44, 46, -1}));
    EXPECT_EQ(map[9].colour, 0u);       // C# outside C major
    EXPECT_EQ(map[7].colour, kPPRed);
    EXPECT_EQ(map[9].name, "C#1");
}

}  // namespace
}  // namespace orvl
