/*
 * Checks the parts of MIDI sync separately, with times passed in as plain seconds so that no
 * device or real clock is needed. MtcIn and MtcReader turn time code into seconds, MtcOut produces
 * it, and ClockFollow measures the gaps between incoming clocks. A full frame sets the position
 * from which later quarter frames count on, so the quarter-frame tests send one first and clear
 * the list before they check.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sequencer/MidiSync.h"

using namespace orvl;

namespace {

std::vector<std::uint8_t> bytesOf(TimedBytes const& b) { return {b.bytes, b.bytes + b.length}; }

// MtcOut writes only into room already reserved, so a vector without it would stay empty. 512 is
// more than these tests need.
std::vector<TimedBytes> room() {
    std::vector<TimedBytes> out;
    out.reserve(512);
    return out;
}

}  // namespace

TEST(MtcIn, TimeCodeToSeconds) {
    struct Case {
        int h, m, s, f, rate;
        double seconds;
    };
    // Codes 0 to 3 mean 24, 25, 29.97 drop-frame and 30 frames per second. Drop-frame skips two
    // numbers each minute except every tenth: 0:01:00:02 is 60 * 30 + 2 - 2 = 1800, and ten
    // minutes are 18000 - 9 * 2 = 17982.
    Case const cases[] = {
        {1, 0, 0, 0, 1, 3600.0},
        {0, 1, 0, 2, 2, 1800 * 1001.0 / 30000.0},   // the first frame after the two skipped numbers
        {0, 10, 0, 0, 2, 17982 * 1001.0 / 30000.0}, // every tenth minute keeps its numbers
        {0, 0, 1, 12, 0, 1.5},
        {0, 0, 0, 15, 3, 0.5},
        {0, 0, 0, 15, 7, 0.5},  // codes past 3 count as 30
    };
    for (Case const& c : cases)
        EXPECT_NEAR(MtcIn::seconds(c.h, c.m, c.s, c.f, c.rate), c.seconds, 1e-9) << c.h << ":" << c.m << ":" << c.s
                                                                                  << ":" << c.f << " rate " << c.rate;
}

TEST(MtcOut, FullFrames) {
    struct Case {
        std::uint32_t rate;
        double startSeconds, seconds;
        std::vector<std::uint8_t> bytes;
        // Counted from time zero, four to a frame. A set of eight pieces spans two frames, so the
        // count resumes at an even frame: 45 goes up to 46, and 46 * 4 = 184.
        double nextQuarter;
    };
    // The sixth byte holds the hour with the rate code above it from bit 5: rate 1 at hour 1 is
    // 0x20 + 1 = 0x21. At 25 hours only that byte wraps to 1; the quarter-frame count does not.
    Case const cases[] = {
        {3, 0, 0, {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x60, 0, 0, 0, 0xF7}, 0},
        {0, 0, 0, {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x00, 0, 0, 0, 0xF7}, 0},
        {3, 0, 1.5, {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x60, 0, 1, 15, 0xF7}, 184},  // frame 45, resumes at 46
        {1, 3600, 0, {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0, 0, 0, 0xF7}, 360000},
        {2, 0, 1800 * 1001.0 / 30000.0, {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x40, 1, 0, 2, 0xF7}, 7200},
        {3, 0, -5, {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x60, 0, 0, 0, 0xF7}, 0},  // never before zero
        {3, 25 * 3600.0, 0, {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x61, 0, 0, 0, 0xF7}, 25 * 3600 * 120},  // hours wrap at 24
    };
    for (Case const& c : cases) {
        MtcOut out;
        out.rateCode = c.rate;
        out.startSeconds = c.startSeconds;
        std::vector<TimedBytes> sent = room();
        out.fullFrame(c.seconds, sent);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(bytesOf(sent[0]), c.bytes) << "rate " << c.rate << " at " << c.seconds;
        EXPECT_EQ(sent[0].offset, 0u);
        EXPECT_TRUE(out.started);
        EXPECT_EQ(out.quarterFrame, c.nextQuarter) << "rate " << c.rate << " at " << c.seconds;
    }
}

TEST(MtcOut, QuarterFramesCarryTheFrameNumberPieceByPiece) {
    MtcOut out;
    out.rateCode = 3;
    std::vector<TimedBytes> sent = room();
    out.fullFrame(1.5, sent);  // 00:00:01:15, quarter frames resume at frame 46 = 00:00:01:16
    sent.clear();
    // Eight quarter frames take two frames: 1/15 s from frame 46.
    out.quarterFrames(46.0 / 30.0, 4400, 66150, sent);
    // The high half of each byte is the piece number, the low half four bits of the time, low half
    // first. Frame 16 is 0x10 and becomes 0x00, 0x11. The last piece carries the rate above the
    // hour's top bit: 3 * 2 = 6.
    std::vector<std::uint8_t> const expected = {0x00, 0x11, 0x21, 0x30, 0x40, 0x50, 0x60, 0x76};
    // Quarter frames lie 551.25 samples apart. The eighth falls at about 3859 and a ninth would
    // fall at 4410, just outside the block of 4400.
    ASSERT_EQ(sent.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(sent[i].bytes[0], 0xF1);
        EXPECT_EQ(sent[i].bytes[1], expected[i]) << "piece " << i;
        EXPECT_EQ(sent[i].length, 2);
    }
    EXPECT_EQ(sent[0].offset, 0u);
    EXPECT_NEAR(sent[4].offset, 4 * 66150.0 / 120.0, 1.0);  // a quarter frame every 1/120 s
    EXPECT_EQ(out.quarterFrame, 192);
}

TEST(MtcOut, DropFrameQuarterFramesSkipTheDroppedNumbers) {
    MtcOut out;
    out.rateCode = 2;
    std::vector<TimedBytes> sent = room();
    double const fps = 30000.0 / 1001.0;
    out.fullFrame(1800 / fps - 1e-6, sent);  // frame 1799 = 00:00:59:29
    // Frame 1799 is odd, so the count resumes at 1800, and 1800 * 4 = 7200.
    ASSERT_EQ(out.quarterFrame, 7200);      // frame 1800 = 00:01:00:02
    sent.clear();
    out.quarterFrames(1800 / fps, 4000, 48000, sent);
    // The block lasts 83 ms and a set of eight takes about 67 ms, so one whole set fits and more
    // pieces may follow it.
    ASSERT_GE(sent.size(), 8u);
    EXPECT_EQ(sent[0].bytes[1], 0x02);  // frames 2
    EXPECT_EQ(sent[4].bytes[1], 0x41);  // minutes 1
    EXPECT_EQ(sent[7].bytes[1], 0x74);  // rate code 2
}

TEST(MtcOut, AJumpOfMoreThanFourFramesSendsAFullFrame) {
    struct Case {
        double from, to;
        bool fullFrame;
    };
    // The first case is the ordinary step from one block to the next. At 30 frames per second 0.2
    // s is six frames, beyond the limit of four, and any of these moves backwards is a jump.
    Case const cases[] = {
        {10.0, 10.0 + 256.0 / 44100, false},
        {10.0, 10.0 + 4.0 / 30, false},  // four frames ahead: still counted on
        {10.0, 10.2, true},
        {10.0, 2.0, true},  // a loop wrap moves it back
    };
    for (Case const& c : cases) {
        MtcOut out;
        std::vector<TimedBytes> sent = room();
        out.fullFrame(c.from, sent);
        out.quarterFrames(c.from, 256, 44100, sent);
        sent.clear();
        out.quarterFrames(c.to, 256, 44100, sent);
        // The list may be empty: a block of 5.8 ms can fall between two quarter frames 8.3 ms
        // apart.
        bool const full = !sent.empty() && sent[0].bytes[0] == 0xF0;
        EXPECT_EQ(full, c.fullFrame) << c.from << " -> " << c.to;
        if (full) {
            EXPECT_EQ(sent.size(), 1u);  // no quarter frames in that block
        }
    }
}

TEST(MtcOut, AFullListDropsMessagesInsteadOfGrowing) {
    MtcOut out;
    std::vector<TimedBytes> sent;
    // Room for the full frame and three quarter frames; the other 117 are dropped.
    sent.reserve(4);
    out.fullFrame(0, sent);
    out.quarterFrames(0, 44100, 44100, sent);  // a second's worth: 120 quarter frames
    EXPECT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent.capacity(), 4u);
    EXPECT_EQ(out.quarterFrame, 120);  // the count still moves on
}

// Intervals in seconds after a first clock at 1 s; the slots and counts they leave.
TEST(ClockFollow, IntervalFilter) {
    struct Case {
        char const* name;
        std::vector<double> gaps;
        // Accepted intervals fill the two slots in turn. A restart resets this count but leaves
        // the old values in place: after three 40 ms gaps it is 1, slot 0 holds 0.040 and slot 1
        // still 0.0208. Only as many slots as it counts are valid.
        std::uint64_t kept;
        int rejected;
        double slot0, slot1;
    };
    // About one clock at 120 BPM: 60 / (120 * 24) = 0.02083 s.
    double const c = 0.0208;
    Case const cases[] = {
        {"steady clocks keep both slots", {c, c, c}, 3, 0, c, c},
        {"one 40 ms gap is rejected", {c, c, 0.040}, 2, 1, c, c},
        {"a rejected gap is forgotten by the next good one", {c, c, 0.040, c}, 3, 0, c, c},
        {"three gaps in a row restart the measurement", {c, c, 0.040, 0.040, 0.040}, 1, 0, 0.040, c},
        {"a quarter second empties the slots", {c, c, 0.25}, 0, 0, c, c},
        {"a gap of 2 ms or less is not measured", {c, 0.001}, 1, 0, c, 0},
    };
    for (Case const& k : cases) {
        ClockFollow f;
        double now = 1.0;
        // Measures nothing yet; it only gives the first gap its starting point.
        f.clock(now);
        for (double g : k.gaps)
            f.clock(now += g);
        EXPECT_EQ(f.kept, k.kept) << k.name;
        EXPECT_EQ(f.rejected, k.rejected) << k.name;
        EXPECT_NEAR(f.intervals[0], k.slot0, 1e-9) << k.name;
        EXPECT_NEAR(f.intervals[1], k.slot1, 1e-9) << k.name;
        // A clock whose gap was rejected still becomes the reference, so the next gap is measured
        // from it.
        EXPECT_EQ(f.lastClockTime, now) << k.name;
    }
}

TEST(ClockFollow, CountsOnlyAfterStartAndReportsTheFirstClock) {
    ClockFollow f;
    // Without a pending Start a clock is timed but not counted.
    EXPECT_FALSE(f.clock(1.0));
    EXPECT_EQ(f.count, 0);
    f.startPending = true;
    EXPECT_TRUE(f.clock(1.02));
    EXPECT_TRUE(f.running);
    EXPECT_FALSE(f.startPending);
    EXPECT_FALSE(f.clock(1.04));
    // The clock that answered the Start is itself the first one counted.
    EXPECT_EQ(f.count, 2);
    // 24 gaps of 0.02 s make a beat of 0.48 s, so the tempo is 125 BPM.
    EXPECT_NEAR(f.tempo(), 60.0 / (0.02 * 24), 1e-6);
}

// The tempo shown for a followed clock: the mean of a second's worth of accepted
// intervals, never fewer than a beat's, started afresh where the follower restarts.
TEST(ClockFollow, TheShownTempoIsTheMeanOfASecondOfIntervals) {
    struct Run {
        double bpm;
        int clocks;
        double jitter;  // seconds added to every other clock's time
    };
    struct Case {
        char const* name;
        std::vector<Run> runs;  // one after another; a negative bpm is a pause of -bpm seconds
        double shown;
        double within;
    };
    // One clock at 60 BPM among those at 120 is a 41.7 ms gap instead of 20.8 and is left out, but
    // four in a row after 160 BPM restart the mean. The 36 clocks at 90 BPM last exactly one
    // second, enough to push out everything measured at 120.
    Case const cases[] = {
        {"+-1 ms of jitter at 120 moves it by a quarter BPM at most", {{120, 96, 0.001}}, 120, 0.25},
        {"a beat of a new tempo weighs in, not a second of the old", {{120, 96, 0}, {90, 36, 0}}, 90, 1e-6},
        {"a lost clock is left out", {{120, 30, 0}, {60, 1, 0}, {120, 30, 0}}, 120, 1e-6},
        {"after a pause only the new clocks count", {{100, 48, 0}, {-0.3, 0, 0}, {125, 30, 0}}, 125, 1e-6},
        {"a steady new rate starts the mean afresh", {{160, 48, 0}, {60, 4, 0}}, 60, 1e-6},
        {"at 30 BPM a beat is more than a second", {{31, 30, 0}, {30, 24, 0}}, 30, 1e-6},
    };
    for (Case const& c : cases) {
        ClockFollow f;
        double now = 1.0;
        f.clock(now);
        int n = 0;
        for (Run const& r : c.runs) {
            // A single clock ends the pause. 0.3 s is over the quarter second that empties the
            // slots.
            if (r.bpm < 0) {
                now += -r.bpm;
                f.clock(now);
                continue;
            }
            // now stays on the exact grid, so jitter never adds up: each clock is 1 ms early or
            // late and the gaps swing by 2 ms. n runs on through all runs to keep the alternation.
            for (int i = 0; i < r.clocks; ++i, ++n) {
                now += 60.0 / (r.bpm * 24);
                f.clock(now + (n % 2 ? r.jitter : -r.jitter));
            }
        }
        EXPECT_NEAR(f.shownTempo(), c.shown, c.within) << c.name;
    }
}

TEST(MtcReader, QuarterFramesAssembleATimeAtPieceSeven) {
    MtcReader r;
    double secs = -1;
    // 01:02:03:04 at 25 fps, pieces 0..7.
    std::uint8_t const pieces[8] = {0x04, 0x10, 0x23, 0x30, 0x42, 0x50, 0x61, 0x72};
    for (int i = 0; i < 7; ++i)
        EXPECT_FALSE(r.quarterFrame(pieces[i], secs)) << i;
    ASSERT_TRUE(r.quarterFrame(pieces[7], secs));
    // Piece 7 arrives seven quarter frames after piece 0, whose time the set describes, so 1.75
    // frames are added.
    EXPECT_NEAR(secs, 3723.0 + 4.0 / 25 + 1.75 / 25, 1e-9);
    EXPECT_EQ(r.fps, 25.0);

    // Pieces out of order (a missed piece 0) do not complete a time.
    MtcReader late;
    for (int i = 1; i < 8; ++i)
        EXPECT_FALSE(late.quarterFrame(pieces[i], secs)) << i;
}

TEST(MtcReader, FullFrames) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        bool ok;
        double seconds;
    };
    // The third byte is the device and may be 0x7F or another, here 0x10. In the second case 0x60
    // is rate 3 at hour 0, so 1 min 2 s 15 frames make 62.5 s.
    Case const cases[] = {
        {{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0, 0, 0, 0xF7}, true, 3600.0},
        {{0xF0, 0x7F, 0x10, 0x01, 0x01, 0x60, 1, 2, 15, 0xF7}, true, 62.5},
        {{0xF0, 0x7F, 0x7F, 0x01, 0x02, 0x21, 0, 0, 0, 0xF7}, false, 0},  // user bits, not a full frame
        {{0xF0, 0x7E, 0x7F, 0x01, 0x01, 0x21, 0, 0, 0, 0xF7}, false, 0},
        {{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0, 0, 0xF7}, false, 0},  // too short
    };
    for (Case const& c : cases) {
        MtcReader r;
        // As if four pieces had already come in. A full frame has to discard them, or they would
        // mix with pieces of the new position.
        r.mask = 0x0F;
        double secs = 0;
        EXPECT_EQ(r.fullFrame(c.bytes.data(), static_cast<int>(c.bytes.size()), secs), c.ok);
        if (c.ok) {
            EXPECT_NEAR(secs, c.seconds, 1e-9);
            EXPECT_EQ(r.mask, 0);
        }
    }
}
