/*
 * Runs a Sequencer block by block and checks its position, its clicks and the events that reach a
 * recording sink. Many tests set public fields directly, then process a block that straddles the
 * point of interest. A 4/4 bar is 3840 ticks. At 120 BPM and 48 kHz a frame is 0.04 ticks, so 25
 * frames make one tick and 256 frames cover 10.24. In the traces, +2@125 is note 2 starting at
 * frame 125 of the block and -2@250 is its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RecordingSink.h"
#include "SeqTestKit.h"
#include "sequencer/Sequencer.h"

using namespace orvl;
using test::noteAt;
using test::PlayFixture;
using test::Player;
using test::RecordingSink;
using test::trace;
using Kind = RecordingSink::Kind;

namespace {

// Clicks as (tick, accent), with the tick read back from the absolute frame at 120 BPM / 48 kHz.
struct ClickLog {
    std::vector<std::pair<int, bool>> clicks;
    std::uint64_t base = 0;

    // The hook keeps this and s by reference, so neither may move or go away while clicks can
    // arrive. eventFrame counts from the start of the block, hence base. Rounding to 10 ticks
    // removes the fraction of a frame by which a click is placed late.
    void attach(Sequencer& s) {
        s.clickHook = [this, &s](bool accent) {
            double const t = test::tickAtFrame(base + s.eventFrame, 120.0);
            clicks.emplace_back(static_cast<int>(std::lround(t / 10.0) * 10), accent);
        };
    }
    void run(Sequencer& s, EventSink& sink, unsigned frames, int blocks) {
        for (int i = 0; i < blocks; ++i) {
            s.process(frames, 48000, sink);
            // Advanced after process(), because the hook needs the start of the block being
            // played.
            base += frames;
        }
    }
};

TEST(Sequencer, TicksPerFrameFollowTheTempoAndRate) {
    Player p;
    p.s.process(256, 44100, p.sink);
    EXPECT_NEAR(p.s.ticksPerFrame, 0.043537, 1e-6);
    EXPECT_NEAR(p.s.tick, 11.1456, 1e-4);
    p.s.syncTempo = 60.0;  // MIDI clock sync wins over the sequence's tempo
    p.s.process(100, 48000, p.sink);
    EXPECT_DOUBLE_EQ(p.s.ticksPerFrame, 0.02);
}

// The frame is frameOffset + (tick - blockStartTick) / ticksPerFrame, rounded up and held inside
// the block. With an offset of 10.5, tick 101 gives 12.5 and so frame 13; tick 1e9 is held at 255.
TEST(Sequencer, FrameOfPlacesTicksInsideTheBlock) {
    PlayFixture f;
    Sequencer s(f.project);
    s.blockStartTick = 100;
    s.ticksPerFrame = 0.5;
    s.blockFrames = 256;
    struct Case {
        double offset, tick;
        unsigned frame;
    } const cases[] = {
        {0, 100, 0}, {0, 100.2, 1}, {0, 100.5, 1}, {0, 101, 2}, {0, 50, 0}, {0, 1e9, 255}, {10.5, 100, 11}, {10.5, 101, 13},
    };
    for (Case const& c : cases) {
        s.frameOffset = c.offset;
        EXPECT_EQ(s.frameOf(c.tick), c.frame) << c.offset << " " << c.tick;
    }
    s.blockFrames = 0;
    EXPECT_EQ(s.frameOf(200), 0u);
}

// A change counts from its own tick on, and the tempo found is then scaled by tempoFactor: 80
// becomes 40.
TEST(Sequencer, CurrentBpmWalksTheTempoChanges) {
    PlayFixture f;
    f.seq->bpm = 100;
    f.seq->setTempoChange(960, 140);
    f.seq->setTempoChange(1920, 80);
    Sequencer s(f.project);
    s.current = f.seq;
    struct Case {
        double tick;
        double bpm;
    } const cases[] = {{0, 100}, {959, 100}, {960, 140}, {1919.5, 140}, {5000, 80}};
    for (Case const& c : cases) {
        s.tick = c.tick;
        EXPECT_DOUBLE_EQ(s.currentBpm(), c.bpm) << c.tick;
    }
    s.tempoFactor = 0.5;
    EXPECT_DOUBLE_EQ(s.currentBpm(), 40);
    f.project.bpmIsMaster = true;
    EXPECT_DOUBLE_EQ(s.currentBpm(), 60);
    s.songTempo = 150;
    EXPECT_DOUBLE_EQ(s.currentBpm(), 60);  // a song tempo counts only in song mode
    s.songNext = [] { return nullptr; };
    EXPECT_DOUBLE_EQ(s.currentBpm(), 75);
    // A sequence tempo of 0 means it has none of its own. Tick 0 lies before the first change, so
    // no change hides the fallback.
    f.seq->bpm = 0;
    f.project.bpmIsMaster = false;
    s.songNext = nullptr;
    s.tick = 0;
    s.tempoFactor = 1;
    EXPECT_DOUBLE_EQ(s.currentBpm(), 120);  // the project's tempo
}

TEST(Sequencer, TheTempoIsReadOncePerBlock) {
    Player p;
    p.f.seq->setTempoChange(100, 240);
    // 20 ticks are 500 frames, so the change at tick 100 falls in mid-block. Only the next block,
    // starting at 110, runs at 0.08 ticks per frame.
    p.play(90, 20);  // starts at 120 BPM and keeps it across the change
    EXPECT_DOUBLE_EQ(p.s.tick, 90 + 500 * 0.04);
    p.s.process(500, 48000, p.sink);
    EXPECT_DOUBLE_EQ(p.s.ticksPerFrame, 0.08);
    EXPECT_DOUBLE_EQ(p.s.tick, 110 + 500 * 0.08);
}

TEST(Sequencer, CountInClicksABarAndStartsTheSequenceOnTheNextBlock) {
    Player p;
    p.s.playing = false;  // the count-in starts it
    p.f.addTrack().events.push_back(noteAt(0, 1, 0));
    ClickLog log;
    log.attach(p.s);
    p.s.countInClicks = true;
    p.s.beginCountIn(1);
    EXPECT_TRUE(p.s.playing);
    EXPECT_DOUBLE_EQ(p.s.countInLeft, kTicksPerBar4);  // one bar of 4/4
    // 700 frames are 28 ticks: the count-in ends inside block 137.
    log.run(p.s, p.sink, 700, 138);
    EXPECT_EQ(log.clicks, (std::vector<std::pair<int, bool>>{{0, true}, {960, false}, {1920, false}, {2880, false}}));
    // 137 blocks cover 3836 ticks and the 138th reaches 3864. The 24 ticks left over do not move
    // the sequence, so its first note comes at frame 0 of the following block.
    EXPECT_DOUBLE_EQ(p.s.countInLeft, 0);
    EXPECT_DOUBLE_EQ(p.s.tick, 0);
    EXPECT_TRUE(p.sink.events.empty());
    p.s.process(700, 48000, p.sink);
    ASSERT_EQ(p.sink.events.size(), 1u);
    EXPECT_EQ(trace(p.sink, true), "+1@0");
}

TEST(Sequencer, BeginCountInNeedsBarsAndASequence) {
    PlayFixture f;
    f.seq->loop = false;
    Sequencer s(f.project);
    s.beginCountIn(2);  // no sequence
    EXPECT_FALSE(s.playing);
    s.current = f.seq;
    s.countInLeft = 99;
    s.beginCountIn(0);
    EXPECT_FALSE(s.playing);
    EXPECT_DOUBLE_EQ(s.countInLeft, 0);
    // A stopped non-looping sequence at its end starts again from the top.
    s.tick = s.runTick = kTicksPerBar4;
    s.needsChase = false;
    f.seq->num = 3;
    s.beginCountIn(2);
    EXPECT_TRUE(s.playing && s.checkStart && s.needsChase);
    EXPECT_DOUBLE_EQ(s.tick, 0);
    EXPECT_DOUBLE_EQ(s.countInLeft, 2 * 2880);
}

// The click grid restarts with each bar. In the 3/4 bar the clicks run from 3840 to 6400; the next
// would be 7040, but the bar ends at 6720 and an accented click falls there instead.
TEST(Sequencer, ClicksFollowTheRateAndRestartAtEveryBar) {
    Player p(2);
    p.f.seq->tsig.push_back({1, 3, 4});
    ClickLog log;
    log.attach(p.s);
    p.s.metro.playMode = 1;
    p.s.metro.rate = 3;  // quarter triplets: 640 ticks
    p.s.transportKind = 1;
    log.run(p.s, p.sink, 300, 600);  // 7200 ticks: both bars and the start of the next pass
    std::vector<std::pair<int, bool>> const expected{
        {0, true}, {640, false}, {1280, false}, {1920, false}, {2560, false}, {3200, false},
        {3840, true}, {4480, false}, {5120, false}, {5760, false}, {6400, false},
        {6720, true},  // the loop wrapped to tick 0
    };
    EXPECT_EQ(log.clicks, expected);
}

// playMode 1 clicks for transportKind 1, mode 2 for kind 2, and mode 3 for both but not for kind
// 0. countInClicks makes the last case click even in mode 0. A click is due at tick 0, so one
// block is enough.
TEST(Sequencer, ClickModesFollowTheTransport) {
    struct Case {
        int playMode, transportKind;
        bool countInClicks, clicks;
    } const cases[] = {
        {0, 1, false, false}, {1, 1, false, true}, {1, 2, false, false}, {2, 2, false, true},
        {2, 1, false, false}, {3, 1, false, true}, {3, 2, false, true},  {3, 0, false, false},
        {0, 0, true, true},
    };
    for (Case const& c : cases) {
        Player p;
        ClickLog log;
        log.attach(p.s);
        p.s.metro.playMode = c.playMode;
        p.s.transportKind = c.transportKind;
        p.s.countInClicks = c.countInClicks;
        log.run(p.s, p.sink, 256, 1);
        EXPECT_EQ(!log.clicks.empty(), c.clicks) << c.playMode << " " << c.transportKind;
    }
}

// The wrap lies 10 ticks or 250 frames into the block. Note 1 is 10 ticks long and has sounded for
// 0.24 ticks by the end, so its note-off is not due yet.
TEST(Sequencer, LoopWrapsInsideTheBlock) {
    Player p;
    p.f.addTrack().events = {noteAt(0, 1, 10), noteAt(3835, 2, 100)};
    p.s.locate(3830, -1);
    p.s.process(256, 48000, p.sink);  // [3830, 3840.24)
    // A note of an ordinary track ends at the wrap.
    EXPECT_EQ(trace(p.sink, true), "+2@125 -2@250 +1@250");
    EXPECT_EQ(p.sink.events.size(), 3u);
    EXPECT_EQ(p.s.startFrame, 250);
    EXPECT_NEAR(p.s.tick, 0.24, 1e-9);
    EXPECT_NEAR(p.s.runTick, 3840.24, 1e-9);  // the run position is not wrapped
}

// The wrap goes from 7680 to 3840, so the note at tick 0 stays silent. Of the block's 20.48 ticks,
// 10 pass before the wrap and 10.48 after it.
TEST(Sequencer, LoopWrapsToTheLoopStartBar) {
    Player p(3);
    p.f.seq->loopStart = 1;
    p.f.seq->loopEnd = 2;
    p.f.addTrack().events = {noteAt(3840, 1, 0), noteAt(0, 2, 0)};
    p.s.locate(7670, -1);
    p.s.process(512, 48000, p.sink);
    EXPECT_EQ(trace(p.sink, true), "+1@250");
    EXPECT_EQ(p.sink.events.size(), 1u);
    EXPECT_NEAR(p.s.tick, 3840 + 10.48, 1e-9);
}

// The new loop end, 7680, already lies behind 12000. The position jumps to the loop start first,
// and the whole block plays from there.
TEST(Sequencer, LoopMovedBehindThePositionRestartsAtTheLoopStart) {
    Player p(4);
    p.f.addTrack().events = {noteAt(0, 1, 0)};
    p.s.locate(12000, -1);
    p.f.seq->loopEnd = 2;
    p.s.process(256, 48000, p.sink);
    EXPECT_EQ(trace(p.sink), "+1");
    EXPECT_NEAR(p.s.tick, 10.24, 1e-9);
}

// The end comes 50 ticks or 1250 frames in. The long note is cut there, and the position stays on
// the end instead of keeping the block's overshoot.
TEST(Sequencer, WithoutLoopTheEndStopsAndEndsEveryNote) {
    Player p;
    p.f.seq->loop = false;
    p.f.addTrack().events = {noteAt(3800, 1, 500), noteAt(3840, 2, 10)};  // the second lies past the end
    p.play(3790, 80);  // [3790, 3870)
    EXPECT_EQ(trace(p.sink, true), "+1@250 -1@1250");
    EXPECT_EQ(p.sink.events.size(), 2u);
    EXPECT_FALSE(p.s.playing);
    EXPECT_DOUBLE_EQ(p.s.tick, 3840);
    p.s.process(2000, 48000, p.sink);
    EXPECT_EQ(p.sink.events.size(), 2u);
}

// B loops from its second bar, so it enters at its own tick 3840: note 7 sounds and note 8 does
// not. The 0.24 ticks left of the block are played in B.
TEST(Sequencer, NextSequenceTakesOverAtTheLoopWrap) {
    Player p;
    PlayFixture& f = p.f;
    f.addTrack().events = {noteAt(3835, 1, 1000)};
    Sequence& b = f.project.addSequence("B");
    b.bars = 2;
    b.loopStart = 1;
    b.loopEnd = 2;
    Track& bt = b.tracks.emplace_back();
    bt.id = f.project.newId();
    bt.events = {noteAt(3840, 7, 0), noteAt(0, 8, 0)};
    p.s.next = &b;
    p.s.locate(3830, -1);
    p.s.process(256, 48000, p.sink);
    EXPECT_EQ(trace(p.sink, true), "+1@125 -1@250 +7@250");  // every sounding note ends at the switch
    EXPECT_EQ(p.sink.events.size(), 3u);
    EXPECT_EQ(p.s.current, &b);
    EXPECT_EQ(p.s.next, nullptr);
    EXPECT_NEAR(p.s.tick, 3840.24, 1e-9);
    EXPECT_NEAR(p.s.runTick, 3840.24, 1e-9);
}

TEST(Sequencer, NextSequenceTakesOverAtTheEndWithoutLoop) {
    Player p;
    p.f.seq->loop = false;
    p.f.addTrack().events = {noteAt(3835, 1, 1000), noteAt(3845, 3, 0)};
    Sequence& b = p.f.project.addSequence("B");
    b.tracks.emplace_back().events = {noteAt(0, 7, 0)};
    p.s.next = &b;
    p.s.locate(3830, -1);
    p.s.process(256, 48000, p.sink);
    EXPECT_EQ(trace(p.sink, true), "+1@125 -1@250 +7@250");  // the note past the old sequence's end is not played
    EXPECT_EQ(p.sink.events.size(), 3u);
    EXPECT_EQ(p.s.current, &b);
    EXPECT_TRUE(p.s.playing);
    EXPECT_NEAR(p.s.tick, 0.24, 1e-9);
}

// The block is long enough for 32 bars of 60 ticks. After eight ends the rest is added to the
// position without being played: 1920 - 480 = 1440, far past the bar's end. The next block
// therefore handles eight more ends.
TEST(Sequencer, SongModeHandlesAtMostEightSequenceEndsPerBlock) {
    Player p;
    PlayFixture& f = p.f;
    Sequencer& s = p.s;
    RecordingSink& sink = p.sink;
    f.seq->num = 1;
    f.seq->den = 64;  // a bar of 60 ticks
    f.addTrack().events = {noteAt(0, 1, 0)};
    int asked = 0;
    s.songNext = [&] {
        ++asked;
        return f.seq;
    };
    s.needsChase = false;
    s.process(48000, 48000, sink);  // 1920 ticks
    EXPECT_EQ(asked, 8);
    EXPECT_EQ(sink.of(Kind::NoteOn).size(), 8u);
    EXPECT_DOUBLE_EQ(s.tick, 1920 - 8 * 60);
    EXPECT_DOUBLE_EQ(s.runTick, 0);
    EXPECT_TRUE(s.playing);
    s.process(48000, 48000, sink);
    EXPECT_EQ(asked, 16);

    s.songNext = [&] { return static_cast<Sequence*>(nullptr); };
    s.process(256, 48000, sink);
    EXPECT_FALSE(s.playing);
    EXPECT_DOUBLE_EQ(s.tick, 0);
}

TEST(Sequencer, SongModePlaysWholeSequencesIgnoringTheLoop) {
    Player p(2);
    p.f.seq->loopEnd = 1;
    p.f.addTrack().events = {noteAt(3840, 1, 0)};
    p.s.songNext = [] { return static_cast<Sequence*>(nullptr); };
    p.s.locate(3830, -1);
    p.s.process(256, 48000, p.sink);
    EXPECT_EQ(trace(p.sink), "+1");
    EXPECT_NEAR(p.s.tick, 3840.24, 1e-9);
}

// The play start here is the loop start, 3840, and landing 0.2 ticks after it still counts.
// locate() arms the check and the next block uses it up, so the second block reports -1.
TEST(Sequencer, CheckStartReportsAStartAtThePlayStart) {
    Player p(2);
    p.f.seq->loopStart = 1;
    p.s.locate(3840.2, -1);
    p.s.process(256, 48000, p.sink);
    EXPECT_EQ(p.s.startFrame, 0);
    p.s.process(256, 48000, p.sink);
    EXPECT_EQ(p.s.startFrame, -1);
    p.s.locate(100, -1);
    p.s.process(256, 48000, p.sink);  // before the loop start: not the start point
    EXPECT_EQ(p.s.startFrame, -1);
}

TEST(Sequencer, LocateAndSetSequenceMoveThePosition) {
    PlayFixture f(3);
    f.seq->loopStart = 2;
    f.seq->loop = false;
    Sequencer s(f.project);
    s.locate(-5, -1);
    EXPECT_DOUBLE_EQ(s.tick, 0);
    EXPECT_DOUBLE_EQ(s.runTick, 0);
    s.locate(500, 1200);
    EXPECT_DOUBLE_EQ(s.tick, 500);
    EXPECT_DOUBLE_EQ(s.runTick, 1200);
    EXPECT_TRUE(s.needsChase && s.checkStart);

    s.setSequence(f.seq->id);  // the loop-start bar, whether or not the loop is on
    EXPECT_EQ(s.current, f.seq);
    EXPECT_DOUBLE_EQ(s.tick, 7680);
    EXPECT_DOUBLE_EQ(s.runTick, 7680);
    s.next = f.seq;
    // An unknown id leaves no current sequence and drops the queued one too. process() then sends
    // nothing, even while playing is true.
    s.setSequence(999);
    EXPECT_EQ(s.current, nullptr);
    EXPECT_EQ(s.next, nullptr);
    EXPECT_DOUBLE_EQ(s.tick, 0);
    s.playing = true;
    RecordingSink sink;
    s.process(256, 48000, sink);
    EXPECT_TRUE(sink.events.empty());
    EXPECT_EQ(s.startFrame, -1);
}

// The 1000-tick note is still pending after one block. locate() and setSequence() are given no
// sink, so its note-off can only go to defaultSink; p.sink ends up with two note-ons and no
// note-off.
TEST(Sequencer, MovingFromOutsideEndsOrDropsTheSoundingNotes) {
    Player p;
    p.f.addTrack().events = {noteAt(0, 1, 1000)};
    p.s.process(256, 48000, p.sink);
    ASSERT_EQ(p.s.pending.size(), 1u);
    p.s.locate(0, -1);  // no default sink: dropped
    EXPECT_TRUE(p.s.pending.empty());
    p.s.process(256, 48000, p.sink);
    RecordingSink flushSink;
    p.s.defaultSink = &flushSink;
    p.s.setSequence(p.f.seq->id);
    EXPECT_TRUE(p.s.pending.empty());
    EXPECT_EQ(trace(flushSink), "-1");
    EXPECT_EQ(flushSink.events.size(), 1u);
    EXPECT_EQ(trace(p.sink), "+1 +1");
}

// No usable tick rate comes out of these values, so the block neither moves the position nor plays
// the note lying right on it.
TEST(Sequencer, ABadTempoHoldsThePosition) {
    for (double bpm : {0.0, -120.0, std::nan("")}) {
        Player p;
        p.f.project.bpm = bpm;
        p.f.addTrack().events = {noteAt(0, 1, 0)};
        p.s.process(256, 48000, p.sink);
        EXPECT_DOUBLE_EQ(p.s.tick, 0) << bpm;
        EXPECT_DOUBLE_EQ(p.s.runTick, 0) << bpm;
        EXPECT_TRUE(p.sink.events.empty()) << bpm;
    }
}

// Loop bars 1 and 2 start at 3840 and last 7680 ticks. With the loop off, or empty because its end
// is not after its start, all four bars count from tick 0.
TEST(PlayLength, FollowsTheLoopWhenItPlays) {
    PlayFixture f(4);
    f.seq->loopStart = 1;
    f.seq->loopEnd = 3;
    EXPECT_DOUBLE_EQ(playStartTick(f.seq), 3840);
    EXPECT_DOUBLE_EQ(playLengthTicks(f.seq), 7680);
    f.seq->loop = false;
    EXPECT_DOUBLE_EQ(playStartTick(f.seq), 0);
    EXPECT_DOUBLE_EQ(playLengthTicks(f.seq), 15360);
    f.seq->loop = true;
    f.seq->loopEnd = 1;  // an empty loop does not play
    EXPECT_DOUBLE_EQ(playStartTick(f.seq), 0);
    EXPECT_DOUBLE_EQ(playLengthTicks(f.seq), 15360);
    EXPECT_DOUBLE_EQ(playStartTick(nullptr), 0);
    EXPECT_DOUBLE_EQ(playLengthTicks(nullptr), 0);
}

}  // namespace
