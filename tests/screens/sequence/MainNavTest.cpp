/*
 * Checks how the sequence screen's navigation steps the cursor, turns knob positions into values,
 * moves the selection, adds sequences and tracks and builds the view to draw. A test hands a
 * Project to a MainNav, drives the navigation and then reads both, because edits such as bars,
 * time signature and swing land in the project, while cursor, focus and step grid stay in the
 * navigation. Where the moment of a call matters, the test sets a hook that records it.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "screens/sequence/MainNav.h"
#include "sequencer/TimeBase.h"
#include "sequencer/TimeGrid.h"

using namespace orvl;

namespace {

// A project of `sequences` one-bar 4/4 sequences with `tracks` tracks each.
Project projectOf(int sequences, int tracks = 1, int bars = 1) {
    Project p;
    for (int i = 0; i < sequences; ++i) {
        Sequence& s = p.addSequence("Seq");
        s.bars = static_cast<std::uint16_t>(bars);
        // loopEnd is counted in bars, so the loop ends where the sequence does.
        s.loopEnd = static_cast<std::uint32_t>(bars);
        for (int t = 0; t < tracks; ++t) {
            Track& tr = s.tracks.emplace_back();
            // The track gets an id but no name, which is why the view test later reads "Track 01".
            tr.id = p.newId();
        }
    }
    return p;
}

// Sets the shared swing algorithm for one scope and puts the old value back on leaving it, even
// when an assertion ends the test early. Without that, later tests would step with whatever
// algorithm ran last.
struct SwingAlgorithm {
    explicit SwingAlgorithm(int v) : old(swingAlgorithmSetting().exchange(v)) {}
    ~SwingAlgorithm() { swingAlgorithmSetting().store(old); }
    int old;
};

}  // namespace

TEST(MainNavStep, SixteenthStepsWrapAndSwingOddSteps) {
    struct Case {
        int swing;
        int algorithm;
        std::uint32_t oddOffset;
    } const cases[] = {{50, 0, 0}, {75, 0, 120}, {75, 1, 120}, {54, 0, 20}, {54, 1, 10}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.swing * 10 + c.algorithm);
        SwingAlgorithm algorithm(c.algorithm);
        Project p = projectOf(1);
        MainNav nav(p);
        nav.setSwing(c.swing);
        std::vector<std::uint32_t> hooked;
        nav.stepHook = [&](std::uint32_t t) { hooked.push_back(t); };
        for (std::uint32_t k = 1; k <= 16; ++k) {
            nav.stepNow(1);
            // The bar has 16 steps of 240 ticks, so the 16th step forward wraps to step 0 at tick
            // 0.
            std::uint32_t const step = k % 16;
            EXPECT_EQ(nav.cursorTick, step * 240 + (step % 2 ? c.oddOffset : 0));
        }
        EXPECT_EQ(nav.cursorTick, 0u);
        nav.stepNow(-1);
        // One step back from the start wraps to step 15, 15 * 240 = 3600, which is odd and so
        // takes the swing offset.
        EXPECT_EQ(nav.cursorTick, 3600 + c.oddOffset);
        // Sixteen steps forward and one back: the hook fires once for each, with the tick already
        // swung.
        EXPECT_EQ(hooked.size(), 17u);
        EXPECT_EQ(hooked.back(), nav.cursorTick);
    }
}

TEST(MainNavStep, GridOffStepsSingleTicksAndNoSequenceDoesNothing) {
    Project p = projectOf(1);
    MainNav nav(p);
    // With the grid off a step is one tick, so going back from 0 wraps to 3840 - 1.
    nav.timeCorrect = 0;
    nav.stepNow(-1);
    EXPECT_EQ(nav.cursorTick, 3839u);

    Project empty;
    MainNav none(empty);
    bool fired = false;
    none.stepHook = [&](std::uint32_t) { fired = true; };
    none.stepNow(1);
    EXPECT_FALSE(fired);
    // Without a sequence the call returns before it counts the step or fires the hook.
    EXPECT_EQ(none.stepCount, 0);
}

TEST(MainNavStep, StepsGoOnFromThePlayPosition) {
    Project p = projectOf(1);
    MainNav nav(p);
    nav.followPlay(1000);  // inside step 4 of 1/16
    nav.stepNow(1);
    // Tick 1000 lies between step 4 at 960 and step 5 at 1200. A step forward goes to the next
    // grid line, not to 1000 + 240.
    EXPECT_EQ(nav.cursorTick, 5u * 240);
    nav.timeCorrect = 0;
    nav.followPlay(77);
    nav.stepNow(-1);
    EXPECT_EQ(nav.cursorTick, 76u);
}

TEST(MainNavKnobs, TimeCorrectBandsPutOffAtTheTop) {
    Project p = projectOf(1);
    MainNav nav(p);
    // The edges fit nine even bands over 128 positions, cut down: 14 * 9 / 128 is 0 and 15 * 9 /
    // 128 is 1, while 113 gives 7 and 114 gives 8, the last band.
    std::pair<int, char const*> const cases[] = {{0, "1/8"}, {14, "1/8"}, {15, "1/8T"}, {113, "1/64T"}, {114, "OFF"}, {127, "OFF"}};
    for (auto [position, label] : cases) {
        nav.knobAbs(1, position, false);
        EXPECT_STREQ(timeCorrectLabel(nav.timeCorrect), label) << position;
    }
}

// Whatever position sets a value, the takeover range of that value holds the position.
TEST(MainNavKnobs, RangeOfTheValueSetHoldsThePosition) {
    for (int knob = 0; knob < 3; ++knob) {
        for (bool shift : {false, true}) {
            // Each pairing of knob and shift starts from its own project, but the 128 positions
            // then run over the same state, so each one replaces the value set before it.
            Project p = projectOf(1, 1, 8);
            MainNav nav(p);
            for (int v = 0; v < 128; ++v) {
                nav.knobAbs(knob, v, shift);
                int lo = -1, hi = -1;
                ASSERT_TRUE(nav.knobRange(knob, shift, lo, hi));
                EXPECT_LE(lo, v) << knob << shift << " at " << v;
                EXPECT_GE(hi, v) << knob << shift << " at " << v;
            }
        }
    }
}

TEST(MainNavKnobs, ValuesNoPositionGivesAndMissingSequence) {
    Project p = projectOf(1, 1, 3);
    MainNav nav(p);
    int lo = -1, hi = -1;
    ASSERT_TRUE(nav.knobRange(0, false, lo, hi));  // 3 bars lies between ladder 2 and 4
    // No position gives 3 bars, so the range is the two neighbours where the knob passes from 2 to
    // 4: 31 is the last position of one and 32 the first of the other.
    EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(31, 32));
    p.sequences[0].bars = 100;
    ASSERT_TRUE(nav.knobRange(0, false, lo, hi));
    EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(127, 127));
    // setSwing holds 80 to its top of 75, which position 127 alone gives.
    nav.setSwing(80);
    ASSERT_TRUE(nav.knobRange(2, false, lo, hi));
    EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(127, 127));
    p.sequences[0].num = 17;  // not offered by the knob
    ASSERT_TRUE(nav.knobRange(1, true, lo, hi));
    EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(0, 0));
    EXPECT_FALSE(nav.knobRange(3, false, lo, hi));

    Project empty;
    MainNav none(empty);
    // Bars and time signature belong to a sequence, so without one there is no range. The time
    // correct value is kept in the navigation and still has its range.
    EXPECT_FALSE(none.knobRange(0, false, lo, hi));
    EXPECT_FALSE(none.knobRange(1, true, lo, hi));
    EXPECT_TRUE(none.knobRange(1, false, lo, hi));
}

TEST(MainNavKnobs, TimeSigKnobGoesThroughTheHookOrStraightIn) {
    Project p = projectOf(1);
    MainNav nav(p);
    // An entry is two positions wide, so 4 and 5 both give entry 2.
    nav.knobAbs(1, 2 * 2 + 1, true);  // entry 2: 3/4
    EXPECT_EQ(p.sequences[0].num, 3);
    std::vector<TimeSignature> asked;
    // With the hook set, the knob only passes the signature on: the sequence stays at 3 until the
    // hook's owner changes it.
    nav.timeSigHook = [&](TimeSignature s) { asked.push_back(s); };
    nav.knobAbs(1, 127, true);
    EXPECT_EQ(asked, (std::vector<TimeSignature>{{16, 32}}));
    EXPECT_EQ(p.sequences[0].num, 3);
}

TEST(MainNavKnobs, BarsAndShiftTiming) {
    Project p = projectOf(1);
    MainNav nav(p);
    nav.knobAbs(0, 127, false);
    EXPECT_EQ(p.sequences[0].bars, 128);
    nav.knobAbs(0, 40, true);
    // With shift held the knob counts single bars from 1, so position 40 gives 41.
    EXPECT_EQ(p.sequences[0].bars, 41);
    nav.knobAbs(2, 0, true);
    EXPECT_EQ(nav.shiftTiming(), -11);
    nav.knobAbs(2, 127, true);
    EXPECT_EQ(nav.shiftTiming(), 11);
    nav.knobAbs(2, 127, false);
    EXPECT_EQ(nav.swing(), 75);
}

TEST(MainNavSwing, CycleStepsTheSwingListAndWraps) {
    // A step goes to the next list entry above the value, so 73 gives 75 and the top wraps to 50.
    // 49 gives 54 just as 50 does, because swing does not go below 50.
    std::pair<int, int> const cases[] = {{73, 75}, {75, 50}, {49, 54}, {50, 54}, {66, 71}};
    Project p;
    MainNav nav(p);
    for (auto [from, to] : cases) {
        nav.setSwing(from);
        nav.cycleSwing(1);
        EXPECT_EQ(nav.swing(), to) << from;
    }
    nav.setSwing(50);
    nav.cycleSwing(-1);
    EXPECT_EQ(nav.swing(), 75);
}

TEST(MainNavSelect, WhichSelectionsFireTheArmHook) {
    Project p = projectOf(3, 2);
    MainNav nav(p);
    std::vector<std::pair<std::uint32_t, int>> armed;
    nav.armHook = [&](std::uint32_t id, int t) { armed.emplace_back(id, t); };

    nav.select(1, 9);  // past the last track: the last one
    EXPECT_EQ(armed.back(), std::make_pair(p.sequences[1].id, 1));
    nav.selectSequence(1);  // unchanged: no hook
    // An index past the last sequence is ignored here, so the count stays at 1.
    nav.selectSequence(7);
    EXPECT_EQ(armed.size(), 1u);
    nav.selectSequence(2);
    EXPECT_EQ(armed.back(), std::make_pair(p.sequences[2].id, 0));
    nav.reselectSequence(2);  // fires even when nothing changed
    EXPECT_EQ(armed.size(), 3u);
    // reselectSequence holds a bad index to the range instead of ignoring it: -4 selects sequence
    // 0 and arms it, the fourth call.
    nav.reselectSequence(-4);
    EXPECT_EQ(armed.back(), std::make_pair(p.sequences[0].id, 0));
    nav.fireArmHook();
    EXPECT_EQ(armed.size(), 5u);

    Project empty;
    MainNav none(empty);
    // The copied hook still writes to armed, so a call from the empty project would raise the
    // count above 5.
    none.armHook = nav.armHook;
    // Stale indices must come back to 0 when there is no sequence to point at.
    none.seqIndex = none.trackIndex = 3;
    none.select(2, 2);
    none.reselectSequence(1);
    none.fireArmHook();
    EXPECT_EQ(std::make_pair(none.seqIndex, none.trackIndex), std::make_pair(0, 0));
    EXPECT_EQ(armed.size(), 5u);
}

// Focus moves by a difference and stops at 0 and 4 without wrapping: 3 + 9 ends at 4.
TEST(MainNavSelect, FocusStaysInItsFivePlaces) {
    Project p;
    MainNav nav(p);
    nav.moveFocus(-1);
    EXPECT_EQ(nav.focus, 0);
    nav.moveFocus(3);
    EXPECT_EQ(nav.focus, 3);
    nav.moveFocus(9);
    EXPECT_EQ(nav.focus, 4);
}

TEST(MainNavAdd, NewSequenceCopiesTheCurrentOnesFrameAndEmptyTracks) {
    Project p = projectOf(1, 2, 8);
    Sequence& s = p.sequences[0];
    s.num = 3;
    s.bpm = 133;
    s.loop = false;
    s.loopStart = 2;
    s.tracks[1].name = "Bass";
    s.tracks[1].program = 77;
    // The source track needs a note and an automation event, or finding the new track empty would
    // prove nothing.
    s.tracks[1].events.push_back(NoteEvent{});
    s.tracks[1].automation.push_back(AutoEvent{});
    MainNav nav(p);
    std::vector<std::pair<std::uint32_t, int>> armed;
    nav.armHook = [&](std::uint32_t id, int t) { armed.emplace_back(id, t); };
    // Ids are handed out upwards, so an id above this one was made by addSequence and not copied
    // from the source.
    std::uint32_t const lastId = p.lastId;

    ASSERT_EQ(nav.addSequence(), 1);
    Sequence const& n = p.sequences[1];
    EXPECT_EQ(n.name, "Sequence 02");
    EXPECT_EQ(std::make_tuple(n.bars, n.num, n.bpm, n.loop, n.loopStart, n.loopEnd),
              std::make_tuple(std::uint16_t{8}, std::uint8_t{3}, 133.0, false, 0u, 8u));
    ASSERT_EQ(n.tracks.size(), 2u);
    EXPECT_EQ(n.tracks[1].name, "Bass");
    EXPECT_EQ(n.tracks[1].program, 77u);
    EXPECT_TRUE(n.tracks[1].events.empty());
    EXPECT_TRUE(n.tracks[1].automation.empty());
    EXPECT_GT(n.tracks[0].id, lastId);
    EXPECT_NE(n.tracks[0].id, n.tracks[1].id);
    EXPECT_EQ(armed.back(), std::make_pair(n.id, 0));
    // The new sequence becomes the current one, with its first track selected.
    EXPECT_EQ(std::make_pair(nav.seqIndex, nav.trackIndex), std::make_pair(1, 0));
}

TEST(MainNavAdd, RefusalsAtTheLimitsAndTheFirstSequence) {
    Project full = projectOf(128);
    MainNav nav(full);
    EXPECT_EQ(nav.addSequence(), -1);
    EXPECT_EQ(full.sequences.size(), 128u);
    // 128 sequences are the limit. Taking one away makes room again, and the new one gets index
    // 127 and number 128.
    full.sequences.pop_back();
    EXPECT_EQ(nav.addSequence(), 127);
    EXPECT_EQ(full.sequences.back().name, "Sequence 128");

    Project wide = projectOf(1, 128);
    MainNav w(wide);
    EXPECT_EQ(w.addTrack(), -1);

    Project empty;
    MainNav e(empty);
    EXPECT_EQ(e.addTrack(), -1);
    // With no sequence to copy from, addSequence makes one track from defaults, so a project never
    // starts with a trackless sequence by this way.
    ASSERT_EQ(e.addSequence(), 0);
    ASSERT_EQ(empty.sequences[0].tracks.size(), 1u);
    Track const& t = empty.sequences[0].tracks[0];
    EXPECT_EQ(t.name, "Track 01");
    EXPECT_EQ(std::make_tuple(t.type, t.program, t.level, t.midiCh), std::make_tuple(std::int8_t{0}, 0u, 1.0f, 1));
}

TEST(MainNavAdd, NewTrackTakesTypeAndProgramOfTheCurrent) {
    Project p = projectOf(1, 2);
    p.sequences[0].tracks[1].type = 2;
    p.sequences[0].tracks[1].program = 9;
    MainNav nav(p);
    // Set directly, not through select, so the hook does not fire and armed holds only the call
    // made by addTrack.
    nav.trackIndex = 1;
    std::vector<int> armed;
    nav.armHook = [&](std::uint32_t, int t) { armed.push_back(t); };
    ASSERT_EQ(nav.addTrack(), 2);
    Track const& t = p.sequences[0].tracks[2];
    EXPECT_EQ(t.name, "Track 03");
    EXPECT_EQ(t.type, 2);
    EXPECT_EQ(t.program, 9u);
    EXPECT_EQ(t.id, p.lastId);
    EXPECT_EQ(armed, std::vector<int>{2});
}

TEST(MainNavView, PositionTempoAndSignatureAtTheCursor) {
    Project p = projectOf(1, 1, 4);
    Sequence& s = p.sequences[0];
    s.name = "Verse";
    // From bar index 2, the third bar, the signature is 3/8: 3 * 480 = 1440 ticks a bar.
    s.tsig.push_back(SigChange{2, 3, 8});
    s.bpm = 100;
    s.setTempoChange(4000, 119.99);
    s.tracks[0].program = 5;  // names no program
    MainNav nav(p);
    nav.timeCorrect = 4;

    MainView v = nav.view();
    // Bars and beats count from 1, ticks from 0. The tempo change at tick 4000 is not reached yet,
    // so the sequence's own 100 shows.
    EXPECT_EQ(std::make_tuple(v.bar, v.beat, v.tick, v.tempo), std::make_tuple(1, 1, 0u, 100.0));
    EXPECT_EQ(v.trackName, "Track 01");
    EXPECT_EQ(v.programName, "None");
    EXPECT_EQ(v.tcLabel, "1/16T");
    EXPECT_EQ(v.seqName, "Verse");
    EXPECT_FALSE(v.isDrum);

    nav.cursorTick = 2 * 3840 + 480 + 95;  // bar 3 in 3/8: beats of 480 ticks
    v = nav.view();
    EXPECT_EQ(std::make_tuple(v.bar, v.beat, v.tick), std::make_tuple(3, 2, 95u));
    EXPECT_EQ(std::make_pair(v.sigNum, v.sigDen), std::make_pair(3, 8));
    EXPECT_DOUBLE_EQ(v.tempo, 119.99);
    // Two bars of 4/4 and two of 3/8 make 7680 + 2880 = 10560 ticks.
    EXPECT_EQ(v.seqLength, 2u * 3840 + 2 * 1440);
    p.bpmIsMaster = true;
    // With bpmIsMaster set, neither 100 nor 119.99 shows but 90, a tempo this test leaves at its
    // default.
    EXPECT_DOUBLE_EQ(nav.view().tempo, 90.0);
}

TEST(MainNavView, DrumProgramPadsOfTheBank) {
    Project p = projectOf(1);
    Program& prog = p.addProgram("Kit", ProgramType::Drum);
    prog.pads[17].layers.push_back(Layer{});
    prog.pads[17].layers.back().sample = 3;
    prog.pads[18].layers.push_back(Layer{});  // a layer without a sample
    p.sequences[0].tracks[0].program = prog.id;
    p.sequences[0].tracks[0].name = "Drums";
    MainNav nav(p);
    // Bank 1 starts at pad 16, so pads 16, 17 and 18 show in slots 0, 1 and 2. A layer counts as a
    // sound only when it names a sample.
    nav.padBank = 1;
    MainView const v = nav.view();
    EXPECT_TRUE(v.isDrum);
    EXPECT_EQ(v.programName, "Kit");
    EXPECT_EQ(v.trackName, "Drums");
    EXPECT_TRUE(v.padHasSound[1]);
    EXPECT_FALSE(v.padHasSound[2]);
    EXPECT_FALSE(v.padHasSound[0]);
}

TEST(MainNavSettings, ShownFromTheProjectAndSetInIt) {
    Project p;
    // Swing is stored as 0 to 1 for 50 to 75 percent: 0.17 * 25 is 4.25, shown as 54.
    p.tcSwing = 0.17f;  // between two percents, as another program may write it
    p.tcStrength = 2.0f;
    p.tcShift = -30;
    MainNav nav(p);
    EXPECT_EQ(std::make_tuple(nav.swing(), nav.strength(), nav.shiftTiming()), std::make_tuple(54, 100, -11));
    nav.setSwing(54);  // what it shows already: the value read stays
    // Writing 54 back would store 4 / 25 = 0.16 and lose the finer value.
    EXPECT_FLOAT_EQ(p.tcSwing, 0.17f);
    nav.setSwing(90);
    nav.setStrength(50);
    nav.setShiftTiming(4);
    // 90 is held to 75, the top of the scale, and so stored as 1.
    EXPECT_FLOAT_EQ(p.tcSwing, 1.0f);
    EXPECT_FLOAT_EQ(p.tcStrength, 0.5f);
    EXPECT_EQ(p.tcShift, 4);
    EXPECT_EQ(std::make_tuple(nav.swing(), nav.strength(), nav.shiftTiming()), std::make_tuple(75, 50, 4));
}
