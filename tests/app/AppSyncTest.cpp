/*
 * Checks how an App sends and follows MIDI clock and time code, block by block, with no real
 * devices and no real time. Outgoing messages land in a recording output, and incoming bytes are
 * pushed into the engine with the time of a hand-moved clock, so the expected ticks can be worked
 * out beforehand. Two settings choose the sync in each direction: 0 is off, 1 is clock, 2 is time
 * code. A beat has 960 ticks, so 120 BPM plays 1920 a second. The last tests wire two Apps
 * together over one shared clock and measure how far apart they play.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "AllocGuard.h"
#include "AppFixture.h"

namespace orvl::test {
namespace {

constexpr unsigned kRate = 44100;
// 256 frames at 44100 Hz last about 5.8 ms, or 11.15 ticks at 120 BPM. The bounds of 20 ticks used
// below leave room for one such block but not for two.
constexpr unsigned kBlock = 256;

// Spells one time code position as eight quarter-frame messages, low nibble before high, from
// frames up to hours. The data byte holds the piece number in its upper half, and the last piece
// shares its bits with the rate code, where 1 is 25 fps and 3 is 30 fps. For 3 s at rate 3, piece
// 2 is 0x23 and piece 7 is 0x76.
std::vector<std::uint8_t> quarterFrames(int h, int m, int s, int f, int rate) {
    int const v[8] = {f & 0xF, (f >> 4) & 1, s & 0xF, (s >> 4) & 3, m & 0xF, (m >> 4) & 3, h & 0xF,
                      (rate << 1) | ((h >> 4) & 1)};
    std::vector<std::uint8_t> out;
    for (int i = 0; i < 8; ++i) {
        out.push_back(0xF1);
        out.push_back(static_cast<std::uint8_t>((i << 4) | v[i]));
    }
    return out;
}

class AppMidiSync : public AppTest {
protected:
    // One audio block on the simulated audio thread, then the clock moves past it.
    void block(unsigned frames = kBlock) {
        app->engine().advance(frames, kRate);
        // The division drops the fraction, so a block moves the clock by 5804 us where it lasts
        // 5804.99 us. Over 1723 blocks that adds up to about 1.7 ms.
        clock.advanceMicros(static_cast<std::uint64_t>(frames) * 1000000u / kRate);
    }
    // Bytes are stamped with the present clock time, so the block that follows sees them as just
    // arrived. A failed ASSERT here leaves only this helper; the calling test goes on.
    void midiIn(std::vector<std::uint8_t> const& bytes) {
        ASSERT_TRUE(app->engine().pushMidiIn(1, bytes.data(), static_cast<int>(bytes.size()), clock.nowMicros()));
    }
    void configure(int syncIn, int syncOut) {
        App::Lock edit(app->locks());
        app->prefs.midiConfig.syncIn = syncIn;
        app->prefs.midiConfig.syncOut = syncOut;
    }
    // The order matters: PLAY alone starts from the top and would undo the locate, so SHIFT has to
    // be down during the press and up again before the next button.
    void playFrom(double tick) {
        app->sequencer().locate(tick, tick);
        app->setShift(true);
        app->play.transportPlay();  // SHIFT + PLAY: from the position
        app->setShift(false);
    }
    std::vector<RecordingMidiOut::Sent> sentSince(std::size_t from) const {
        return {midi.sent.begin() + static_cast<std::ptrdiff_t>(from), midi.sent.end()};
    }
    Sequencer& seq() { return app->sequencer(); }
};

// --- clock out ----------------------------------------------------------------------

TEST_F(AppMidiSync, ClockOutputFromTheTopSendsStartAndAClockOnFrameZero) {
    configure(0, 1);
    playFrom(0);
    // Read before block(), which moves the clock on. Frame zero is heard at the start of the
    // block, not at its end.
    std::uint64_t const heard = clock.nowMicros();
    block();
    ASSERT_EQ(midi.sent.size(), 2u);
    EXPECT_EQ(midi.sent[0].data(), std::vector<unsigned char>{0xFA});
    EXPECT_EQ(midi.sent[1].data(), std::vector<unsigned char>{0xF8});
    for (auto const& s : midi.sent) {
        EXPECT_TRUE(s.timed);
        EXPECT_EQ(s.at, heard);
        EXPECT_EQ(s.ports, 1);
    }
}

TEST_F(AppMidiSync, ClockOutputMidSequenceSendsTheSongPositionThenContinue) {
    configure(0, 1);
    {
        App::Lock edit(app->locks());
        app->prefs.midiConfig.port = 1;  // USB
    }
    playFrom(3000);
    std::uint64_t const start = clock.nowMicros();
    // 40 blocks cover about 446 ticks, well past the first clock, which is due 120 ticks after the
    // start.
    for (int i = 0; i < 40; ++i)
        block();
    ASSERT_GE(midi.sent.size(), 3u);
    // Song position counts sixteenths of 240 ticks. 3000 / 240 is 12.5, so the next whole one, 13,
    // is sent, low seven bits first: 0x0D, 0x00.
    EXPECT_EQ(midi.sent[0].data(), (std::vector<unsigned char>{0xF2, 0x0D, 0x00}));
    EXPECT_EQ(midi.sent[1].data(), std::vector<unsigned char>{0xFB});
    EXPECT_EQ(midi.sent[0].ports, 2);
    auto first = std::find_if(midi.sent.begin(), midi.sent.end(), [](auto const& s) { return s.bytes[0] == 0xF8; });
    ASSERT_NE(first, midi.sent.end());
    // Turns the send time back into a song position: a clock sent 62.5 ms after the start lies 120
    // ticks on, at 3120.
    double const tickThen = 3000 + static_cast<double>(first->at - start) / 1e6 * 1920.0;
    EXPECT_NEAR(tickThen, 3120, 1.0);  // sixteenth 13, three clocks on
}

TEST_F(AppMidiSync, ClockOutputCarriesAtMostOneClockPerBlockAt120Bpm) {
    configure(0, 1);
    playFrom(0);
    std::size_t clocks = 0;
    // 1723 blocks of 256 frames are 10.002 s. Clocks are 20.8 ms apart and a block is 5.8 ms, so
    // two can't fall into one block. The clock on frame zero is counted too, which makes 481
    // possible and needs the tolerance of 1.
    int const blocks = 1723;  // ten seconds
    for (int i = 0; i < blocks; ++i) {
        std::size_t const before = midi.sent.size();
        block();
        std::size_t const n = std::count_if(midi.sent.begin() + static_cast<std::ptrdiff_t>(before), midi.sent.end(),
                                            [](auto const& s) { return s.bytes[0] == 0xF8; });
        EXPECT_LE(n, 1u) << "block " << i;
        clocks += n;
    }
    EXPECT_NEAR(static_cast<double>(clocks), 480.0, 1.0);  // 48 a second
}

TEST_F(AppMidiSync, StopGoesOutOnlyAfterStartOrContinue) {
    configure(0, 1);
    app->play.transportStop();
    block();
    EXPECT_TRUE(midi.sent.empty());

    playFrom(0);
    block();
    app->play.transportStop();
    // Counted after the button press but before the next block, so the Stop must come from the
    // blocks that follow. Running two of them shows that it is sent once and not repeated.
    std::size_t const before = midi.sent.size();
    block();
    block();
    auto const after = sentSince(before);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].data(), std::vector<unsigned char>{0xFC});
}

TEST_F(AppMidiSync, NoSyncOutputDuringACountIn) {
    configure(0, 1);
    {
        App::Lock edit(app->locks());
        // With 2 the count-in also applies to plain playing, not just to recording. One bar lasts
        // 2 s at 120 BPM and the 20 blocks below only 0.12 s, so the whole check falls inside the
        // count-in.
        app->sequencer().metro.countIn = 2;
        app->sequencer().metro.countBars = 1;
    }
    playFrom(0);
    ASSERT_GT(seq().countInLeft, 0);
    for (int i = 0; i < 20; ++i)
        block();
    EXPECT_TRUE(midi.sent.empty());
}

TEST_F(AppMidiSync, TheMidiConfigurationStopsTheClockOnThePreviousPortsAndResetsTheFollower) {
    configure(1, 1);
    playFrom(0);
    block();
    // Start and one clock put the follower's state in use, so that the reset below has something
    // to clear.
    midiIn({0xFA, 0xF8});
    block();
    ASSERT_TRUE(app->midiSync().clockOutStarted);
    std::size_t const before = midi.sent.size();
    // The Stop is sent by this call itself, with no block in between, and goes to the ports given
    // as the last argument rather than to those playback was using.
    app->engine().resetMidiSync(true, true, 2);
    auto const after = sentSince(before);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].data(), std::vector<unsigned char>{0xFC});
    EXPECT_EQ(after[0].ports, 2);
    EXPECT_TRUE(after[0].timed);
    EXPECT_FALSE(app->midiSync().clockOutStarted);
    EXPECT_EQ(app->midiSync().clockIn.count, 0);
    EXPECT_FALSE(app->midiSync().clockIn.running);
    EXPECT_EQ(seq().syncTempo, 0.0);

    // Nothing was running: no Stop.
    app->engine().resetMidiSync(true, false, 1);
    EXPECT_EQ(midi.sent.size(), before + 1);
}

// --- time code out ------------------------------------------------------------------

TEST_F(AppMidiSync, TimeCodeOutputStartsWithAFullFrameAndResumesOnTheNextEvenFrame) {
    configure(0, 2);
    playFrom(1.5 * 1920);  // 1.5 s at 120 BPM
    block();
    ASSERT_GE(midi.sent.size(), 1u);
    // 1.5 s is frame 45 at 30 fps, written as 1 s and 15 frames. 0x60 carries rate code 3 above an
    // hour of 0.
    EXPECT_EQ(midi.sent[0].data(), (std::vector<unsigned char>{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x60, 0, 1, 15, 0xF7}));
    // Quarter frames are counted from zero, four to a frame. Frame 45 is odd, so the sequence
    // resumes at frame 46: 46 * 4 = 184, due 33 ms after the start.
    EXPECT_EQ(app->midiSync().mtcOut.quarterFrame, 184);  // nothing due yet in the first block
    for (int i = 0; i < 10; ++i)
        block();
    auto qf = std::find_if(midi.sent.begin(), midi.sent.end(), [](auto const& s) { return s.bytes[0] == 0xF1; });
    ASSERT_NE(qf, midi.sent.end());
    EXPECT_EQ(qf->bytes[1], 0x00);  // piece 0 of frame 46 (16: low nibble 0)
    EXPECT_EQ((qf + 1)->bytes[1], 0x11);
}

TEST_F(AppMidiSync, ALoopWrapDuringTimeCodeOutputSendsANewFullFrame) {
    configure(0, 2);
    // The loop end is 200 ticks, or about 18 blocks, away. The first block takes the full frame
    // sent at the start, so one found later can only come from the wrap.
    playFrom(15360 - 200);  // the one loop ends at 15360
    block();
    std::size_t const before = midi.sent.size();
    for (int i = 0; i < 30; ++i)
        block();
    auto const after = sentSince(before);
    auto full = std::find_if(after.begin(), after.end(), [](auto const& s) { return s.bytes[0] == 0xF0; });
    ASSERT_NE(full, after.end());
    EXPECT_EQ(full->data(), (std::vector<unsigned char>{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x60, 0, 0, 0, 0xF7}));
}

// --- following a clock ----------------------------------------------------------------

TEST_F(AppMidiSync, ClockFollowCorrectsTheTempoOrJumps) {
    struct Case {
        char const* name;
        double playedTicks;  // the master is at 200 ticks
        double tempo;        // the tempo the block plays at
        double jump;
    };
    Case const cases[] = {
        {"in step", 200, 120, 0},
        {"200 ticks behind jumps ahead", 0, 120, 200},
        {"100 ticks behind: the limit, 30 % faster", 100, 156, 0},
        {"19.2 ticks behind: 12.5 % faster", 180.8, 135, 0},
        {"ahead by any amount only slows", 600, 84, 0},
    };
    for (Case const& c : cases) {
        // gtest runs SetUp once per test, so the later cases need this call to start from the
        // fixture's own state.
        SetUp();
        configure(1, 0);
        playFrom(1000);
        MidiSyncState& y = app->midiSync();
        y.clockIn.running = true;
        // Clocks are 40 ticks apart and the first one marks position 0, so the master is at (6 -
        // 1) * 40 = 200 ticks.
        y.clockIn.count = 6;  // five clocks since the first
        y.clockIn.lastClockTime = clock.nowMicros() / 1e6;
        y.playedTicks = c.playedTicks;
        app->engine().advance(kBlock, kRate);
        EXPECT_NEAR(seq().syncTempo, c.tempo, 1e-6) << c.name;
        // One block's ticks at the corrected tempo: 11.15 at 120 BPM, 14.49 at 156. This shows
        // that the new tempo already applies within the block that set it.
        double const played = c.tempo / 60 * 960 * kBlock / kRate;
        EXPECT_NEAR(seq().tick, 1000 + c.jump + played, 0.01) << c.name;
    }
}

TEST_F(AppMidiSync, HalfASecondWithoutClocksReturnsToTheOwnTempo) {
    configure(1, 0);
    playFrom(0);
    MidiSyncState& y = app->midiSync();
    y.clockIn.running = true;
    y.clockIn.count = 6;
    // 0.51 s lies just past the half second after which the clock counts as lost.
    y.clockIn.lastClockTime = clock.nowMicros() / 1e6 - 0.51;
    seq().syncTempo = 140;
    block();
    EXPECT_FALSE(y.clockIn.running);
    EXPECT_EQ(seq().syncTempo, 0.0);
    EXPECT_EQ(app->transport().state, 1);  // still playing, on its own
}

// Walks through one session with an outside clock, each step building on the state left by the one
// before: position, Continue, first clock, Stop, then Start.
TEST_F(AppMidiSync, SongPositionStartContinueAndStop) {
    make(smallProject(false));
    configure(1, 0);
    midiIn({0xF2, 0x10, 0x00});
    block();
    // 0x10 is 16 sixteenths, so 16 * 240 = 3840 ticks, or 16 * 6 = 96 clocks.
    EXPECT_EQ(seq().tick, 3840);
    EXPECT_EQ(app->midiSync().clockIn.count, 96);

    midiIn({0xFB});
    block();
    EXPECT_EQ(app->midiSync().playedTicks, 3840);
    EXPECT_TRUE(app->midiSync().clockIn.startPending);
    EXPECT_EQ(app->transport().state, 0);  // waits for the first clock
    midiIn({0xF8});
    block();
    EXPECT_EQ(app->transport().state, 1);
    EXPECT_TRUE(app->midiSync().clockIn.running);
    // The first clock after Continue marks the position itself: (97 - 1) * 40 is again 3840.
    EXPECT_EQ(app->midiSync().clockIn.count, 97);
    EXPECT_NEAR(seq().tick, 3840, 20);

    // PLAY does not restart from the top while the clock leads.
    app->play.transportPlay();
    // A restart from the top would read about 11 ticks here or less.
    EXPECT_GT(seq().tick, 3000);

    midiIn({0xFC});
    block();
    EXPECT_EQ(app->transport().state, 0);
    EXPECT_FALSE(app->midiSync().clockIn.running);

    midiIn({0xFA});
    block();
    EXPECT_EQ(seq().tick, 0);
    EXPECT_EQ(app->midiSync().clockIn.count, 0);

    // Clock messages mean nothing without clock sync.
    configure(2, 0);
    midiIn({0xF2, 0x10, 0x00});
    block();
    EXPECT_EQ(seq().tick, 0);
}

// --- following time code ------------------------------------------------------------------

TEST_F(AppMidiSync, TimeCodeFollow) {
    struct Case {
        char const* name;
        double unitSeconds;  // where the unit plays when 00:00:02:00 at 25 fps (+1.75 frames) arrives
        double tempoFactor;
        bool locates;
    };
    // The eight messages span seven quarter-frame steps, so by the last one the master has moved
    // 1.75 frames past the time they spell: 2.07 s at 25 fps.
    double const heard = 2.0 + 1.75 / 25;
    Case const cases[] = {
        {"0.05 s behind catches up", heard - 0.05, 1.025, false},
        {"0.05 s ahead slows", heard + 0.05, 0.975, false},
        {"0.2 s behind locates", heard - 0.2, 1.0, true},
    };
    for (Case const& c : cases) {
        SetUp();
        make(smallProject(false));
        configure(2, 0);
        playFrom(0);
        block();
        // Moved only after a block has run, so the unit is already playing when the time code
        // arrives and the follower has a gap to correct.
        seq().locate(c.unitSeconds * 1920, c.unitSeconds * 1920);
        double const before = seq().tick;
        midiIn(quarterFrames(0, 0, 2, 0, 1));
        app->engine().advance(kBlock, kRate);
        EXPECT_NEAR(seq().tempoFactor, c.tempoFactor, 1e-6) << c.name;
        // Measured from the place the block should have started at: the master's time after a
        // locate, otherwise the unit's own position.
        double const played = seq().tick - (c.locates ? heard * 1920 : before);
        EXPECT_GT(played, 0) << c.name;
        EXPECT_LT(played, 20) << c.name;  // one block's worth
        EXPECT_TRUE(app->midiSync().mtcInSeen) << c.name;
    }
}

TEST_F(AppMidiSync, TimeCodeStartsTheStoppedUnitAndItsSilenceStopsIt) {
    make(smallProject(false));
    configure(2, 0);
    midiIn(quarterFrames(0, 0, 3, 0, 3));
    block();
    EXPECT_EQ(app->transport().state, 1);
    EXPECT_TRUE(app->midiSync().mtcInSeen);
    // The unit starts at 3.0583 s, which is 5872 ticks, and has then played one block of 11.15
    // ticks.
    EXPECT_NEAR(seq().tick, (3.0 + 1.75 / 30) * 1920 + 256.0 / kRate * 1920, 0.5);

    for (int i = 0; i < 50; ++i)  // 0.29 s
        block();
    EXPECT_EQ(app->transport().state, 1);
    // The limit for silence lies between the two checks: the last block so far began 0.29 s after
    // the time code, and the last of these five begins after 0.32 s.
    for (int i = 0; i < 5; ++i)
        block();
    EXPECT_EQ(app->transport().state, 0);
    EXPECT_FALSE(app->midiSync().mtcInSeen);
    EXPECT_EQ(seq().tempoFactor, 1.0);
}

TEST_F(AppMidiSync, TimeCodeWithRecordArmedStartsRecording) {
    make(smallProject(false));
    configure(2, 0);
    app->play.onSeqRecordButton();  // arms while stopped
    midiIn(quarterFrames(0, 0, 1, 0, 3));
    block();
    EXPECT_EQ(app->transport().state, 2);
    // Time code sets the position, so recording begins at once without a count-in.
    EXPECT_EQ(seq().countInLeft, 0);
}

// A full frame for 3 s moves a stopped unit to that time less the configured start time. With a
// start of 1 s it lands at 2 s, or 3840 ticks; with 10 s the result would be negative, so it goes
// to 0.
TEST_F(AppMidiSync, FullFramesLocateOnlyWhileStopped) {
    struct Case {
        char const* name;
        int startS;          // configured start time, seconds
        bool playing;
        double from, to;     // tick before and after
    };
    Case const cases[] = {
        {"stopped: locates", 0, false, 0, 3 * 1920},
        {"before the start time while stopped: rewinds", 10, false, 5000, 0},
        {"after the start time: relative to it", 1, false, 0, 2 * 1920},
    };
    for (Case const& c : cases) {
        SetUp();
        make(smallProject(false));
        configure(2, 0);
        {
            App::Lock edit(app->locks());
            app->prefs.midiConfig.mtcStartS = c.startS;
        }
        seq().locate(c.from, c.from);
        midiIn({0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x60, 0, 3, 0, 0xF7});
        block();
        EXPECT_NEAR(seq().tick, c.to, 1e-6) << c.name;
        EXPECT_EQ(app->transport().state, 0) << c.name;
    }
    // While playing a full frame changes nothing.
    configure(2, 0);
    playFrom(100);
    midiIn({0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x60, 0, 3, 0, 0xF7});
    app->engine().advance(kBlock, kRate);
    // The App is still the last case's, with a start time of 1 s, so a locate would have shown
    // 3840. Without one, 100 ticks plus one block is about 111.
    EXPECT_LT(seq().tick, 200);
}

// --- no allocation ------------------------------------------------------------------------

TEST_F(AppMidiSync, TheSyncPathsAllocateNothing) {
    struct Mode {
        int syncIn, syncOut;
    };
    for (Mode const m : {Mode{1, 1}, Mode{2, 2}}) {
        SetUp();
        configure(m.syncIn, m.syncOut);
        playFrom(0);
        std::vector<std::uint8_t> const qf = quarterFrames(0, 0, 1, 0, 3);
        std::uint8_t const full[] = {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x60, 0, 3, 0, 0xF7};
        std::uint8_t const clocks[] = {0xFA, 0xF8, 0xF8, 0xF8};
        // These blocks run before the guard exists, so what is allocated when playback starts is
        // not counted. The input bytes are built ahead of it for the same reason.
        for (int i = 0; i < 8; ++i)
            block();
        AllocGuard guard;
        for (int i = 0; i < 400; ++i) {
            // Both modes get all three kinds of input, so the branches that ignore the other kind
            // of sync are covered as well.
            if (i % 50 == 0) {
                app->engine().pushMidiIn(1, qf.data(), static_cast<int>(qf.size()), clock.nowMicros());
                app->engine().pushMidiIn(1, full, sizeof full, clock.nowMicros());
                app->engine().pushMidiIn(1, clocks, sizeof clocks, clock.nowMicros());
            }
            block();
        }
        EXPECT_EQ(guard.count(), 0u) << "sync in " << m.syncIn << ", out " << m.syncOut;
    }
}

// --- loopback: one App following another --------------------------------------------------

// Hands every timed message of the leader to the follower's MIDI input once its time has come.
class Loopback final : public MidiOut {
public:
    struct Msg {
        std::uint64_t at;
        std::uint8_t bytes[32];
        int length;
    };
    // Reserved up front so that queueing a message does not reallocate in the middle of a run.
    Loopback() { queue.reserve(1 << 16); }
    // Untimed messages are dropped: without a time there is no telling when the follower should
    // hear them.
    void send(int, MidiMessage const&) override {}
    void sendRaw(int, unsigned char const*, int) override {}
    // The bytes are copied, since the caller's buffer need not outlive the call. Anything beyond
    // 32 bytes is cut off; a full frame, at 10, fits well.
    void sendRawAt(int, unsigned char const* bytes, int length, unsigned long at) override {
        Msg m{at, {}, std::min(length, 32)};
        std::copy(bytes, bytes + m.length, m.bytes);
        queue.push_back(m);
    }
    // Passes messages on with their own send time, not the delivery time, so the follower can tell
    // when within the block they were due. It stops at the first one still in the future, so the
    // queue has to be in time order.
    void deliver(App& to, std::uint64_t now) {
        std::size_t i = 0;
        for (; i < queue.size() && queue[i].at <= now; ++i)
            to.engine().pushMidiIn(1, queue[i].bytes, queue[i].length, queue[i].at);
        queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(i));
    }
    std::vector<Msg> queue;
};

class AppLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        leaderProject = std::make_unique<Project>(smallProject(false));
        followerProject = std::make_unique<Project>(smallProject(false));
        // 64 bars last 128 s at 120 BPM, so no run here reaches the end, where a sequence that
        // doesn't loop would stop.
        for (Project* p : {leaderProject.get(), followerProject.get()})
            p->sequences.front().bars = 64;
        leader = std::make_unique<App>(*leaderProject, clock);
        follower = std::make_unique<App>(*followerProject, clock);
        leader->midiOut().setDevice(&wire);
        // The follower gets an output of its own, so nothing it sends can come back over the wire.
        follower->midiOut().setDevice(&unused);
    }
    // Runs both Apps for that many seconds; the largest distance in ticks seen from `from` s on.
    double run(double seconds, double from, double tempoStepAt = -1, double newTempo = 0,
               unsigned followerRate = kRate) {
        double worst = 0;
        int const blocks = static_cast<int>(seconds * kRate / kBlock);
        for (int i = 0; i < blocks; ++i) {
            double const t = static_cast<double>(i) * kBlock / kRate;
            if (tempoStepAt >= 0 && t >= tempoStepAt && t < tempoStepAt + 0.5 * kBlock / kRate)
                leader->play.setTempoBpm(newTempo);
            leader->engine().advance(kBlock, kRate);
            wire.deliver(*follower, clock.nowMicros());
            follower->engine().advance(kBlock, followerRate);
            clock.advanceMicros(static_cast<std::uint64_t>(kBlock) * 1000000u / kRate);
            if (t >= from)
                worst = std::max(worst, std::fabs(leader->sequencer().tick - follower->sequencer().tick));
        }
        return worst;
    }
    void configure(App& app, int syncIn, int syncOut) {
        App::Lock edit(app.locks());
        app.prefs.midiConfig.syncIn = syncIn;
        app.prefs.midiConfig.syncOut = syncOut;
    }

    // Members are destroyed in reverse order, so the Apps go before the projects, outputs and
    // clock they were given.
    ManualClock clock;
    Loopback wire;
    RecordingMidiOut unused;
    std::unique_ptr<Project> leaderProject, followerProject;
    std::unique_ptr<App> leader, follower;
};

TEST_F(AppLoopback, AFollowerOnTheLeadersClockStaysCloseAcrossATempoStep) {
    configure(*leader, 0, 1);
    configure(*follower, 1, 0);
    leader->play.transportPlay();
    // The follower's audio clock is also 1 % off.
    double const settled = run(4.0, 2.0, 1.0, 126.0, kRate * 101 / 100);
    std::printf("[ clock  ] largest distance after 2 s: %.1f ticks\n", settled);
    // Nobody pressed PLAY on the follower; the Start and clocks from the wire set it going.
    EXPECT_EQ(follower->transport().state, 1);
    EXPECT_LT(settled, 40.0);
    EXPECT_NEAR(follower->sequencer().syncTempo, 126.0, 126.0 * 0.05);
}

TEST_F(AppLoopback, AFollowerOnTheLeadersTimeCodeStaysWithinAFrame) {
    configure(*leader, 0, 2);
    configure(*follower, 2, 0);
    leader->play.transportPlay();
    // The follower's audio clock is off: each of its blocks plays 1 % less time than it takes.
    double const settled = run(3.0, 1.0, -1, 0, kRate * 101 / 100);
    std::printf("[ mtc    ] largest distance after 1 s: %.1f ticks (a frame is 64)\n", settled);
    EXPECT_EQ(follower->transport().state, 1);
    // One frame at 30 fps is 64 ticks.
    EXPECT_LT(settled, 1920.0 / 30);
}

}  // namespace
}  // namespace orvl::test
