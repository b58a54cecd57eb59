// Step Edit's snapshot and painting: the rows and texts the snapshot takes
// from the model, the calls the painter makes (read back through a recording
// context) and whole frames compared with PNG goldens.
//
// Remake the goldens after a deliberate change to the look, then look at them:
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/sequence/orvl_test_screens_sequence --gtest_filter='StepEditDraw*'

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "Notes.h"
#include "RecordingContext.h"
#include "screens/sequence/StepEditView.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"
#include "ui/Touch.h"
#include "Golden.h"

namespace orvl {
namespace {

using test::matchesGolden;

using test::DrawOp;
using test::noteAt;

struct StepEditDrawTest : ::testing::Test {
    Project project;
    // The nav is bound to the project, so the project has to be declared first.
    StepEditNav nav{project};
    Sequence* seq = nullptr;

    void SetUp() override {
        // The record of drawn touch areas lives outside the fixture, so it is emptied before a
        // test paints.
        touch::drawn() = {};
        Program& drums = project.addProgram("Drums", ProgramType::Drum);
        seq = &project.addSequence("Verse");
        Track t;
        t.name = "Kick Drums";
        t.program = drums.id;
        seq->tracks.push_back(t);
        nav.seqId = seq->id;
    }
    Track& track() { return seq->tracks[0]; }
    // Note i lies at tick 480i with pad number i, so row, list index and name agree: row 9 is
    // "A10" at tick 4320.
    void tenNotes() {
        for (std::uint32_t i = 0; i < 10; ++i)
            track().events.push_back(noteAt(i * 480, static_cast<std::uint16_t>(i)));
        nav.reindex();
    }
    // Builds a fresh snapshot from the nav's present state and paints it at 320 by 240 into a
    // context that keeps the calls. Change the nav first, then record.
    test::RecordingContext record(bool shift = false) {
        test::RecordingContext rc;
        juce::Graphics g(rc);
        drawStepEditScreen(g, buildStepEditView(nav, "54%", false), 320, 240, shift);
        return rc;
    }
};

TEST_F(StepEditDrawTest, PositionsInBarsBeatsAndTens) {
    struct Case {
        std::uint32_t tick;
        char const* text;
    } const cases[] = {{0, "001.01.00"}, {3840, "002.01.00"}, {965, "001.02.00"}, {975, "001.02.01"}};
    // A beat is 960 ticks and a 4/4 bar 3840. The last field counts whole tens of ticks: 965 is 5
    // past beat 2 and still reads 00, while 975 is 15 past and reads 01.
    for (Case const& c : cases) {
        EXPECT_EQ(positionText(seq, c.tick), c.text);
        EXPECT_EQ(positionText(nullptr, c.tick), c.text);  // 4/4 without a sequence too
    }
    // The change names bar index 2, so the first two bars keep 3840 ticks each and the third has 3
    // * 960 = 2880. One beat into it is 003.02.00.
    seq->tsig = {SigChange{2, 3, 4}};
    EXPECT_EQ(positionText(seq, 2 * 3840 + 960), "003.02.00");
    EXPECT_EQ(positionText(seq, 2 * 3840 + 3 * 960), "004.01.00");  // a 3/4 bar is three beats
}

TEST_F(StepEditDrawTest, SnapshotKeepsTheSelectionOnTheLowestShownRow) {
    tenNotes();
    nav.selected = 9;
    StepEditView const v = buildStepEditView(nav, "50%", false);
    // The snapshot holds up to eight rows ending at the selection, 9 - 7 = 2, though the painter
    // has room for only four of them.
    EXPECT_EQ(v.firstRow, 2);
    ASSERT_EQ(v.rows.size(), 8u);
    EXPECT_EQ(v.rows[0].text, "A03");
    EXPECT_EQ(v.rows[0].valueLabel, "Velocity");
    EXPECT_EQ(v.rows[0].valueText, "100");

    test::RecordingContext rc;
    juce::Graphics g(rc);
    drawStepEditScreen(g, v, 320, 240, false);
    // Rows 6..9 show, row 9 at the bottom; the bar says 4 of 10 from 6.
    for (char const* shown : {"A07", "A08", "A09", "A10"})
        EXPECT_NE(rc.findText(shown), nullptr) << shown;
    // A06 is in the snapshot but lies above the four painted rows.
    EXPECT_EQ(rc.findText("A06"), nullptr);
    ASSERT_NE(rc.findText("A10"), nullptr);
    EXPECT_EQ(rc.findText("A10")->colour, theme().accent);
    // Rows are 30 pixels high, so a text below 145 has to be in the fourth row.
    EXPECT_GT(rc.findText("A10")->bounds.getY(), 59 + 3 * 30 - 4);
    bool thumb = false;
    // The track of the bar is 120 pixels high from y 55. Four of ten rows give a thumb of 48, and
    // starting at row 6 puts its top at 55 + 72 = 127, the same as 55 + 120 - 48.
    for (DrawOp const& op : rc.ofKind(DrawOp::Kind::rect))
        if (op.bounds == juce::Rectangle<float>(317, 55 + 120 - 48, 3, 48))
            thumb = op.colour == theme().textDim;
    EXPECT_TRUE(thumb);

    // At the top of the list the window starts at row 0, so the selected row is the first one
    // painted, not the lowest.
    nav.selected = 0;
    test::RecordingContext top = record();
    EXPECT_NE(top.findText("A01"), nullptr);
    EXPECT_EQ(top.findText("A05"), nullptr);
    EXPECT_EQ(top.findText("A01")->colour, theme().accent);
}

TEST_F(StepEditDrawTest, RowAtTheHeaderPositionIsBrighter) {
    tenNotes();
    nav.selected = 0;
    nav.nowTick = 960;  // row 2's tick, "001.02.00"
    test::RecordingContext rc = record();
    std::vector<DrawOp> times;
    // The same position may also be painted outside the list, so only texts that start left of x
    // 100 count as row times.
    for (DrawOp const& op : rc.texts())
        if (op.text == "001.02.00" && op.bounds.getX() < 100)
            times.push_back(op);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_EQ(times[0].colour, theme().text);
    ASSERT_NE(rc.findText("001.01.00"), nullptr);  // the selected row
    EXPECT_EQ(rc.findText("001.01.00")->colour, theme().accent);
    ASSERT_NE(rc.findText("001.01.48"), nullptr);  // 480 ticks: beat 1, 48 tens
    EXPECT_EQ(rc.findText("001.01.48")->colour, theme().textDim);
}

TEST_F(StepEditDrawTest, EmptyListsAndMissingTrack) {
    nav.reindex();
    EXPECT_NE(record().findText("No events on this track"), nullptr);
    track().events.push_back(noteAt(0, 1));
    // Filter 2 shows track automation only, so the one note is hidden and the message speaks of
    // the view, not the track.
    nav.viewFilter = 2;
    nav.reindex();
    EXPECT_NE(record().findText("No events in this view"), nullptr);
    // The sequence has a single track, so index 3 names none; the snapshot must come back empty
    // and not read past the list.
    nav.trackIndex = 3;
    StepEditView const v = buildStepEditView(nav, "50%", false);
    EXPECT_EQ(v.trackName, "");
    EXPECT_EQ(v.rowCount, 0);
    EXPECT_EQ(v.detail, StepEditView::Detail::None);
}

TEST_F(StepEditDrawTest, RowTextsAndDetailsOfEachKind) {
    // On a drum track number 60 is a pad: 60 = 3 * 16 + 12, bank D, pad 13. Slices are stored from
    // 0, so sl 2 reads S3.
    NoteEvent sliced = noteAt(0, 60);
    sliced.sl = 2;
    track().events = {sliced};
    track().automation = {AutoEvent{10, 1, -1, 256, 1.0f, false, {}}};
    // Ticks 0 to 50 in tens leave no ties, so the rows come out as note, automation, tempo and the
    // three sequence events.
    seq->tempo = {TempoChange{20, 97.5, {}}};
    seq->seqAuto = {AutoEvent{30, 1, -1, autotarget::kFlexPattern, 3.0f / 15, false, {}},
                    AutoEvent{40, 1, -1, autotarget::kFlexMix, 0.42f, false, {}},
                    AutoEvent{50, 1, -1, autotarget::kFlexMode, 0.2f, false, {}}};
    nav.editing = true;
    nav.selected = 1;
    // Building is not a pure read: it brings the nav's rows up to date, which is why no reindex()
    // is needed here, and it may end value editing.
    StepEditView v = buildStepEditView(nav, "50%", false);
    EXPECT_FALSE(nav.editing);  // value editing ends off a note row
    std::vector<std::string> texts;
    for (EventRow const& r : v.rows)
        texts.push_back(r.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"D13 S3", "Track Mute: On", "Tempo: 97.50", "Flex Beat: 4",
                                               "Flex Beat Mix: 42%", "Flex Beat Mode: One-shot"}));
    EXPECT_EQ(v.detail, StepEditView::Detail::Automation);
    EXPECT_EQ(v.detailValue, "On");

    // Only the program type changes, and 60 turns from a pad into the key C3. The snapshot keeps
    // its old texts until it is built again.
    project.programs[0].type = ProgramType::Keygroup;
    // The pattern value 3/15 is preset 3 counted from 0. The name function gets that 3; without
    // one the row shows the number counted from 1, which is 4.
    nav.flexName = [](int n) { return "Preset " + std::to_string(n); };
    nav.selected = 3;
    v = buildStepEditView(nav, "50%", false);
    EXPECT_EQ(v.rows[0].text, "C3 S3");
    EXPECT_EQ(v.rows[3].text, "Flex Beat: Preset 3");
    EXPECT_EQ(v.detail, StepEditView::Detail::SeqEvent);
    EXPECT_EQ(v.detailTime, "001.01.03");
    EXPECT_EQ(v.detailValue, "Preset 3");
}

// Whole frames against PNG goldens, with room for small font-rendering
// differences between machines.
juce::Image paint(StepEditView const& v, bool shift) {
    // The image starts cleared, so pixels the painter leaves alone have a fixed value in the
    // comparison.
    juce::Image img(juce::Image::RGB, 320, 240, true);
    juce::Graphics g(img);
    drawStepEditScreen(g, v, 320, 240, shift);
    return img;
}

TEST_F(StepEditDrawTest, FramesMatchTheirGoldens) {
    // The frames share one nav, and its state carries over from one to the next. The notes end at
    // tick 4320, so the automation at 4800, the tempo at 5760 and the sequence event at 7680 are
    // rows 10, 11 and 12.
    tenNotes();
    track().events[3].sl = 0;
    track().automation = {AutoEvent{4800, 1, -1, 256, 1.0f, false, {}}};
    seq->tempo = {TempoChange{5760, 128.0, {}}};
    seq->seqAuto = {AutoEvent{7680, 1, -1, autotarget::kFlexMix, 0.5f, false, {}}};
    nav.reindex();
    nav.nowTick = 960;
    nav.held = true;
    // heldIndex counts in the track's note list while selected counts rows; they agree here
    // because the notes are in tick order and come first. With row 9 selected, row 8 is still on
    // screen.
    nav.heldIndex = 8;
    nav.selected = 9;
    nav.column = 2;
    nav.editing = true;
    EXPECT_TRUE(matchesGolden(paint(buildStepEditView(nav, "50%", false), false), "notes"));
    nav.editing = false;
    nav.column = 1;
    EXPECT_TRUE(matchesGolden(paint(buildStepEditView(nav, "58%", false), true), "notes-shift"));
    nav.held = false;
    nav.selected = 10;
    EXPECT_TRUE(matchesGolden(paint(buildStepEditView(nav, "50%", true), false), "automation"));
    nav.selected = 11;
    EXPECT_TRUE(matchesGolden(paint(buildStepEditView(nav, "50%", false), false), "tempo"));
    nav.selected = 12;
    EXPECT_TRUE(matchesGolden(paint(buildStepEditView(nav, "50%", false), false), "sequence-event"));
    track().events.clear();
    track().automation.clear();
    seq->tempo.clear();
    seq->seqAuto.clear();
    nav.reindex();
    EXPECT_TRUE(matchesGolden(paint(buildStepEditView(nav, "50%", false), false), "empty-track"));
    nav.viewFilter = 1;
    nav.reindex();
    EXPECT_TRUE(matchesGolden(paint(buildStepEditView(nav, "50%", false), false), "empty-view"));
}

}  // namespace
}  // namespace orvl
