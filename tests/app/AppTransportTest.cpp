/*
 * Presses the transport's buttons and checks what the engine, recorder and project show
 * afterwards. A state is 0 for stopped, 1 for playing and 2 for recording, while being armed is a
 * separate flag that only leads to recording once PLAY is pressed. Some tests reach into the
 * engine to set a position or play a note, so that note lengths and ticks come out exact. The last
 * test covers songs, which take over the choice of sequence until playback stops.
 */
#include <gtest/gtest.h>

#include "AppFixture.h"

namespace orvl::test {
namespace {

class AppTransport : public AppTest {
protected:
    // Each block is 256 frames at 48 kHz, about 10.24 ticks at 120 BPM. The manual clock is not
    // moved, so only the engine's position advances.
    void run(int blocks = 1) {
        for (int i = 0; i < blocks; ++i)
            app->engine().advance(256, 48000);
    }
    int state() { return app->transport().state; }
};

// Every case builds a new App, brings it to the start state through the buttons, presses one
// button and compares state and arming after one more block.
TEST_F(AppTransport, ButtonsFollowTheStateTable) {
    enum Button { Rec, Play, ShiftPlay, Stop };
    struct Case {
        char const* name;
        int startState;  // 0 stopped, 1 playing, 2 recording
        bool armed;
        Button button;
        int endState;
        bool endArmed;
    };
    Case const cases[] = {
        {"stopped REC arms", 0, false, Rec, 0, true},
        {"stopped PLAY plays", 0, false, Play, 1, false},
        {"stopped SHIFT+PLAY plays", 0, false, ShiftPlay, 1, false},
        {"armed REC disarms", 0, true, Rec, 0, false},
        {"armed PLAY records", 0, true, Play, 2, false},
        {"armed SHIFT+PLAY records", 0, true, ShiftPlay, 2, false},
        {"armed STOP disarms", 0, true, Stop, 0, false},
        {"playing REC punches in", 1, false, Rec, 2, false},
        {"playing PLAY restarts", 1, false, Play, 1, false},
        {"playing STOP stops", 1, false, Stop, 0, false},
        {"recording REC punches out", 2, false, Rec, 1, false},
        {"recording PLAY goes on", 2, false, Play, 2, false},
        {"recording STOP stops", 2, false, Stop, 0, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        make(smallProject());
        MetroSettings m;
        // With a count-in, PLAY would not reach the wanted state cleanly, so it is switched off.
        m.countIn = 0;
        app->settings.setMetroSettings(m, false);
        if (c.startState >= 1)
            app->play.transportPlay();
        // REC while playing punches in, which is how state 2 is reached from state 1.
        if (c.startState == 2)
            app->play.onSeqRecordButton();
        run(3);
        ASSERT_EQ(state(), c.startState);
        // Set directly, because pressing REC would itself change the state in the cases that are
        // already playing.
        app->ui.recArmed = c.armed;
        app->setShift(c.button == ShiftPlay);
        switch (c.button) {
        case Rec: app->play.onSeqRecordButton(); break;
        case Play:
        case ShiftPlay: app->play.transportPlay(); break;
        case Stop: app->play.transportStop(); break;
        }
        app->setShift(false);
        run();
        EXPECT_EQ(state(), c.endState);
        EXPECT_EQ(app->ui.recArmed, c.endArmed);
        // STOP on a unit that is already stopped also silences the sampler, exactly once.
        if (c.button == Stop && c.startState == 0) {
            EXPECT_EQ(app->sampler().stopAllCount.load(), 1u);
        }
    }
}

TEST_F(AppTransport, StopEndsRecordedNotesOnTheTenTick) {
    app->play.onSeqRecordButton();
    app->play.transportPlay();
    app->eng([](Engine& engine) {
        // Both positions are moved together so that they agree when the note and the stop arrive.
        engine.sequencer().tick = engine.sequencer().runTick = 1234.9;
        engine.recorder().noteOn(5, 100, 1000, -1, -1000.0f, -1.0f);
    });
    app->play.transportStop();
    EXPECT_EQ(state(), 0);
    // Stop rounds the position down to a multiple of ten, 1234.9 to 1230, and the held note ends
    // there: 1230 - 1000 = 230 ticks.
    EXPECT_DOUBLE_EQ(app->sequencer().tick, 1230.0);
    ASSERT_EQ(seq().tracks[0].events.size(), 1u);
    EXPECT_EQ(seq().tracks[0].events[0].t, 1000u);
    EXPECT_EQ(seq().tracks[0].events[0].d, 230u);
    // An id of 0 means that the recorder has let go of the sequence and the take is closed.
    EXPECT_EQ(app->recorder().sequenceId, 0u);
}

TEST_F(AppTransport, CountInsFollowTheSettingAndThePlayingState) {
    struct Case {
        int countIn;
        bool record;
        bool counts;
    };
    // 0 never counts in, 1 counts in for recording only, and 2 for playing as well.
    for (Case c : {Case{0, true, false}, Case{1, true, true}, Case{1, false, false}, Case{2, false, true},
                   Case{2, true, true}}) {
        make(smallProject());
        MetroSettings m;
        m.countIn = c.countIn;
        m.countBars = 2;
        app->settings.setMetroSettings(m, false);
        if (c.record)
            app->ui.recArmed = true;
        app->play.transportPlay();
        EXPECT_EQ(app->sequencer().countInLeft > 0, c.counts) << c.countIn << c.record;
        EXPECT_EQ(app->transport().countInPending, c.counts);
    }
    // A punch-in while playing never counts in.
    make(smallProject());
    MetroSettings m;
    m.countIn = 1;
    app->settings.setMetroSettings(m, false);
    app->play.transportPlay();
    app->play.onSeqRecordButton();
    EXPECT_EQ(state(), 2);
    EXPECT_FALSE(app->sequencer().countInLeft > 0);
}

// REC with SHIFT held arms for replacing instead of adding. The track to replace is handed to the
// sequencer when recording starts and cleared on punch-out, while playback goes on.
TEST_F(AppTransport, ReplaceRecordingArmsTheReplaceTrack) {
    app->play.armTrack(seqId(), 1);
    app->setShift(true);
    app->play.onSeqRecordButton();  // armed for replace
    app->setShift(false);
    EXPECT_EQ(app->makeParams().recState, 2);
    app->play.transportPlay();
    EXPECT_EQ(app->sequencer().replaceTrackId, seq().tracks[1].id);
    EXPECT_EQ(app->recorder().trackIndex, 1);
    app->play.onSeqRecordButton();  // punch out
    EXPECT_EQ(app->sequencer().replaceTrackId, 0u);
    EXPECT_EQ(state(), 1);
}

// Values are held between 20 and 999. The new tempo is written to whichever place currently
// decides it, and the test adds these one at a time: the project, then the sequence's own tempo,
// then its tempo events. Making the project's tempo the master sends it back to the project.
TEST_F(AppTransport, TempoIsClampedAndLandsWhereItPlays) {
    struct Case {
        double asked;
        double got;
    };
    for (Case c : {Case{15, 20}, Case{1200, 999}, Case{133, 133}}) {
        app->play.setTempoBpm(c.asked);
        EXPECT_DOUBLE_EQ(project->bpm, c.got);
    }
    seq().bpm = 100;
    app->play.setTempoBpm(110);
    EXPECT_DOUBLE_EQ(seq().bpm, 110);
    seq().tempo.push_back({0, 90.0, {}});
    app->play.setTempoBpm(95);
    EXPECT_DOUBLE_EQ(seq().tempo[0].bpm, 95);
    EXPECT_DOUBLE_EQ(app->play.tempo(), 95);
    project->bpmIsMaster = true;
    app->play.setTempoBpm(140);
    EXPECT_DOUBLE_EQ(project->bpm, 140);
}

TEST_F(AppTransport, ANonLoopingSequenceStopsAtItsEndAndClosesTheTake) {
    make(smallProject(false));
    seq().bars = 1;
    MetroSettings m;
    m.countIn = 0;
    app->settings.setMetroSettings(m, false);
    app->play.onSeqRecordButton();
    app->play.transportPlay();
    app->eng([](Engine& engine) { engine.recorder().noteOn(2, 90, 3000, -1, -1000.0f, -1.0f); });
    // One bar of 3840 ticks needs about 375 blocks. The cap only keeps the test from hanging if
    // the sequence does not stop.
    for (int i = 0; i < 2000 && state() != 0; ++i)
        run();
    EXPECT_EQ(state(), 0);
    EXPECT_FALSE(app->sequencer().playing);
    ASSERT_EQ(seq().tracks[0].events.size(), 1u);
    // The note still held at 3000 is ended by the sequence's end: 3840 - 3000 = 840.
    EXPECT_EQ(seq().tracks[0].events[0].d, 840u);  // closed at the end, 3840
}

TEST_F(AppTransport, ArmingQueuesWhilePlayingAndSwitchesWhenStopped) {
    Sequence& other = project->addSequence("Other");
    other.tracks.emplace_back().id = project->newId();
    app->play.armTrack(other.id, 0);
    EXPECT_EQ(app->sequencer().current, &project->sequences[1]);
    app->play.transportPlay();
    app->play.armTrack(seqId(), 1);
    // While playing, the sequencer only notes the sequence as next and keeps the current one,
    // although the armed track changes at once.
    EXPECT_EQ(app->sequencer().next, &project->sequences[0]);
    EXPECT_EQ(app->transport().armedTrack, 1);
    app->play.armTrack(other.id, 0);  // back to the one playing: the queued one is dropped
    EXPECT_EQ(app->sequencer().next, nullptr);
}

TEST_F(AppTransport, HitTickLooksBackAcrossTheLoopStart) {
    seq().loopStart = 0;
    seq().loopEnd = 4;
    app->play.transportPlay();
    app->eng([](Engine& engine) { engine.sequencer().tick = 100; });
    // 120 bpm: 1920 ticks a second; a hit 0.1 s ago belongs 192 ticks back, at the loop's end.
    std::uint64_t const now = clock.nowMicros();
    // 100 - 192 falls 92 ticks before the loop start, so the hit wraps to 15268, near the end of
    // the four bars.
    EXPECT_EQ(app->padPlayer().hitTick(now - 100000), 15360u + 100u - 192u);
    EXPECT_EQ(app->padPlayer().hitTick(now), 100u);
    app->eng([](Engine& engine) { engine.sequencer().countInLeft = 5; });
    // During a count-in the position is not moving, so a late hit is not shifted back.
    EXPECT_EQ(app->padPlayer().hitTick(now - 100000), 100u);
}

}  // namespace
}  // namespace orvl::test

namespace orvl::test {
namespace {

class AppSync : public AppTest {};

TEST_F(AppSync, ASongPlaysItsStepsAndGivesWayOnStop) {
    Sequence& b = project->addSequence("B");
    b.tracks.emplace_back().id = project->newId();
    Song& song = project->songs[2];
    // The song begins with B and not with the armed sequence, so the current sequence shows which
    // of the two is in charge, both now and after the stop.
    song.steps = {{b.id, 1}, {seqId(), 1}};
    app->play.songPlay(2, 0, 0.0, true);
    EXPECT_EQ(app->transport().state, 1);
    EXPECT_EQ(app->sequencer().current, &project->sequences[1]);
    EXPECT_TRUE(static_cast<bool>(app->sequencer().songNext));
    EngineStatus const st = app->status();
    EXPECT_EQ(st.songActive, 1);
    EXPECT_EQ(app->play.songState().song, 2);
    app->play.transportStop();
    EXPECT_FALSE(static_cast<bool>(app->sequencer().songNext));
    EXPECT_EQ(app->songPlayer().project, nullptr);
    EXPECT_EQ(app->sequencer().current, &project->sequences[0]);  // the armed sequence again

    app->play.songPlay(5, 0, 0.0, true);  // a song without steps leaves the player off
    EXPECT_EQ(app->transport().state, 0);
    EXPECT_EQ(app->songPlayer().project, nullptr);
}

}  // namespace
}  // namespace orvl::test
