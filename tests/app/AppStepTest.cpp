/*
 * Checks recording and erasing notes from the pads at the current step position, and how long a
 * held pad makes its note. The fixture answers for the main screen: it supplies the position and
 * collects the requests to step on. Tests set the position, record, move the clock and release the
 * pad, then read the track's events; the held mark links stepRecord to the later stepPadUp.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AppFixture.h"

namespace orvl::test {
namespace {

using NoteLength = StepRecordSettings::NoteLength;

class AppStep : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        arm(0);
    }
    // Both functions use the fixture's members at the time of the call, so a test can move
    // position or clear hasPosition afterwards without arming again.
    void arm(int track) {
        app->ui.currentSequenceId = seqId();
        app->ui.currentTrack = track;
        mainLinkStandIn(*app).stepPositionFn = [this]() -> std::optional<StepPosition> {
            if (!hasPosition)
                return std::nullopt;
            return position;
        };
        mainLinkStandIn(*app).stepNowFn = [this](int steps) { stepNowCalls.push_back(steps); };
    }
    Track& track(int i = 0) { return seq().tracks[static_cast<std::size_t>(i)]; }
    void note(int t, int n, int trackIndex = 0) {
        NoteEvent e;
        e.t = static_cast<std::uint32_t>(t);
        e.n = static_cast<std::uint16_t>(n);
        e.d = 10;
        track(trackIndex).events.push_back(e);
    }
    std::vector<std::uint32_t> ticksOf(int n) {
        std::vector<std::uint32_t> out;
        for (NoteEvent const& e : track().events)
            if (e.n == n)
                out.push_back(e.t);
        return out;
    }

    StepPosition position{0, 1920};
    bool hasPosition = true;
    std::vector<int> stepNowCalls;
};

// A keygroup adds 36 to the pad and wraps at 128, so pad 100 gives 136 - 128 = 8. A track with its
// own length folds the position into it: 2000 - 1920 = 80. Erasing must map pad and tick the same
// way, or it would miss the note.
TEST_F(AppStep, NotesFollowTheProgramAndTheTracksOwnLength) {
    Program& keys = project->addProgram("Keys", ProgramType::Keygroup);
    Program& synth = project->addProgram("Synth", ProgramType::Midi);
    track(1).program = keys.id;
    struct Case {
        int trackIndex;
        std::uint32_t program;  // 0 keeps the track's
        bool ownLength;
        int pad;
        std::uint32_t tick;
        std::uint16_t note;
    };
    Case const cases[] = {
        {0, 0, false, 5, 2000, 5},           // drum: the pad
        {1, 0, false, 5, 2000, 41},          // keygroup: note = pad + 36
        {1, 0, false, 100, 2000, 8},         // ... wrapped into 0 to 127
        {1, synth.id, false, 24, 2000, 60},  // MIDI program
        {0, 0, true, 5, 80, 5},              // own length 1920: NOW folds
    };
    for (Case const& c : cases) {
        Track& t = track(c.trackIndex);
        t.events.clear();
        if (c.program)
            t.program = c.program;
        t.lenFollows = !c.ownLength;
        t.len = c.ownLength ? 1920 : 0;
        arm(c.trackIndex);
        position = {0, 2000};
        app->stepRecord(c.pad, 100, -1);
        ASSERT_EQ(t.events.size(), 1u) << "pad " << c.pad;
        EXPECT_EQ(t.events[0].t, c.tick) << "pad " << c.pad;
        EXPECT_EQ(t.events[0].n, c.note) << "pad " << c.pad;

        // Erasing finds the same note at the same place.
        app->stepErase(c.pad);
        EXPECT_TRUE(t.events.empty()) << "pad " << c.pad;
    }
}

TEST_F(AppStep, WithoutTheMainScreenOrAnArmedTrackNothingHappens) {
    hasPosition = false;
    app->stepRecord(5, 100, 5);
    // Placed at the default position's tick, so an erase that went ahead without a position would
    // remove it.
    note(1920, 5);
    app->stepErase(5);
    EXPECT_EQ(ticksOf(5), std::vector<std::uint32_t>{1920});
    EXPECT_FALSE(app->heldStep(5).active);

    hasPosition = true;
    app->ui.currentTrack = 7;
    app->stepRecord(5, 100, 5);
    app->stepErase(5);
    EXPECT_EQ(track().events.size(), 1u);
    EXPECT_FALSE(app->heldStep(5).active);
}

// At 120 BPM and 960 ticks a beat, a millisecond is 1.92 ticks: 500 gives 960, 10 gives 19.2 cut
// to 19, and 0 is raised to 1 so the note keeps a length. The auto step waits for the release and
// comes once.
TEST_F(AppStep, HoldToLengthAndAutoStepAtTheRelease) {
    struct Case {
        NoteLength mode;
        bool autoStep;
        std::uint64_t heldMs;
        std::uint32_t length;
    };
    Case const cases[] = {
        {NoteLength::kAsPlayed, false, 500, 960},  // half a second at 120 BPM
        {NoteLength::kAsPlayed, true, 10, 19},
        {NoteLength::kAsPlayed, false, 0, 1},      // a release in the same millisecond
        {NoteLength::kTcPercent, true, 500, 240},  // the step's length stays
    };
    for (Case const& c : cases) {
        track().events.clear();
        stepNowCalls.clear();
        position = {3, 960};
        app->stepSettings.noteLength = c.mode;
        app->stepSettings.autoStep = c.autoStep;
        // 21 is the pad recorded and 5 the pad held; the mark and the release go by the 5.
        app->stepRecord(21, 100, 5);  // bank B pad 5
        ASSERT_TRUE(app->heldStep(5).active);
        clock.advanceMillis(c.heldMs);
        app->stepPadUp(5);
        EXPECT_FALSE(app->heldStep(5).active);
        ASSERT_EQ(track().events.size(), 1u);
        EXPECT_EQ(track().events[0].d, c.length) << c.heldMs << " ms";
        EXPECT_EQ(stepNowCalls, c.autoStep ? std::vector<int>{1} : std::vector<int>{});

        // A second release, or one of another pad, does nothing.
        app->stepPadUp(5);
        app->stepPadUp(6);
        EXPECT_EQ(stepNowCalls.size(), c.autoStep ? 1u : 0u);
    }
}

// The mark belongs to the note it was made with, not to the present position: the release at 1200
// still sets the note at 960, 250 ms becoming 480 ticks, while the unheld one keeps 240.
TEST_F(AppStep, TheHeldLengthGoesToTheNoteRecordedEvenAfterNowMoved) {
    app->stepSettings.noteLength = NoteLength::kAsPlayed;
    position = {3, 960};
    app->stepRecord(2, 100, 2);
    position = {3, 1200};
    app->stepRecord(2, 100, -1);  // not held
    clock.advanceMillis(250);
    app->stepPadUp(2);
    for (NoteEvent const& e : track().events)
        EXPECT_EQ(e.d, e.t == 960 ? 480u : 240u) << e.t;
    // Without an armed track the mark is cleared and nothing is changed.
    app->stepRecord(3, 100, 3);
    app->ui.currentTrack = 9;
    app->stepPadUp(3);
    EXPECT_FALSE(app->heldStep(3).active);
}

}  // namespace
}  // namespace orvl::test
