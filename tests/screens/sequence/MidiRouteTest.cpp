// The track's MIDI route rows: texts, the track settings edits and the page
// with its colour palette.

#include <gtest/gtest.h>

#include "Golden.h"
#include "RecordingContext.h"
#include "screens/sequence/MidiRoute.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace orvl {
namespace {

// A bar is 3840 ticks and a beat 960; ticks are shown in tens and cut. Parts that come to zero are
// dropped: 5765 is one bar, two beats and 5 ticks, and 5 / 10 is 0. Only a length with nothing
// else to show reads "0 ticks", as 9 does.
TEST(MidiRouteText, LengthsInBarsBeatsAndTicks) {
    std::pair<std::uint64_t, char const*> const cases[] = {
        {3840, "1 bar"}, {4800, "1 bar 1 beat"}, {9, "0 ticks"}, {5765, "1 bar 2 beats"},
        {2 * 3840 + 960 + 480, "2 bars 1 beat 48 ticks"}, {960, "1 beat"}, {15, "1 ticks"}};
    for (auto [length, text] : cases)
        EXPECT_EQ(trackLengthText(length), text) << length;
}

TEST(MidiRouteText, RowValues) {
    Track t;
    // A fresh track has no colour and follows the sequence's length, yet the colour row shows a
    // grey as its value.
    EXPECT_EQ(midiRouteValue(&t, 2), "#A2A9AD");
    EXPECT_EQ(midiRouteValue(&t, 3), "Sequence");
    // 0, 1 and the unknown 7 read as TRS, so a port number outside the list still has a text.
    std::pair<int, char const*> const ports[] = {{-1, "Off"}, {0, "TRS"}, {1, "TRS"}, {2, "USB"}, {3, "TRS + USB"}, {7, "TRS"}};
    for (auto [port, text] : ports) {
        t.midiPort = port;
        EXPECT_EQ(midiRouteValue(&t, 0), text) << port;
    }
    t.colour = 0x00FF8000;
    // The stored length shows only once lenFollows is off; until then the row reads "Sequence".
    t.lenFollows = false;
    t.len = 5765;
    t.midiLastPad = true;
    EXPECT_EQ(midiRouteValue(&t, 2), "#FF8000");
    EXPECT_EQ(midiRouteValue(&t, 3), "1 bar 2 beats");
    EXPECT_EQ(midiRouteValue(&t, 4), "Last Pad");
    // The rows must cope with a missing track and show a dash.
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(midiRouteValue(nullptr, row), "-");
}

TEST(TrackEditSteps, PortStopsAtBothEnds) {
    struct Case {
        int from, d, to;
    } const cases[] = {{-1, 1, 1}, {0, 1, 2}, {1, 1, 2}, {2, 1, 3}, {3, 1, 3}, {9, 1, 2},
                       {1, -1, -1}, {0, -1, -1}, {2, -1, 1}, {3, -1, 2}, {-1, -1, -1}, {9, -1, -1}};
    for (Case const& c : cases)
        EXPECT_EQ(trackedit::stepPort(c.from, c.d), c.to) << c.from << " " << c.d;
}

TEST(TrackEditSteps, FirstColourStepLandsOnTheNearestSwatch) {
    // This is the grey shown for a track without a colour. The first step lands on the swatch
    // nearest to it, not one beyond, and the next step moves on by one.
    int const n = nearestSwatch(juce::Colour(0xFFA2A9ADu));
    std::uint32_t const first = trackedit::stepColour(kNoTrackColour, 1);
    EXPECT_EQ(first, swatchColour(n).getARGB() & 0xFFFFFFu);
    std::uint32_t const second = trackedit::stepColour(first, 1);
    // Swatch 95 is the last, so the expected value stops there. The mask drops the alpha byte,
    // which track colours are kept without.
    EXPECT_EQ(second, swatchColour(std::min(n + 1, 95)).getARGB() & 0xFFFFFFu);
    EXPECT_EQ(trackedit::stepColour(swatchColour(0).getARGB() & 0xFFFFFFu, -3), swatchColour(0).getARGB() & 0xFFFFFFu);
}

TEST(TrackEditSteps, LengthByQuartersAndBackToTheSequence) {
    Track t;
    std::uint64_t len = 0;
    ASSERT_TRUE(trackedit::stepLength(t, 1, false, len));
    EXPECT_EQ(len, 960u);
    t.lenFollows = false;
    t.len = 960;
    // One quarter is the shortest length. A left turn from it returns false, which means the track
    // goes back to following the sequence.
    EXPECT_FALSE(trackedit::stepLength(t, -1, false, len));
    t.len = 1000;  // off the quarter grid: a right turn rounds down, a left one up
    ASSERT_TRUE(trackedit::stepLength(t, 1, false, len));
    EXPECT_EQ(len, 1920u);
    ASSERT_TRUE(trackedit::stepLength(t, -1, false, len));
    EXPECT_EQ(len, 960u);
    // The flag makes the step a whole bar: 1000 is first cut to 960, then 3840 is added.
    ASSERT_TRUE(trackedit::stepLength(t, 1, true, len));
    EXPECT_EQ(len, 960u + 3840u);
    t.len = kMaxTrackLength;
    // Five bars beyond the longest length are held to it; the call still returns true.
    ASSERT_TRUE(trackedit::stepLength(t, 5, true, len));
    EXPECT_EQ(len, kMaxTrackLength);
}

// The callbacks capture the fixture and read its track when called, so a test may change the track
// after SetUp and the page shows it.
struct MidiRoutePage : ::testing::Test {
    Track track;
    MidiRouteNav nav;
    void SetUp() override {
        track.name = "Lead";
        track.colour = swatchColour(37).getARGB() & 0xFFFFFFu;
        nav.track = [this] { return &track; };
        nav.title = [this] { return track.name; };
    }
};

TEST_F(MidiRoutePage, ProgramPageShowsTwoRowsAndNoPalette) {
    // Row 2 with picking on would open the palette on the full page; this page has no such row, so
    // both must have no effect.
    nav.full = false;
    nav.row = 2;
    test::RecordingContext rc;
    juce::Graphics g(rc);
    drawMidiRoute(g, nav, 320, 240, true, "", -1);
    EXPECT_NE(rc.findText("TRS"), nullptr);
    EXPECT_EQ(rc.findText("#"), nullptr);  // no colour row, no palette
    // The palette has 96 swatches, so a count below 40 shows that it was not drawn.
    EXPECT_LT(rc.ofKind(test::DrawOp::Kind::rect).size(), 40u);
}

TEST_F(MidiRoutePage, PaletteMarksTheTracksSwatch) {
    nav.row = 2;
    test::RecordingContext rc;
    juce::Graphics g(rc);
    drawMidiRoute(g, nav, 320, 240, true, "", -1);
    EXPECT_NE(rc.findText("#"), nullptr);
    EXPECT_EQ(rc.findText("Sequence"), nullptr);  // only rows 0 to 2 while picking
    // The swatch height is cut to whole pixels: 106 / 6 gives 17, so row 2 starts at 131 + 34 =
    // 165. Swatch 37 is 2 * 16 + 5, which puts it at x 100.
    int const u = (240 - 134) / 6;
    int marks = 0;
    for (auto const& op : rc.ofKind(test::DrawOp::Kind::rect))
        if (op.colour == theme().text && op.bounds.getX() == 20.0f * 5 && op.bounds.getY() == 131.0f + u * 2)
            ++marks;
    EXPECT_GT(marks, 0);  // swatch 37: column 5, row 2
}

TEST_F(MidiRoutePage, Golden) {
    for (bool picking : {false, true}) {
        nav.row = 2;
        juce::Image image(juce::Image::RGB, 320, 240, true);
        {
            // The inner scope ends the Graphics before the image is compared, so that drawing is
            // finished by then.
            juce::Graphics g(image);
            drawMidiRoute(g, nav, 320, 240, picking, "", -1);
        }
        EXPECT_TRUE(test::matchesGolden(image, picking ? "track-edit-palette" : "track-edit"));
    }
}

}  // namespace
}  // namespace orvl
