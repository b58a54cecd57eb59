/*
 * Checks how step recording turns a pad hit into a note, replaces an earlier one, erases around
 * NOW and tracks a held pad until its release. The fixture's record and erase helpers read `now`,
 * `timeCorrect` and `settings` when called, so a case sets those members first and then looks at
 * the track's events. Erasing, finding the held note and working out its length are static and
 * take the track or the held step as an argument; only recording, `held` and `release` go through
 * the `steps` object.
 */
#include <gtest/gtest.h>

#include <vector>

#include "model/Project.h"
#include "sequencer/StepRecorder.h"

namespace orvl {
namespace {

using NoteLength = StepRecordSettings::NoteLength;

// A drum program on the first of two tracks; notes entered at NOW 1920 unless a case says otherwise.
class StepRecorderTest : public ::testing::Test {
protected:
    // Only track 0 plays the drum program; track 1 gets program 0. The reference from emplace_back
    // is used only until the next pass adds another track, because growing the list may move the
    // earlier ones.
    StepRecorderTest() {
        kit = project.addProgram("Kit", ProgramType::Drum).id;
        Sequence& s = project.addSequence("Seq");
        for (int i = 0; i < 2; ++i) {
            Track& t = s.tracks.emplace_back();
            t.id = project.newId();
            t.program = i == 0 ? kit : 0;
        }
    }
    Track& track(int i = 0) { return project.sequences.front().tracks[static_cast<std::size_t>(i)]; }
    Program const* programOf(Track const& t) const { return project.findProgram(t.program); }
    // The -1 and 0 stand where the held-pad test passes slot 5 and press time 7000.
    void record(int pad, unsigned char velocity, int trackIndex = 0) {
        Track& t = track(trackIndex);
        steps.record(t, programOf(t), pad, now, timeCorrect, velocity, -1, 0, settings);
    }
    bool erase(int pad, int trackIndex = 0) {
        Track& t = track(trackIndex);
        return StepRecorder::erase(t, programOf(t), pad, now, timeCorrect);
    }
    // Appends straight to the event list without going through the recorder and without sorting.
    // The erase test relies on that: pad 6's note at 1920 is stored after pad 5's note at 2040.
    void note(int t, int n) {
        NoteEvent e;
        e.t = static_cast<std::uint32_t>(t);
        e.n = static_cast<std::uint16_t>(n);
        e.d = 10;
        track().events.push_back(e);
    }
    // Gives the ticks in storage order, not sorted, so comparisons also check the order in which
    // the notes are kept.
    std::vector<std::uint32_t> ticksOf(int n) {
        std::vector<std::uint32_t> out;
        for (NoteEvent const& e : track().events)
            if (e.n == n)
                out.push_back(e.t);
        return out;
    }

    Project project;
    std::uint32_t kit = 0;
    StepRecorder steps;
    StepRecordSettings settings;
    std::uint32_t now = 1920;
    int timeCorrect = 0;
};

TEST_F(StepRecorderTest, StepRecordLengthFollowsTheTimeCorrectStepAndTheOptions) {
    struct Case {
        int timeCorrect;
        NoteLength mode;
        int percent;
        std::uint32_t length;
    };
    // The length is the step times the percentage, with the fraction dropped: choice 3 is 240
    // ticks, so 50 % gives 120 and the clamped 1 % gives 2 from 2.4. Choice 4 is 160 ticks, and
    // 400 % of it is 640.
    Case const cases[] = {
        {0, NoteLength::kTcPercent, 100, 240},  // off: a sixteenth
        {3, NoteLength::kTcPercent, 50, 120},   // 1/16 at 50 %
        {1, NoteLength::kTcPercent, 100, 480},
        {4, NoteLength::kTcPercent, 400, 640},
        {3, NoteLength::kTcPercent, 1000, 960},  // clamped to 400 %
        {3, NoteLength::kTcPercent, 0, 2},       // clamped to 1 %
        {8, NoteLength::kTcPercent, 1, 1},       // never below one tick
        {2, NoteLength::kAsPlayed, 50, 320},     // the step until the release sets it
    };
    for (Case const& c : cases) {
        // Starts each case from an empty track, so the single event found below is the one just
        // recorded.
        track().events.clear();
        timeCorrect = c.timeCorrect;
        settings.noteLength = c.mode;
        settings.lengthPercent = c.percent;
        record(5, 90);
        ASSERT_EQ(track().events.size(), 1u);
        NoteEvent const& e = track().events[0];
        EXPECT_EQ(e.d, c.length) << "choice " << c.timeCorrect << " at " << c.percent << " %";
        EXPECT_EQ(e.t, 1920u);
        EXPECT_EQ(e.n, 5);
        EXPECT_EQ(e.v, 90);
        EXPECT_EQ(e.sl, -1);
        EXPECT_EQ(e.tu, -1000.0f);
        EXPECT_EQ(e.pr, 100);
        EXPECT_EQ(e.ra, 1);
    }
}

TEST_F(StepRecorderTest, ASecondHitAtTheSameNowReplacesTheFirst) {
    note(1920, 6);
    record(5, 60);
    record(5, 110);
    ASSERT_EQ(ticksOf(5), std::vector<std::uint32_t>{1920});
    EXPECT_EQ(ticksOf(6), std::vector<std::uint32_t>{1920});  // another pad's note stays
    for (NoteEvent const& e : track().events)
        if (e.n == 5) {
            EXPECT_EQ(e.v, 110);
        }
}

TEST_F(StepRecorderTest, StepEraseRemovesThePadsNotesAroundNow) {
    struct Case {
        int timeCorrect;
        std::vector<std::uint32_t> left;
    };
    // Notes of pad 5 at these ticks around NOW 1920, and one of pad 6 at NOW.
    std::vector<int> const at = {1790, 1800, 1910, 1920, 2030, 2039, 2040};
    // The window is half a step either side, with the lower edge included and the upper one not.
    // For 1/16 that is 1800 to 2039, so 1800 goes and 2040 stays; for 1/64 it is 1890 to 1949,
    // which takes only 1910 and 1920.
    Case const cases[] = {
        {3, {1790, 2040}},                          // 1/16: from NOW - 120 up to NOW + 120 excluded
        {0, {1790, 1800, 1910, 2030, 2039, 2040}},  // off: only at NOW
        {7, {1790, 1800, 2030, 2039, 2040}},        // 1/64: 30 either side
    };
    for (Case const& c : cases) {
        track().events.clear();
        for (int t : at)
            note(t, 5);
        note(1920, 6);
        timeCorrect = c.timeCorrect;
        EXPECT_TRUE(erase(5)) << "choice " << c.timeCorrect;
        EXPECT_EQ(ticksOf(5), c.left) << "choice " << c.timeCorrect;
        EXPECT_EQ(ticksOf(6), std::vector<std::uint32_t>{1920});
        EXPECT_FALSE(erase(7)) << "no note of that pad";
    }
}

TEST_F(StepRecorderTest, AHeldPadKeepsItsStepUntilItsRelease) {
    timeCorrect = 3;
    now = 960;
    steps.record(track(), programOf(track()), 21, now, timeCorrect, 100, 5, 7000, settings);
    // This refers to the recorder's own slot, while `release` below hands back a HeldStep by value
    // that can still be used after the slot is inactive.
    HeldStep const& held = steps.held(5);
    ASSERT_TRUE(held.active);
    EXPECT_EQ(held.tick, 960u);
    EXPECT_EQ(held.note, 21);
    EXPECT_EQ(held.pressMs, 7000u);
    ASSERT_NE(StepRecorder::heldNote(track(), held), nullptr);
    // The press was at 7000 ms, so 500 ms at two beats a second is one beat, 960 ticks.
    EXPECT_EQ(StepRecorder::heldLength(held, 7500, 120.0), 960u);  // half a second at 120 BPM
    EXPECT_EQ(StepRecorder::heldLength(held, 6000, 120.0), 1u) << "a clock behind the press";

    std::optional<HeldStep> const released = steps.release(5);
    ASSERT_TRUE(released);
    EXPECT_FALSE(steps.held(5).active);
    EXPECT_FALSE(steps.release(5)) << "released once";
    // Slots -1 and 16 lie outside the range and give an empty result, as does a slot that holds
    // nothing.
    EXPECT_FALSE(steps.release(-1));
    EXPECT_FALSE(steps.release(16));
    // The held step does not keep its note alive. With the events gone the lookup gives null, so a
    // caller has to test the pointer before setting a length.
    track().events.clear();
    EXPECT_EQ(StepRecorder::heldNote(track(), *released), nullptr);
}

}  // namespace
}  // namespace orvl
