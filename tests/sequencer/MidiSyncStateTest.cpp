/*
 * Runs the MIDI sync over a real project, sequencer, recorder and transport, with a manual clock.
 * The sync refers to the fixture's fields, so a test sets midi, recState or messageTime first and
 * then calls it. Start, Stop and clock bytes passed to in() act on the transport or on the
 * fixture's stop counter, while block() leaves outgoing bytes in syncBytes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ManualClock.h"
#include "sequencer/MidiSyncState.h"

namespace orvl::test {
namespace {

// A looping four-bar sequence of two tracks at 120 BPM, its transport and the sync over them.
class MidiSyncStateTest : public ::testing::Test {
protected:
    MidiSyncStateTest() {
        project.bpm = 120.0;
        Sequence& s = project.addSequence("Seq");
        s.bars = 4;
        s.loop = true;
        s.loopEnd = 4;
        for (int i = 0; i < 2; ++i)
            s.tracks.emplace_back().id = project.newId();
        sequencer.current = &project.sequences.front();
    }
    Sequence& seq() { return project.sequences.front(); }
    // Gives an empty vector when nothing was sent, so a missing message shows up as a failed
    // comparison and not as a read from an empty list.
    std::vector<std::uint8_t> firstBytes() const {
        if (sync.syncBytes.empty())
            return {};
        TimedBytes const& b = sync.syncBytes.front();
        return {b.bytes, b.bytes + b.length};
    }

    // Members are constructed in the order they are declared. The sequencer, recorder and
    // transport need the project, and the sync refers to nearly all the rest, so it stays last.
    Project project;
    Sequencer sequencer{project};
    Recorder recorder{&project};
    Transport transport{&project, &sequencer, &recorder};
    MidiConfig midi;
    std::uint8_t recState = 0;
    std::uint64_t blockTimeUs = 0;
    double messageTime = 0;
    ManualClock clock;
    int stops = 0;
    // The callback has no captures and gets the fixture back through its void pointer. It only
    // counts, so a Stop in these tests does not itself halt the transport.
    MidiSyncState sync{MidiSyncState::Links{transport, midi, recState, blockTimeUs, messageTime, clock,
                                            [](void* t) { ++static_cast<MidiSyncStateTest*>(t)->stops; }, this}};
};

TEST_F(MidiSyncStateTest, PositionsFoldIntoTheLoop) {
    seq().loopStart = 1;
    seq().loopEnd = 3;  // ticks 3840 to 11520
    struct Case {
        double tick;
        double folded;
    };
    // The loop is 7680 ticks long. 12000 lies 480 past its end and folds to 4320, and the end
    // itself counts as the start. A position before the loop is not folded: -5 only rises to 0.
    for (Case c : {Case{12000, 3840 + 480}, Case{-5, 0}, Case{9000, 9000}, Case{11520, 3840}})
        EXPECT_DOUBLE_EQ(sync.inLoop(c.tick), c.folded) << c.tick;
    seq().loop = false;
    EXPECT_DOUBLE_EQ(sync.inLoop(12000), 12000);
}

TEST_F(MidiSyncStateTest, AnOutsideStartRecordsWhenArmed) {
    struct Case {
        std::uint8_t recState;  // 0 not armed, 1 overdub, 2 replace
        int startState;
        int endState;
        bool replaces;
    };
    for (Case c : {Case{0, 0, 1, false}, Case{1, 0, 2, false}, Case{2, 0, 2, true}, Case{0, 1, 1, false}}) {
        // One fixture serves all the cases, so what the previous start left in the transport,
        // sequencer and recorder is cleared first.
        transport.state = 0;
        sequencer.playing = false;
        sequencer.replaceTrackId = 0;
        recorder.sequenceId = 0;
        transport.armedTrack = 1;
        // Here the transport already plays when the outside Start arrives, and it has to stay in
        // state 1.
        if (c.startState == 1) {
            transport.state = 1;
            transport.startSequencer();
        }
        recState = c.recState;
        sync.start();
        EXPECT_EQ(transport.state, c.endState);
        EXPECT_TRUE(sequencer.playing);
        // The sequencer gets the armed track's id, and only for replace; the recorder gets its
        // index.
        EXPECT_EQ(sequencer.replaceTrackId, c.replaces ? seq().tracks[1].id : 0u);
        if (c.endState == 2) {
            EXPECT_EQ(recorder.sequenceId, seq().id);
            EXPECT_EQ(recorder.trackIndex, 1);
        }
    }
}

TEST_F(MidiSyncStateTest, ClockMessagesCountOnlyWithClockSync) {
    std::uint8_t const start = 0xFA, stop = 0xFC, clockByte = 0xF8;
    std::uint8_t const note[] = {0x90, 60, 100};
    // The result says whether the message belongs to sync, not whether it was acted on: with sync
    // input off a Start is still taken, but nothing follows it.
    EXPECT_FALSE(sync.in(note, 3)) << "not a sync message";
    EXPECT_TRUE(sync.in(&start, 1)) << "taken, though sync input is off";
    EXPECT_FALSE(sync.follows());

    midi.syncIn = 1;
    EXPECT_TRUE(sync.in(&start, 1));
    EXPECT_TRUE(sync.follows()) << "a Start waits for its first clock";
    EXPECT_EQ(transport.state, 0);
    messageTime = 1.0;
    EXPECT_TRUE(sync.in(&clockByte, 1));
    EXPECT_EQ(transport.state, 1) << "the first clock starts the transport";
    EXPECT_TRUE(sync.clockIn.running);

    EXPECT_TRUE(sync.in(&stop, 1));
    EXPECT_EQ(stops, 1) << "the owner stops the transport";
    EXPECT_FALSE(sync.follows());
}

TEST_F(MidiSyncStateTest, ClockOutputEndsWithAStopOnlyAfterItStarted) {
    // Nothing has been sent yet, so there is no output to end.
    EXPECT_FALSE(sync.endOutput());
    midi.syncOut = 1;
    transport.state = 1;
    transport.startSequencer();
    // The transport has to be running by now: the first block after that opens the output with a
    // Start byte.
    sync.block(256, 48000);
    EXPECT_EQ(firstBytes(), std::vector<std::uint8_t>{0xFA});
    EXPECT_TRUE(sync.clockOutStarted);
    EXPECT_TRUE(sync.endOutput());
    EXPECT_FALSE(sync.clockOutStarted);
    EXPECT_FALSE(sync.syncRunning);
    // The call before cleared the started flag, so a second one finds nothing to stop.
    EXPECT_FALSE(sync.endOutput());
}

TEST_F(MidiSyncStateTest, ResetFollowReturnsToTheOwnTempo) {
    // The state of a running follower is set by hand, which saves sending it clocks and time code.
    sync.clockIn.running = true;
    sync.clockIn.count = 12;
    sync.mtcInSeen = true;
    sync.playedTicks = 480;
    sequencer.syncTempo = 130;
    sequencer.tempoFactor = 1.02;
    sync.resetFollow();
    EXPECT_FALSE(sync.follows());
    EXPECT_EQ(sync.clockIn.count, 0);
    EXPECT_EQ(sync.playedTicks, 0);
    // A syncTempo of 0 and a factor of 1.0 leave the sequencer with its own tempo.
    EXPECT_EQ(sequencer.syncTempo, 0);
    EXPECT_EQ(sequencer.tempoFactor, 1.0);
}

}  // namespace
}  // namespace orvl::test
