// The pad-perform screens' pictures: the pad cells' colours read back through
// a recording context, the picker's scrolling, and whole frames against PNG
// goldens.
//
// Remake the goldens after a deliberate change to the look, then look at them:
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/perform/orvl_test_screens_perform --gtest_filter='*Golden*'

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Golden.h"
#include "RecordingContext.h"
#include "pads/PadPerformMap.h"
#include "screens/perform/ChordBuilder.h"
#include "screens/perform/PadPerformScreen.h"
#include "screens/perform/ProgressionPick.h"
#include "ui/Theme.h"
#include "ui/Touch.h"

namespace orvl {
namespace {

using test::DrawOp;
using test::matchesGolden;
using test::RecordingContext;

// ARGB fills expected of lit pads: kGreen where the pad's own notes include a sounding one,
// kDarkGreen where a single-note pad only shares the note's name in another octave.
constexpr juce::uint32 kGreen = 0xFF00FF00u, kDarkGreen = 0xFF005522u;

std::vector<PPProgression> pickList(int n) {
    std::vector<PPProgression> list;
    for (int i = 0; i < n; ++i) {
        PPProgression p;
        p.name = "Style " + std::to_string(i + 1) + "-Progression";
        // Marks indices 1, 5 and 9 in a list of twelve, so a picture has both kinds of entry.
        p.fromCard = i % 4 == 1;
        list.push_back(p);
    }
    return list;
}

PadPerformSettings layout(PPType type) {
    PadPerformSettings s;
    s.type = type;
    s.octave = 5;  // bank A from 60
    s.banks = PPBanks::Continuous;
    return s;
}

// The fill of pad i's cell on a 320 x 240 screen.
juce::uint32 cellFill(RecordingContext const& rc, int i) {
    // Integer division gives a column step of 166 / 4 = 41. Pads count from the bottom left, so
    // pad 9 (column 1, row 2) has its corner at x = 153 + 41 = 194, y = 154 - 66 = 88. These
    // numbers must follow the layout in drawPadPerform, or no rectangle matches.
    int const c = (320 - 154) / 4;
    float const x = static_cast<float>(153 + c * (i % 4)), y = static_cast<float>(154 - 33 * (i / 4));
    // Stays 0, a fully transparent colour, when no rectangle matches. When several do, the last
    // one drawn wins, as it does on the screen.
    juce::uint32 found = 0;
    for (DrawOp const& op : rc.ofKind(DrawOp::Kind::rect))
        if (op.bounds.getX() == x && op.bounds.getY() == y && op.bounds.getHeight() == 31.0f)
            found = op.colour.getARGB();
    return found;
}

// Draws one frame into a recording context in place of an image, so a test can ask for the fill of
// a single cell without a golden.
RecordingContext recordPads(PadPerformSettings const& s, std::vector<int> const& sounding) {
    RecordingContext rc;
    juce::Graphics g(rc);
    PadPerformNav nav;
    drawPadPerform(g, nav, s, ppBuild(s, {}), {}, sounding, 0, 320, 240, false, "");
    return rc;
}

TEST(PadPerformDraw, SoundingNotesLightTheirPads) {
    struct Case {
        PPType type;
        int pad;
        juce::uint32 fill;
    };
    // 60 sounds. Chromatic from 60: pad 0 is 60, pad 12 is 72 (same class), pad 1 is 61.
    RecordingContext const chromatic = recordPads(layout(PPType::Chromatic), {60});
    // Pad 9 is rooted on 69 and holds 69, 73, 76; pad 12 holds 72, 76, 79. Pad 4 holds 64, 68, 71,
    // so a sounding 76 must leave it at its usual colour although 64 is also an E.
    PadPerformSettings triads = layout(PPType::ChromaticChords);
    triads.scale = 0;  // pad k on 60 + k
    RecordingContext const chords = recordPads(triads, {76});
    for (auto const& [rc, c] : std::vector<std::pair<RecordingContext const*, Case>>{
             {&chromatic, {PPType::Chromatic, 0, kGreen}},
             {&chromatic, {PPType::Chromatic, 12, kDarkGreen}},
             {&chromatic, {PPType::Chromatic, 1, 0xFF000000u}},  // C# has no colour: the inset
             {&chromatic, {PPType::Chromatic, 2, 0xFFFFFF00u}},
             {&chords, {PPType::ChromaticChords, 9, kGreen}},        // A C# E holds 76
             {&chords, {PPType::ChromaticChords, 12, kGreen}},       // C E G too
             {&chords, {PPType::ChromaticChords, 4, 0xFFFFFF00u}},   // E on 64: no class match for chords
         }) {
        // Opaque black in the table is a marker, not a real fill: the expected colour is then read
        // from the theme, so a new inset colour does not break the test.
        juce::uint32 const want = c.fill == 0xFF000000u ? theme().inset.getARGB() : c.fill;
        EXPECT_EQ(cellFill(*rc, c.pad), want) << static_cast<int>(c.type) << " pad " << c.pad;
    }
}

TEST(ProgressionPickDraw, TheHighlightStaysNearTheMiddle) {
    struct Case {
        int n, sel, top, first;
    };
    // The expected values equal sel - 2, held between 0 and n - 4. With 12 entries, sel 3 gives 1
    // and sel 11 gives 9, cut to 8. Three entries fit without scrolling, so the result is 0 there.
    // The last case changes top alone and expects the same result.
    for (Case const& c : {Case{12, 0, 77, 0}, Case{12, 1, 77, 0}, Case{12, 2, 77, 0}, Case{12, 3, 77, 1},
                          Case{12, 8, 77, 6}, Case{12, 11, 77, 8}, Case{3, 2, 77, 0}, Case{12, 11, 50, 8}})
        EXPECT_EQ(progressionPickFirst(c.n, c.sel, c.top), c.first) << c.n << " " << c.sel << " " << c.top;
}

TEST(ChordBuilderDraw, ChordNotesAndShapeTexts) {
    struct Case {
        int root;
        std::uint16_t mask;
        int inversion;
        std::string chord, notes, shape, invert;
    };
    // Bit k of the mask is the note k semitones above the root: 0x891 has bits 0, 4, 7 and 11,
    // which on C are C E G B. An inversion moves that many notes from the front to the end, so Eb
    // G Bb D in its second inversion reads Bb D Eb G.
    for (Case const& c : {Case{60, 0x81, 0, "C5", "C G", "Custom", "Root"},
                          Case{60, 0x891, 0, "Cmaj7", "C E G B", "Major7", "Root"},
                          Case{63, 0x891, 2, "Ebmaj7", "Bb D Eb G", "Major7", "2nd"},
                          Case{60, 0x1, 0, "C", "C", "Custom", "Root"},
                          Case{61, 0x83, 1, "Db?", "D Ab Db", "Custom", "1st"}}) {
        ChordBuilderNav nav;
        nav.root = c.root;
        nav.mask = c.mask;
        nav.inversion = c.inversion;
        RecordingContext rc;
        {
            // The inner block ends the Graphics object before the recorded operations are
            // searched.
            juce::Graphics g(rc);
            drawChordBuilder(g, nav, 320, 240);
        }
        for (std::string const& want : {c.chord, c.notes, c.shape, c.invert})
            EXPECT_NE(rc.findText(want), nullptr) << want << " for mask " << std::hex << c.mask;
    }
    struct Name {
        int inversion;
        std::string name;
    };
    // 11 is here because a rule that looks at the last digit alone would give "11st".
    for (Name const& n : {Name{0, "Root"}, Name{1, "1st"}, Name{2, "2nd"}, Name{3, "3rd"}, Name{4, "4th"},
                          Name{5, "5th"}, Name{11, "11th"}})
        EXPECT_EQ(ChordBuilderNav::inversionName(n.inversion), n.name);
}

// Runs paint at once on a cleared 320 x 240 image, so the lambdas below may capture locals by
// reference.
juce::Image frame(std::function<void(juce::Graphics&)> const& paint) {
    // touch::drawn() is state shared between frames; it is emptied so that nothing from an earlier
    // picture is left in it.
    touch::drawn() = {};
    juce::Image img(juce::Image::RGB, 320, 240, true);
    juce::Graphics g(img);
    paint(g);
    return img;
}

TEST(PerformDraw, FramesMatchTheirGoldens) {
    PadPerformSettings s = layout(PPType::Chords);
    // C, E and G sound together, so the picture shows how the chord pads answer to several notes
    // at once.
    std::vector<int> const sounding{60, 64, 67};
    PPMap const map = ppBuild(s, {});
    EXPECT_TRUE(matchesGolden(frame([&](juce::Graphics& g) {
                                  drawPadPerform(g, PadPerformNav{false, 1}, s, map, {}, sounding, 0, 320, 240, false,
                                                 "A05");
                              }),
                              "pad-perform-layout"));
    PadPerformSettings c = layout(PPType::Chromatic);
    c.roll = 240;
    c.rollRandom = 0.5f;
    EXPECT_TRUE(matchesGolden(frame([&](juce::Graphics& g) {
                                  drawPadPerform(g, PadPerformNav{true, 2}, c, ppBuild(c, {}), {}, {60}, 0, 320, 240,
                                                 true, "");
                              }),
                              "pad-perform-play"));
    EXPECT_TRUE(matchesGolden(frame([&](juce::Graphics& g) { drawProgressionPick(g, pickList(12), 5, 320, 240); }),
                              "progression-pick"));
    ChordBuilderNav nav;
    nav.root = 60;
    // Bits 0, 1, 7 and 10: C, Db, G and Bb above the root 60, drawn in the first inversion.
    nav.mask = 0x483;
    nav.inversion = 1;
    EXPECT_TRUE(matchesGolden(frame([&](juce::Graphics& g) { drawChordBuilder(g, nav, 320, 240); }), "chord-builder"));
}

}  // namespace
}  // namespace orvl
