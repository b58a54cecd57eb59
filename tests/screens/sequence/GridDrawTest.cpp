// Grid Edit's picture: column layout and labels, rows, cells and marks read
// back through a recording context, and whole frames against PNG goldens.
//
// Remake the goldens after a deliberate change to the look, then look at them:
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/sequence/orvl_test_screens_sequence --gtest_filter='GridDraw*'

#include "screens/sequence/GridDraw.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "Notes.h"
#include "RecordingContext.h"
#include "model/Project.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"
#include "ui/Touch.h"
#include "Golden.h"

namespace orvl {
namespace {

using test::matchesGolden;

using test::DrawOp;
using test::noteAt;

// The navigation reads the track, sequence, step length and swing through callbacks into these
// fields, so a test can change seq->bars or stepTicks after SetUp and the next draw or layout call
// follows. The defaults give 2 bars of 3840 ticks at 240 ticks a step: 32 steps, or two pages of
// 16.
struct GridDrawTest : ::testing::Test {
    Project project;
    Sequence* seq = nullptr;
    unsigned stepTicks = 240;
    GridNav nav;

    void SetUp() override {
        // The touch record is global and outlives a test, so it is emptied here and again before
        // each recorded draw. Otherwise a knob band left by an earlier frame would pass for one
        // drawn now.
        touch::drawn() = {};
        seq = &project.addSequence("A");
        seq->bars = 2;
        seq->tracks.emplace_back();
        nav.trackFn = [this] { return &seq->tracks[0]; };
        nav.sequenceFn = [this] { return seq; };
        nav.stepTicksFn = [this] { return stepTicks; };
        nav.swingFn = [] { return 0.0f; };
    }
    Track& track() { return seq->tracks[0]; }
    // Draws one full 320 by 240 frame into a context that keeps the drawing operations instead of
    // pixels. The fixed arguments reappear as key texts: "1/16" as the time correct, 50 as the
    // swing, true as SCROLL ON.
    test::RecordingContext record(bool shift = false, int playStep = -1) {
        touch::drawn() = {};
        test::RecordingContext rc;
        juce::Graphics g(rc);
        drawGridEdit(g, nav, 320, 240, shift, "1/16", 50, playStep, true, false);
        return rc;
    }
    // The filled rects of a cell square.
    static std::vector<DrawOp> cellFills(test::RecordingContext const& rc, int x, int y) {
        // The match is exact: a cell's square sits 2 pixels right of its column and is 12 pixels
        // wide and high. Operations stay in drawing order, so a note's fill comes after the line
        // square that an empty cell has too, and back() yields the note.
        std::vector<DrawOp> out;
        for (DrawOp const& op : rc.ofKind(DrawOp::Kind::rect))
            if (op.bounds == juce::Rectangle<float>(float(x + 2), float(y), 12, 12))
                out.push_back(op);
        return out;
    }
};

// Columns are 16 pixels apart and each beat after the first adds 3 more, hence 91 to 110 at the
// fifth step. Over 16 steps with four beats that makes 43 + 16 * 16 + 3 * 3 = 308 for the right
// edge.
TEST_F(GridDrawTest, BeatsStartAFewPixelsApart) {
    seq->bars = 1;
    GridColumns const cols = gridColumns(nav);
    EXPECT_EQ((std::vector<int>(cols.x.begin(), cols.x.begin() + 5)), (std::vector<int>{43, 59, 75, 91, 110}));
    EXPECT_EQ(cols.right, 308);
    EXPECT_EQ(cols.labels[0], "1.1");
    EXPECT_EQ(cols.labels[12], "1.4");
    EXPECT_EQ(cols.labels[13], "");

    struct Case {
        unsigned step;
        int page;
        std::vector<int> labelled;
        int right;
    } const cases[] = {
        {60, 0, {0}, 43 + 16 * 16},          // 1/64: one label a page, no extra pixels
        {60, 1, {0}, 43 + 16 * 16},
        {320, 0, {0, 3, 6, 9, 12, 15}, 43 + 16 * 16 + 5 * 3},  // 1/8T: a beat every third step
    };
    for (Case const& c : cases) {
        stepTicks = c.step;
        // Four bars give 256 steps at 60 ticks, so page 1 is a real page and pageStart is not
        // beyond the sequence.
        seq->bars = 4;
        nav.pageStart = 16 * c.page;
        GridColumns const k = gridColumns(nav);
        std::vector<int> got;
        for (int i = 0; i < 16; ++i)
            if (!k.labels[static_cast<std::size_t>(i)].empty())
                got.push_back(i);
        EXPECT_EQ(got, c.labelled) << c.step;
        EXPECT_EQ(k.right, c.right) << c.step;
        // The screen is 320 pixels wide; the widest layout has to end inside it.
        EXPECT_LE(k.right, 319);
    }
}

TEST_F(GridDrawTest, LabelsRowsAndLastRowsOfTheGrid) {
    // Eight rows are visible, so the highest possible top row is 120 and a rowTop of 125 has to be
    // pulled back. Names count 16 pads a bank: row 120 is the ninth pad of bank H, row 127 the
    // sixteenth.
    nav.rowTop = 125;  // clamped to the last eight rows
    nav.row = 127;
    test::RecordingContext const rc = record();
    for (char const* name : {"H09", "H15", "H16"})  // rows 120 to 127
        EXPECT_NE(rc.findText(name), nullptr) << name;
    EXPECT_EQ(rc.findText("H08"), nullptr);
    ASSERT_NE(rc.findText("H16"), nullptr);
    EXPECT_EQ(rc.findText("H16")->colour, theme().accent);
    EXPECT_EQ(rc.findText("H15")->colour, theme().textDim);
    for (char const* label : {"1.1", "1.2", "1.3", "1.4"})
        EXPECT_NE(rc.findText(label), nullptr) << label;
    // The note map made for drawing must not outlive the frame, or a look-up after an edit would
    // return indexes into the old list.
    EXPECT_FALSE(nav.frameValid);
}

TEST_F(GridDrawTest, CellOpacityFollowsVelocityAndTheSelectionIsWarm) {
    // The notes fall on steps 0, 1 and 2, so their cells start at x 43, 59 and 75; row 0 is drawn
    // at y 59.
    track().events = {noteAt(0, 0, 120, 127), noteAt(240, 0, 120, 1), noteAt(480, 0, 120, 64)};
    nav.selection = 2;
    test::RecordingContext const rc = record();
    auto fillOf = [&](int x) { return cellFills(rc, x, 59).back().colour; };
    EXPECT_EQ(fillOf(43).getAlpha(), 255);
    // Even the softest note stays visible: 0.355 fits a line from 0.35 at velocity 0 to 1 at 127,
    // as 0.35 + 0.65 / 127. The tolerance of 2 allows for rounding to 8 bits.
    EXPECT_NEAR(fillOf(59).getAlpha(), 0.355 * 255, 2);
    // Velocity changes only the alpha, so both sides are made opaque to compare the hue alone.
    EXPECT_EQ(fillOf(75).withAlpha(1.0f), theme().warn.withAlpha(1.0f));
    EXPECT_EQ(fillOf(43).withAlpha(1.0f), theme().accent.withAlpha(1.0f));
    EXPECT_EQ(cellFills(rc, 91, 59).size(), 1u);  // an empty cell: the line square alone
    // The knob band shows the target note.
    EXPECT_TRUE(touch::drawn().knobBand);
}

TEST_F(GridDrawTest, CopyModeHidesCursorPlayColumnAndKnobs) {
    track().events = {noteAt(0, 0, 120), noteAt(960, 0, 120)};
    nav.row = 0;
    // Counts every recorded rect of exactly this colour, wherever it lies; the playhead, cursor
    // and copy mark are told apart by their theme colours.
    auto outlines = [](test::RecordingContext const& rc, juce::Colour c) {
        int n = 0;
        for (DrawOp const& op : rc.ofKind(DrawOp::Kind::rect))
            n += op.colour == c;
        return n;
    };
    test::RecordingContext const plain = record(false, 3);
    EXPECT_TRUE(touch::drawn().knobBand);
    EXPECT_GT(outlines(plain, theme().playhead), 0);
    EXPECT_GT(outlines(plain, theme().cursor), 0);
    // A set clip is what puts the drawing into copy mode; the step and row say where the note came
    // from. The same play step as before is passed, so a missing playhead is due to the mode
    // alone.
    nav.clip = track().events[0];
    nav.clipStep = 0;
    nav.clipRow = 0;
    test::RecordingContext const copy = record(false, 3);
    EXPECT_EQ(outlines(copy, theme().playhead), 0);
    EXPECT_EQ(outlines(copy, theme().cursor), 0);
    EXPECT_FALSE(touch::drawn().knobBand);
    EXPECT_NE(copy.findText("BACK"), nullptr);
    EXPECT_NE(copy.findText("A01 · 1.1.1"), nullptr);
    EXPECT_NE(copy.findText("TO A01"), nullptr);
    EXPECT_GT(outlines(copy, theme().multi), 0);
    EXPECT_FALSE(nav.frameValid);
}

TEST_F(GridDrawTest, ShiftKeysNameTimeCorrectSwingAndScroll) {
    test::RecordingContext const rc = record(true);
    for (char const* key : {"TC 1/16", "SWING 50%", "SCROLL ON"})
        EXPECT_NE(rc.findText(key), nullptr) << key;
    test::RecordingContext const plain = record(false);
    EXPECT_NE(plain.findText("PAD SELECT"), nullptr);
}

// Renders real pixels for the goldens. The image starts cleared, so areas the drawing leaves alone
// are the same in each run. The scroll argument is false here, unlike in record().
juce::Image paint(GridNav& nav, bool shift, std::string const& tc, int playStep) {
    juce::Image img(juce::Image::RGB, 320, 240, true);
    juce::Graphics g(img);
    drawGridEdit(g, nav, 320, 240, shift, tc, 50, playStep, false, false);
    return img;
}

// The four frames share one navigation state and build on each other, so their order matters. The
// last note lies in the second bar: at 1/16 it is off the first page, while at 1/8T a page spans
// 5120 ticks and tick 4320 comes into view.
TEST_F(GridDrawTest, FramesMatchTheirGoldens) {
    track().events = {noteAt(0, 0, 120, 127), noteAt(240, 1, 120, 40), noteAt(960, 2, 120), noteAt(1440, 0, 120, 90),
                      noteAt(3840 + 480, 3, 120)};
    nav.selection = 3;
    nav.row = 1;
    nav.cursor = 1;
    EXPECT_TRUE(matchesGolden(paint(nav, false, "1/16", 4), "grid-16"));
    stepTicks = 320;
    EXPECT_TRUE(matchesGolden(paint(nav, true, "1/8T", -1), "grid-8t"));
    stepTicks = 60;
    // Steps 16 to 31 at 60 ticks cover ticks 960 to 1919, so this page shows the notes at 960 and
    // 1440, and play step 20 is on it.
    nav.pageStart = 16;
    EXPECT_TRUE(matchesGolden(paint(nav, false, "1/64", 20), "grid-64"));
    // Step length and page go back to the first frame's values. The clip is the note at 960, which
    // is step 4 on row 2, matching the clip position set below.
    stepTicks = 240;
    nav.pageStart = 0;
    nav.clip = track().events[2];
    nav.clipStep = 4;
    nav.clipRow = 2;
    EXPECT_TRUE(matchesGolden(paint(nav, false, "1/16", 4), "grid-copy"));
}

}  // namespace
}  // namespace orvl
