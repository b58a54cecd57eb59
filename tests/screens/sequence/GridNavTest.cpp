/*
 * Exercises the grid's navigation without drawing anything: ticks turn into steps and back, the
 * cursor pages through them, and cells are looked up as indexes into the track's event list. The
 * fixture owns the sequence and feeds the navigation through callbacks, so tests change a field
 * and ask again. Moving the cursor also moves a selected note, and erasing must repair the indexes
 * held in the selection and the pads. Look-ups scan the list unless beginFrame has built a map,
 * which has to be invalidated once events or swing change.
 */
#include "screens/sequence/GridNav.h"

#include <gtest/gtest.h>

#include <random>

#include "Notes.h"
#include "model/Project.h"

namespace orvl {
namespace {

using test::noteAt;

// One sequence with one track; the callbacks read the fixture's fields.
struct GridNavTest : ::testing::Test {
    Project project;
    Sequence* seq = nullptr;
    // Clearing these makes the callbacks return null, which stands for a screen with no sequence
    // or track chosen.
    bool showSequence = true;
    bool showTrack = true;
    unsigned stepTicks = 240;
    float swingAmount = 0.0f;
    GridNav nav;

    void SetUp() override {
        seq = &project.addSequence("A");
        seq->bars = 1;
        seq->tracks.emplace_back();
        nav.trackFn = [this]() -> Track* { return showTrack ? &seq->tracks[0] : nullptr; };
        nav.sequenceFn = [this]() -> Sequence const* { return showSequence ? seq : nullptr; };
        nav.stepTicksFn = [this] { return stepTicks; };
        nav.swingFn = [this] { return swingAmount; };
    }
    Track& track() { return seq->tracks[0]; }
};

TEST_F(GridNavTest, StepCountsFollowBarsSignaturesAndStepLength) {
    struct Case {
        std::uint16_t bars;
        std::uint8_t num, den;
        unsigned step;
        int steps;
    } const cases[] = {
        {2, 4, 4, 240, 32}, {2, 4, 4, 320, 24}, {1, 7, 8, 240, 14}, {1, 4, 4, 0, 16}, {1, 4, 4, 900, 5},
    };
    for (Case const& c : cases) {
        seq->bars = c.bars;
        seq->num = c.num;
        seq->den = c.den;
        stepTicks = c.step;
        EXPECT_EQ(nav.totalSteps(), c.steps) << c.bars << " bars " << int(c.num) << "/" << int(c.den) << " at " << c.step;
    }
}

// The track's own length counts only when it does not follow the sequence and is not 0.
TEST_F(GridNavTest, TrackOwnLengthWinsOverTheSequence) {
    seq->bars = 4;
    track().lenFollows = false;
    track().len = 1000;
    EXPECT_EQ(nav.seqLen(), 1000u);
    EXPECT_EQ(nav.totalSteps(), 5);  // ceil(1000 / 240)
    track().len = 0;  // no own length after all
    EXPECT_EQ(nav.seqLen(), 4u * 3840u);
}

TEST_F(GridNavTest, WithoutSequenceOrTrackSixteenPlainSteps) {
    showSequence = false;
    showTrack = false;
    // With no callback for the step length either, the defaults are 240 ticks a step and one 4/4
    // bar.
    nav.stepTicksFn = nullptr;
    EXPECT_EQ(nav.totalSteps(), 16);
    EXPECT_EQ(nav.seqLen(), 3840u);
    // An offset before step 0 wraps round the loop: 0 - 10 becomes 3840 - 10. Step 3 with offset
    // 10 is simply 720 + 10.
    EXPECT_EQ(nav.placeAt(0, -10), 3830u);
    EXPECT_EQ(nav.placeAt(3, 10), 730u);
    EXPECT_EQ(nav.noteAt(0, 0), -1);
    EXPECT_EQ(nav.selected(), nullptr);
}

// Full swing delays odd steps by half a step, so step 1 moves from 240 to 360. A tick goes to the
// nearest start, with the loop end counting as step 0 of the next pass. Tick 3830 with full swing
// is 110 after step 15 at 3720 but 10 before the end, so it gives 0.
TEST_F(GridNavTest, SwingShiftsOddStepsAndNotesSnapToNearest) {
    struct Case {
        float swing;
        unsigned step;
        unsigned tick;
        int expect;
    } const cases[] = {
        {1.0f, 240, 350, 1},    // step 1 starts at 360
        {1.0f, 240, 3830, 0},   // just before the loop end: next pass
        {0.0f, 240, 120, 0},    // half-way: the earlier step
        {0.0f, 240, 121, 1},
        {1.0f, 240, 180, 0},    // 180 from 0, 180 from 360: earlier wins
        {0.0f, 240, 3600, 15},
        {0.0f, 240, 3721, 0},   // nearer the end than step 15
        {2.0f, 240, 350, 1},    // clamped to 1
        {-1.0f, 240, 350, 1},   // straight: 240 is nearer than 480
        {0.0f, 240, 5000, 0},   // past the end
    };
    for (Case const& c : cases) {
        swingAmount = c.swing;
        stepTicks = c.step;
        EXPECT_EQ(nav.stepOf(c.tick), c.expect) << "tick " << c.tick << " swing " << c.swing;
    }
    swingAmount = 1.0f;
    EXPECT_EQ(nav.tickOf(1), 360u);
    EXPECT_EQ(nav.tickOf(2), 480u);
    // The delay scales with both values: half of 160 is 80, and swing 0.5 takes 40 of it, so step
    // 1 starts at 160 + 40.
    stepTicks = 160;
    swingAmount = 0.5f;
    EXPECT_EQ(nav.tickOf(1), 200u);  // 40 late
}

// Playback does not snap to the nearest start as stepOf does: tick 300 is nearer 360 than 0, yet
// step 0 is still the one sounding. Positions past the end stay on the last step.
TEST_F(GridNavTest, PlayingStepHoldsTheEvenStepUntilTheSwungOneStarts) {
    swingAmount = 1.0f;
    EXPECT_EQ(nav.playingStep(0), 0);
    EXPECT_EQ(nav.playingStep(300), 0);
    EXPECT_EQ(nav.playingStep(360), 1);
    EXPECT_EQ(nav.playingStep(100000), 15);
}

TEST_F(GridNavTest, CursorAndPagesStayInBoundsAndTheSelectionFollows) {
    seq->bars = 4;  // 64 steps
    // The page is the block of 16 that holds the cursor: step 37 lies in the one starting at 32.
    // Paging moves the cursor by 16 steps a page, so 63 goes back two pages to 31.
    nav.moveCursor(37);
    EXPECT_EQ(nav.cursor, 37);
    EXPECT_EQ(nav.pageStart, 32);
    nav.moveCursor(1000);
    EXPECT_EQ(nav.cursor, 63);
    EXPECT_EQ(nav.pageStart, 48);
    nav.page(1);  // already the last page
    EXPECT_EQ(nav.cursor, 63);
    nav.page(-2);
    EXPECT_EQ(nav.pageStart, 16);
    EXPECT_EQ(nav.cursor, 31);
    nav.moveCursor(-31);
    EXPECT_EQ(nav.pageStart, 0);

    // A selected note keeps its offset, also one sitting just before the wrap.
    track().events = {noteAt(250, 1, 120), noteAt(4 * 3840 - 10, 2, 120)};
    nav.selection = 0;
    // The note at 250 is 10 ticks after step 1. With the cursor at 2 it lands on 480 + 10, not on
    // the bare step start.
    nav.moveCursor(2);
    EXPECT_EQ(track().events[0].t, 490u);
    nav.selection = 1;
    nav.moveCursor(-2);  // cursor 0: 10 before step 0 wraps to the end
    EXPECT_EQ(track().events[1].t, 4u * 3840 - 10);
    // The second note snaps to step 0 with an offset of -10, which it keeps: step 1 gives 230, and
    // paging to step 17 gives 4080 - 10.
    nav.moveCursor(1);
    EXPECT_EQ(track().events[1].t, 230u);
    nav.page(1);
    EXPECT_EQ(nav.cursor, 17);
    EXPECT_EQ(track().events[1].t, 17u * 240 - 10);
}

TEST_F(GridNavTest, FrameMapAndListScanAgreeFirstInListOrderWins) {
    // A fixed seed repeats the same notes on each run. 300 notes on 6 rows of 32 steps must share
    // cells, which tests the order rule, and ticks up to 200 past the end test the wrap to step 0.
    std::mt19937 rng(11);
    seq->bars = 2;
    for (float sw : {0.0f, 0.6f, 1.0f}) {
        swingAmount = sw;
        track().events = {};
        std::uniform_int_distribution<std::uint32_t> tick(0, 2 * 3840 + 200);
        std::uniform_int_distribution<int> pick(0, 5);
        for (int i = 0; i < 300; ++i)
            track().events.push_back(noteAt(tick(rng), static_cast<std::uint16_t>(pick(rng)), 120));
        // Without a valid frame noteAt searches the list; these answers are kept as the reference
        // for the map built by beginFrame below.
        nav.frameValid = false;
        std::vector<int> scanned;
        for (int r = 0; r < 6; ++r)
            for (int s = 0; s < nav.totalSteps(); ++s)
                scanned.push_back(nav.noteAt(r, s));
        nav.beginFrame();
        std::size_t k = 0;
        for (int r = 0; r < 6; ++r)
            for (int s = 0; s < nav.totalSteps(); ++s) {
                int const got = nav.noteAt(r, s);
                ASSERT_EQ(got, scanned[k++]) << "row " << r << " step " << s;
                // No earlier note may belong to the same cell, so both ways of looking up return
                // the lowest index.
                if (got >= 0)
                    for (int j = 0; j < got; ++j) {
                        auto const& e = track().events[static_cast<std::size_t>(j)];
                        EXPECT_FALSE(e.n == r && nav.stepOf(e.t) == s) << "earlier note " << j;
                    }
            }
        // The next round replaces the events and the swing, which would leave the map pointing at
        // the old ones.
        nav.frameValid = false;
    }
}

TEST_F(GridNavTest, RowNoteCallbackMapsRowsToNotes) {
    // Without this callback a row's number is its note number; here row 0 stands for note 36.
    nav.rowNoteFn = [](int r) { return static_cast<std::uint16_t>(r + 36); };
    track().events = {noteAt(240, 36, 120), noteAt(240, 37, 120)};
    EXPECT_EQ(nav.noteAt(0, 1), 0);
    EXPECT_EQ(nav.noteAt(1, 1), 1);
    EXPECT_EQ(nav.noteAt(2, 1), -1);
}

TEST_F(GridNavTest, EraseKeepsSelectionAndPadIndexesOnTheirNotes) {
    track().events = {noteAt(0, 0, 120), noteAt(240, 1, 120), noteAt(480, 2, 120), noteAt(720, 3, 120)};
    nav.selection = 2;
    nav.padEvents[0] = 0;
    nav.padEvents[5] = 3;
    nav.padEvents[9] = 1;
    // Indexes above the erased one drop by one, those below stay, and one that named the erased
    // note is cleared: selection 2 becomes 1, pad 5 goes from 3 to 2, pad 9 is emptied.
    nav.erase(1);
    ASSERT_EQ(track().events.size(), 3u);
    EXPECT_EQ(nav.selection, 1u);
    EXPECT_EQ(track().events[*nav.selection].n, 2);
    EXPECT_EQ(nav.padEvents[0], 0u);
    EXPECT_EQ(nav.padEvents[5], 2u);
    EXPECT_EQ(track().events[*nav.padEvents[5]].n, 3);
    EXPECT_FALSE(nav.padEvents[9]);
    nav.erase(1);  // the selected note
    EXPECT_FALSE(nav.selection);
    nav.erase(99);  // past the list: nothing
    EXPECT_EQ(track().events.size(), 2u);
    // A stale selection past the list falls back to the cursor's cell.
    nav.selection = 7;
    nav.row = 0;
    EXPECT_EQ(nav.selected(), &track().events[0]);
}

TEST_F(GridNavTest, CopyFromTextNamesBarBeatAndSubStep) {
    EXPECT_EQ(nav.copyFromText(), "");
    nav.clip = noteAt(0, 0, 120);
    struct Case {
        int step;
        bool withSequence;
        std::uint8_t den;
        char const* text;
    } const cases[] = {
        {0, true, 4, "1.1.1"}, {5, true, 4, "1.2.2"}, {17, true, 4, "2.1.2"},
        {5, true, 8, "1.3.2"},  // 7/8 beats of 480 ticks
        {18, false, 4, "2.1.3"},
    };
    for (Case const& c : cases) {
        seq->bars = 4;
        seq->num = c.den == 8 ? 7 : 4;
        seq->den = c.den;
        showSequence = c.withSequence;
        nav.clipStep = c.step;
        EXPECT_EQ(nav.copyFromText(), c.text) << c.step;
    }
}

}  // namespace
}  // namespace orvl
