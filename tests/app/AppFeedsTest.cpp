/*
 * Runs the engine by hand, block by block, and checks what reaches the app's side. One group feeds
 * it status periods, MIDI and input audio, and reads them back through the app. The other sends
 * notes, automation and erasures through the recorder, automation and sequencer hooks or a playing
 * engine. applyEngineEvents then carries them into the project, so the tests look at the tracks
 * only after that call.
 */
#include <gtest/gtest.h>

#include "AppFixture.h"

namespace orvl::test {
namespace {

class AppFeeds : public AppTest {};

TEST_F(AppFeeds, StatusReadsTheNewestPeriod) {
    app->startAsyncEngine();
    app->engine().advance(256, 48000);
    app->engine().writeStatus();
    app->engine().advance(256, 48000);
    app->engine().writeStatus();
    EngineStatus const first = app->status();
    EXPECT_EQ(first.pass, 2u);
    EXPECT_EQ(app->status().pass, 2u);  // no new period: the same copy
    // No block has run since the last period, yet the pass goes from 2 to 3: it counts calls of
    // writeStatus.
    app->engine().writeStatus();
    EXPECT_EQ(app->status().pass, 3u);
}

TEST_F(AppFeeds, MidiInFromTheChosenPortReachesTheHandler) {
    app->startAsyncEngine();
    {
        App::Lock edit(app->locks());
        app->prefs.midiConfig.thru = 1;
        app->prefs.midiConfig.programChange = 1;
    }
    app->sendParams();
    app->engine().advance(256, 48000);
    // One status byte with two notes behind it (running status), so this port's two pushes become
    // three messages: the change, note 0x3C, and note 0x3E with its 0x90 put back.
    std::uint8_t const noteOn[] = {0x90, 0x3C, 0x64, 0x3E, 0x64};
    std::uint8_t const change[] = {0xC0, 5};
    app->engine().pushMidiIn(2, noteOn, 5, 111);  // the other port: consumed, ignored
    app->engine().pushMidiIn(1, change, 2, 222);
    app->engine().pushMidiIn(1, noteOn, 5, 333);
    midi.sent.clear();
    // 480 frames at 48000 Hz are 10 ms, hence the 10000 microseconds added to the clock below.
    app->engine().audioPass.outputDelayFrames = 480;
    tAudioThread = true;  // MIDI sent inside the pass is due when the block is heard
    app->engine().advance(256, 48000);
    // The flag is not part of the fixture and would otherwise stay set for later tests.
    tAudioThread = false;
    for (auto const& sent : midi.sent)
        EXPECT_EQ(sent.at, clock.nowMicros() + 10000u);
    EXPECT_EQ(app->engine().programChangeRequest.load(), 5);
    EXPECT_EQ(app->lastMidiInUs(), 333u);
    ASSERT_EQ(midi.sent.size(), 3u);  // thru, message by message
    EXPECT_EQ(midi.sent[0].data(), (std::vector<unsigned char>{0xC0, 5}));
    EXPECT_EQ(midi.sent[2].data(), (std::vector<unsigned char>{0x90, 0x3E, 0x64}));
}

TEST_F(AppFeeds, InputFeedsHistoryAndScopeOfTheRecordInputOnly) {
    app->prefs.inputThru = true;
    app->engine().engineRate = 1000;
    app->engine().sizeInputHistory();  // 25 seconds: 25000 frames
    app->startAsyncEngine();
    std::vector<float> left(5000, 0.5f);
    std::vector<float> right(5000, -0.5f);
    app->engine().feedInput(1, left.data(), right.data(), 5000);  // not the record input
    EXPECT_EQ(app->inputTaps().inputHistoryWritten(), 0u);
    EXPECT_EQ(app->inputTaps().scopeFrames(), 0);
    app->engine().feedInput(0, left.data(), nullptr, 5000);
    EXPECT_EQ(app->inputTaps().inputHistoryWritten(), 5000u);
    EXPECT_EQ(app->inputTaps().scopeFrames(), 4096);
    EXPECT_EQ(app->inputTaps().inputHistory()[1], 0.5f);  // mono: left twice
    for (int i = 0; i < 5; ++i)
        app->engine().feedInput(0, left.data(), right.data(), 5000);
    // 5000 mono frames and five stereo blocks of 5000 make 30000. The history holds 25000, so the
    // last block lies over frames 0 to 4999, and the right side of frame 4999 turns from 0.5 to
    // -0.5.
    EXPECT_EQ(app->inputTaps().inputHistoryWritten(), 30000u);
    EXPECT_EQ(app->inputTaps().inputHistory()[2 * 4999 + 1], -0.5f);  // wrapped round
}

class AppEvents : public AppTest {};

TEST_F(AppEvents, RecordedNotesReplaceAndAreKeptFromTheReplaceCut) {
    Track& t = seq().tracks[0];
    NoteEvent old;
    old.t = 100;
    old.n = 1;
    t.events = {old, old};
    t.events[1].t = 200;
    NoteEvent fresh;
    fresh.t = 100;
    fresh.n = 1;
    fresh.d = 50;
    app->recorder().noteSink(seqId(), 0, fresh);
    app->applyEngineEvents();
    ASSERT_EQ(t.events.size(), 2u);  // the one at the same tick and number replaced
    // The recorded note stands last although its tick, 100, is below the 200 of the note before
    // it.
    EXPECT_EQ(t.events[1].d, 50u);
    ASSERT_EQ(app->takeList().size(), 1u);
    // The replace recording's cut spares what this take recorded.
    app->sequencer().replaceHook(t, 50.2, 300.0);
    app->applyEngineEvents();
    ASSERT_EQ(t.events.size(), 1u);
    EXPECT_EQ(t.events[0].d, 50u);
}

TEST_F(AppEvents, RangeBoundsAreRoundedUp) {
    Track& t = seq().tracks[0];
    NoteEvent n;
    n.t = 11;
    t.events = {n};
    app->sequencer().replaceHook(t, 10.2, 10.9);  // both 11: nothing
    app->applyEngineEvents();
    EXPECT_EQ(t.events.size(), 1u);
    // Rounding 11.5 down would end the cut at 11 and leave the note at 11 standing, though it lies
    // before 11.5.
    app->sequencer().replaceHook(t, -4, 11.5);  // [0, 12)
    app->applyEngineEvents();
    EXPECT_TRUE(t.events.empty());
}

TEST_F(AppEvents, AFullRingDropsTheRestAndSaysSoOnce) {
    NoteEvent n;
    for (int i = 0; i < 16385; ++i) {
        // Ten ticks apart, since a note at the same tick and number would replace the one before
        // and spoil the count at the end.
        n.t = static_cast<std::uint32_t>(i * 10);
        app->recorder().noteSink(seqId(), 0, n);
    }
    EXPECT_EQ(app->link().droppedEvents(), 1u);
    testing::internal::CaptureStderr();
    app->applyEngineEvents();
    app->applyEngineEvents();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[orvelin] BUG: 1 engine events dropped (the UI stalled)\n");
    EXPECT_EQ(seq().tracks[0].events.size(), 16384u);
}

TEST_F(AppEvents, EventsOfAGoneTrackStillCountTheirSerial) {
    Track gone;
    gone.id = 9999;
    AutoEvent e;
    e.p = 7;
    app->automationSink().changedHook(gone, e);
    app->automationSink().changedHook(gone, e);
    app->applyEngineEvents();
    // No track has the id 9999, so nothing changes, but both events count as applied.
    EXPECT_EQ(app->link().appliedSerial(), 2u);
}

TEST_F(AppEvents, OnlyMusicChangesAskForAHandOff) {
    app->startAsyncEngine();
    app->publish();
    AutoEvent e;
    e.p = autotarget::kTrackSolo;
    e.v = 1.0f;
    app->automationSink().changedHook(seq().tracks[0], e);
    app->applyEngineEvents();
    EXPECT_FALSE(app->locks().edited);  // the engine already plays the value
    EXPECT_TRUE(seq().tracks[0].solo);
    NoteEvent n;
    app->recorder().noteSink(seqId(), 0, n);
    app->applyEngineEvents();
    EXPECT_TRUE(app->locks().edited);
}

TEST_F(AppEvents, EraseSinkTakesHeldNotesOutOfTheArmedTrack) {
    Track& t = seq().tracks[0];
    NoteEvent a;
    a.t = 0;
    a.n = 5;
    NoteEvent b = a;
    b.n = 6;
    t.events = {a, b};
    seq().tracks[1].events = {a};
    // Bit 5 is note 5. The engine plays its own copy, so the note leaves the project only at
    // applyEngineEvents. The second track holds the same note but is not the armed one and keeps
    // it.
    app->ui.eraseMask[0] = 1u << 5;
    app->startAsyncEngine();
    app->publish();
    app->play.transportPlay();
    for (int i = 0; i < 4; ++i)
        app->engine().advance(256, 48000);
    app->applyEngineEvents();
    ASSERT_EQ(t.events.size(), 1u);
    EXPECT_EQ(t.events[0].n, 6);
    EXPECT_EQ(seq().tracks[1].events.size(), 1u);
}

}  // namespace
}  // namespace orvl::test
