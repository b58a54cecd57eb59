/*
 * Feeds known frames to a SampleRecorder and checks what it keeps, where a take starts and stops,
 * and what its marks, meters and overview columns show. Input goes through write into a ring, and
 * drain moves it on into the take, the meters and the columns, so most checks follow a drain. The
 * Feeder numbers its frames across calls, which lets a test compute the expected value of a
 * recorded frame from its position. Low sample rates keep the arithmetic simple: at 1000 frames a
 * second one frame is one millisecond.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/SystemProbes.h"
#include "screens/sample/SampleRecorder.h"

namespace orvl::test {
namespace {

// Frame f of the generated input: left f / 2^20, right -f / 2^20 (exact in floats).
float genL(std::uint64_t f) { return static_cast<float>(f % 1000000) / 1048576.0f; }
// The opposite sign tells the channels apart: a swapped or doubled channel fails the comparison.
// The values repeat after 1,000,000 frames and so stay below 1.0.
float genR(std::uint64_t f) { return -genL(f); }

// Counts in next the frames offered so far, including those a full ring refused and those of
// earlier takes. It does not drain; the test does that when it wants the frames processed.
struct Feeder {
    SampleRecorder& r;
    std::uint64_t next = 0;
    std::uint64_t us = 1000;
    // Feeds n generated frames in blocks of 256 (or silence / a level when given).
    void feed(std::uint64_t n, float level = -1.0f) {
        std::vector<float> l(256), rr(256);
        while (n > 0) {
            int const k = static_cast<int>(std::min<std::uint64_t>(n, 256));
            for (int i = 0; i < k; ++i) {
                // A negative level selects the generated frames, so 0 is a real level and gives
                // silence. The right channel gets the negated level.
                l[static_cast<std::size_t>(i)] = level >= 0 ? level : genL(next + static_cast<std::uint64_t>(i));
                rr[static_cast<std::size_t>(i)] = level >= 0 ? -level : genR(next + static_cast<std::uint64_t>(i));
            }
            r.write(l.data(), rr.data(), k, us);
            next += static_cast<std::uint64_t>(k);
            n -= static_cast<std::uint64_t>(k);
        }
    }
};

class SampleRecorderTest : public ::testing::Test {
protected:
    void SetUp() override { rec.setRate(1000); }
    // The hook is shared by the whole process. Clearing it here, and not at the end of the test
    // that sets it, also covers a test that an ASSERT ends early.
    void TearDown() override { mem::freeHook() = nullptr; }
    SampleRecorder rec;
    // Declared after rec, since it binds a reference to it.
    Feeder feeder{rec};
};

TEST(RecInputs, NamesAndChannels) {
    // The numbers are the recorder's channel modes: 0 keeps both channels, 1 the left and 2 the
    // right. MIC uses mode 1.
    struct Case {
        RecInput input;
        char const* name;
        int channels;
    } const cases[] = {
        {RecInput::rearLR, "REAR L+R", 0}, {RecInput::rearL, "REAR L", 1},         {RecInput::rearR, "REAR R", 2},
        {RecInput::usbLR, "USB L+R", 0},   {RecInput::usbL, "USB L", 1},           {RecInput::usbR, "USB R", 2},
        {RecInput::mainLR, "MAIN OUT L+R", 0}, {RecInput::mainL, "MAIN OUT L", 1}, {RecInput::mainR, "MAIN OUT R", 2},
        {RecInput::mic, "MIC", 1},
    };
    for (Case const& c : cases) {
        EXPECT_STREQ(recInputName(c.input), c.name);
        EXPECT_EQ(recChannelMode(c.input), c.channels) << c.name;
    }
}

TEST_F(SampleRecorderTest, TheKeptTakeIsTheFedFramesInEachChannelMode) {
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        rec.channelMode = mode;
        feeder.feed(300);  // before the take: metered only
        rec.drain();
        rec.start(5);
        // Taken after the 300 frames before the take, so from is the generator's number of the
        // take's frame 0: 300 in the first round, 1834 in the second.
        std::uint64_t const from = feeder.next;
        feeder.feed(1234);
        // No drain is called after the feed, so the length check below also shows that frames
        // still in the ring at the stop end up in the take.
        EXPECT_EQ(rec.stop(), SampleRecorder::kStopped);
        SampleAudio const a = rec.takeAudio();
        ASSERT_EQ(a.frames(), 1234u);
        EXPECT_EQ(a.channels, mode == 0 ? 2 : 1);
        EXPECT_EQ(a.rate, 1000u);
        for (std::uint64_t f = 0; f < 1234; ++f) {
            if (mode == 0) {
                ASSERT_EQ(a.data[2 * f], genL(from + f));
                ASSERT_EQ(a.data[2 * f + 1], genR(from + f));
            } else {
                ASSERT_EQ(a.data[f], mode == 1 ? genL(from + f) : genR(from + f));
            }
        }
        EXPECT_EQ(rec.marks, (std::vector<SampleRecorder::Mark>{{0, 5, 0}}));
        // The mark at frame 0 alone makes no slices; compare the marks test below, where added
        // marks do.
        EXPECT_TRUE(a.fileSliceStarts.empty());
        // The same recorder serves the next mode, so it has to go back to idle with an empty take.
        rec.reset();
        EXPECT_EQ(rec.state, SampleRecorder::kIdle);
        EXPECT_EQ(rec.takeFrames(), 0u);
    }
}

TEST_F(SampleRecorderTest, StartsOnTheThresholdOrTheCountdownOrTheSequence) {
    // The quiet frames are at -60 dB, above -96, so that threshold passes at frame 0. A countdown
    // of 51 starts the take on the 51st frame, which is index 50.
    struct Case {
        char const* what;
        float db;
        std::uint64_t countdown;
        bool sync;
        std::uint64_t firstFrame;  // of the fed frames, the take's first
    } const cases[] = {
        {"-96 dB starts at once", -96.0f, 0, false, 0},
        {"-20 dB waits for the loud frame", -20.0f, 0, false, 700},
        {"countdown of 51", -96.0f, 51, false, 50},
        {"sequence start", -96.0f, 0, true, 400},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        SampleRecorder r;
        r.setRate(1000);
        r.thresholdOn = true;
        r.thresholdDb = c.db;
        r.arm(3, c.countdown, c.sync);
        EXPECT_TRUE(r.waiting());
        // 700 quiet frames (-60 dB), then generated audio whose frame 700 is loud.
        std::vector<float> l(1000), rr(1000);
        for (int f = 0; f < 1000; ++f)
            l[static_cast<std::size_t>(f)] = rr[static_cast<std::size_t>(f)] = f < 700 ? 0.001f : 0.5f + genL(f);
        // The input is split at frame 300 so that the sequence start can be reported between two
        // writes. Its offset counts from the write index at that moment, hence 400.
        r.write(l.data(), rr.data(), 300, 0);
        if (c.sync)
            r.sequenceStarted(100);  // frame 300 + 100
        r.drain();
        r.write(l.data() + 300, rr.data() + 300, 700, 0);
        r.drain();
        ASSERT_EQ(r.state, SampleRecorder::kRecording);
        // The length pins the start exactly, for example 1000 - 50 = 950. The sample compared next
        // can only tell in the -20 dB case, because frames 0 to 699 all have the same value.
        EXPECT_EQ(r.takeFrames(), 1000 - c.firstFrame);
        EXPECT_EQ(r.takeSample(0, 0), l[c.firstFrame]);
        EXPECT_EQ(r.marks, (std::vector<SampleRecorder::Mark>{{0, 3, 0}}));
        EXPECT_FALSE(r.waitingForStart.load());
    }
}

TEST_F(SampleRecorderTest, StopsAtTheLimitTwentyMinutesOrForMemory) {
    // Twenty minutes at 100 frames a second, then a set limit.
    rec.setRate(100);
    rec.start(0);
    // 100 frames a second for 1200 seconds is 120,000 frames; this stops one short of it, so the
    // take must still be running.
    feeder.feed(100 * 1200 - 1);
    rec.drain();
    EXPECT_EQ(rec.state, SampleRecorder::kRecording);
    // Only the first of these 50 frames still fits; the take must end at 120,000 and not at the
    // end of the block.
    feeder.feed(50);
    rec.drain();
    EXPECT_EQ(rec.state, SampleRecorder::kStopped);
    EXPECT_EQ(rec.takeFrames(), 120000u);
    EXPECT_FALSE(rec.stoppedForMemory);

    rec.reset();
    rec.maxFrames = 777;
    rec.start(0);
    feeder.feed(1000);
    rec.drain();
    EXPECT_EQ(rec.takeFrames(), 777u);

    // 20,000 bytes free: the take stops at the first whole second whose size (8 bytes a frame) is more.
    rec.reset();
    // With the limit of 777 left in place the take would end before the memory check's first whole
    // second.
    rec.maxFrames = 0;
    rec.setRate(1000);
    // The reserve is added because it does not count as usable. After two seconds the take has
    // 16,000 bytes, which fits into 20,000; after three it has 24,000, so it stops at 3000 frames.
    mem::freeHook() = [] { return 20000ul + mem::kReserve; };
    rec.start(0);
    feeder.feed(5000);
    rec.drain();
    EXPECT_EQ(rec.state, SampleRecorder::kStopped);
    EXPECT_TRUE(rec.stoppedForMemory);
    EXPECT_EQ(rec.takeFrames(), 3000u);
}

TEST_F(SampleRecorderTest, AFullRingCountsTheFramesThatDidNotFit) {
    rec.start(0);
    // Without a drain the ring takes its full size and refuses the last 1000 frames. Refused
    // frames do not advance the write index.
    feeder.feed(SampleRecorder::kRingFrames + 1000);
    EXPECT_EQ(rec.dropped(), 1000u);
    EXPECT_EQ(rec.writeIndex(), SampleRecorder::kRingFrames);
    rec.drain();
    EXPECT_EQ(rec.takeFrames(), SampleRecorder::kRingFrames);
    // The oldest frames are kept and the newest are lost, so the last one in the take is the
    // generator's frame kRingFrames - 1.
    EXPECT_EQ(rec.takeSample(SampleRecorder::kRingFrames - 1, 0), genL(SampleRecorder::kRingFrames - 1));
    feeder.feed(10);  // room again, and the counters run on past the ring's size
    rec.drain();
    EXPECT_EQ(rec.takeFrames(), SampleRecorder::kRingFrames + 10);
    EXPECT_EQ(rec.dropped(), 1000u);
}

TEST(SampleRecorderHits, ThePositionOfAHitFollowsTheStampAcrossTheClocksWrap) {
    constexpr std::uint64_t kWrap = std::uint64_t{1} << 32;  // 71.6 minutes of microseconds
    struct Case {
        char const* what;
        std::uint64_t stampUs;
        std::uint64_t hitUs;
        std::int64_t latency;
        // At 48 kHz 10,000 microseconds are 480 frames. The latency is in frames already and is
        // added as it stands.
        std::int64_t moved;  // frames from the stamped index at 48 kHz
    } const cases[] = {
        {"10 ms after", 5'000'000, 5'010'000, 0, 480},
        {"10 ms before", 5'000'000, 4'990'000, 0, -480},
        {"latency", 5'000'000, 5'000'000, -256, -256},
        {"after 71.6 minutes, across the wrap", kWrap - 5000, kWrap + 5000, 0, 480},
        {"after 71.6 minutes, before the stamp", kWrap + 5000, kWrap - 5000, 0, -480},
        {"two hours in", 2 * kWrap + 123'456, 2 * kWrap + 133'456, 0, 480},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint32_t const index = 0xFFFFFF00u;  // the ring index wraps too
        // The stamp holds the ring index in its upper 32 bits and the lower 32 bits of the
        // microsecond clock below. The hit time is passed in full, so the difference has to be
        // taken modulo 2^32.
        std::uint64_t const stamp = std::uint64_t{index} << 32 | (c.stampUs & 0xFFFFFFFFu);
        std::uint32_t const at = SampleRecorder::hitPosition(stamp, c.hitUs, 48000, c.latency);
        // The index is 256 short of its wrap, so 480 frames later it reads 224. Subtracting
        // unsigned and reading the result as signed still gives 480.
        EXPECT_EQ(static_cast<std::int32_t>(at - index), c.moved);
    }
}

TEST_F(SampleRecorderTest, MarksLieSeventyMillisecondsApartAndNeverBeforeTheLast) {
    rec.start(9);
    feeder.feed(1000);
    // Marks are given as ring indices while Mark stores take frames, so base converts between
    // them. At this rate the 70 ms distance is 70 frames.
    std::uint32_t const base = rec.writeIndex() - 1000;  // the take's first frame
    EXPECT_TRUE(rec.addMark(base + 200));
    EXPECT_FALSE(rec.addMark(base + 260));  // 60 ms after the last
    EXPECT_TRUE(rec.addMark(base + 270));   // 70 ms
    EXPECT_FALSE(rec.addMark(base + 100));  // before the last
    feeder.feed(500);
    EXPECT_TRUE(rec.addMark(base + 5000));  // ahead of the capture: the take's end
    std::vector<SampleRecorder::Mark> const want{{0, 9, 0}, {200, 1, 0}, {270, 2, 0}, {1500, 3, 0}};
    EXPECT_EQ(rec.marks, want);
    rec.stop();
    SampleAudio const a = rec.takeAudio();
    EXPECT_EQ(a.fileSliceStarts, (std::vector<std::uint64_t>{0, 200, 270, 1500}));
    // Each slice ends where the next starts, and the last ends with the take. The mark that was
    // pulled back to frame 1500 therefore has an empty slice.
    EXPECT_EQ(a.fileSliceEnds, (std::vector<std::uint64_t>{200, 270, 1500, 1500}));
    EXPECT_FALSE(rec.addMark(base + 1600));  // stopped
}

TEST_F(SampleRecorderTest, MetersHoldThePeakThenFallToTheWindow) {
    rec.setRate(48000);
    feeder.feed(4800, 0.5f);  // 100 ms at -6 dB
    rec.drain();
    EXPECT_FLOAT_EQ(rec.windowPeak[0], 0.5f);
    // The right channel was fed -0.5, so this also shows that the peak ignores the sign.
    EXPECT_FLOAT_EQ(rec.hold[1], 0.5f);
    feeder.feed(48000 * 3 / 10, 0.01f);  // 300 ms quieter: the hold stays
    rec.drain();
    EXPECT_FLOAT_EQ(rec.windowPeak[0], 0.01f);
    EXPECT_FLOAT_EQ(rec.hold[0], 0.5f);
    feeder.feed(48000, 0.01f);  // a second later the hold has fallen, never below the window
    rec.drain();
    EXPECT_LT(rec.hold[0], 0.5f);
    EXPECT_GE(rec.hold[0], rec.windowPeak[0]);
    feeder.feed(48000 * 5, 0.01f);
    rec.drain();
    EXPECT_FLOAT_EQ(rec.hold[0], 0.01f);
}

TEST_F(SampleRecorderTest, TheOverviewKeepsTheNewest312ColumnsAndCountsRecordedOnes) {
    rec.setRate(1000);  // 12 frames a column
    ASSERT_EQ(rec.framesPerColumn, 12u);
    feeder.feed(12 * 10, 0.25f);
    rec.drain();
    EXPECT_EQ(rec.columnCount(), 10);
    EXPECT_EQ(rec.recordedColumns, 0);
    EXPECT_FLOAT_EQ(rec.column(9).maxL, 0.25f);
    EXPECT_FLOAT_EQ(rec.column(9).minR, -0.25f);
    rec.start(0);
    // Of these 400 columns only the newest 312 remain, which pushes out the 10 quiet ones and the
    // first 88 recorded ones. The recorded count stops at the same size.
    feeder.feed(12 * 400, 0.5f);
    rec.drain();
    EXPECT_EQ(rec.columnCount(), SampleRecorder::kColumns);
    EXPECT_EQ(rec.recordedColumns, SampleRecorder::kColumns);
    EXPECT_FLOAT_EQ(rec.column(0).maxL, 0.5f);  // the quiet columns scrolled out
    rec.stop();
    feeder.feed(12 * 2, 0.5f);
    rec.drain();
    // The columns drawn during the take are no longer counted once it has stopped and more input
    // was drained.
    EXPECT_EQ(rec.recordedColumns, 0);
}

}  // namespace
}  // namespace orvl::test
