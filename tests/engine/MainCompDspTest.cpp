/*
 * Exercises a stereo compressor from its settings to its meters: the mapping of amount to ratio
 * and threshold, the static curve, the make-up cap, bypass, odd block sizes, recovery after NaN
 * and freedom from allocation. A compressor is given its sample rate, then its settings, and then
 * works in place on two channel buffers, after which the tests read its public fields. The input
 * signals are computed, so two compressors that start alike can be compared sample for sample.
 */
#include "engine/MainCompDsp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "AllocGuard.h"
#include "platform/FlushToZero.h"

namespace {

using orvl::MainComp;
using orvl::MainCompDsp;

constexpr double kRate = 48000.0;

// Attack and release stay fixed, so tests differ only in the values they pass. Nothing is clamped
// here, which lets a test hand over values out of range.
MainComp settings(float amount, float color = 0.0f, float bypass = 0.0f, float boost = 0.0f) {
    MainComp s;
    s.attack = 0.3f;
    s.release = 0.4f;
    s.amount = amount;
    s.inBoost = boost;
    s.color = color;
    s.bypass = bypass;
    return s;
}

MainCompDsp made(MainComp const& s) {
    MainCompDsp c;
    c.prepare(kRate);
    c.configure(s);
    return c;
}

struct Stereo {
    std::vector<float> l, r;
};

// `offset` is the position of the first frame in a longer wave: block b passes b * 256, so
// successive blocks join without a jump in phase.
Stereo sine(int frames, float amp, float hz = 220.0f, int offset = 0) {
    Stereo s{std::vector<float>(static_cast<std::size_t>(frames)), {}};
    for (int i = 0; i < frames; ++i)
        s.l[static_cast<std::size_t>(i)] =
            amp * std::sin(2.0f * std::numbers::pi_v<float> * hz * static_cast<float>(i + offset) / 48000.0f);
    s.r = s.l;
    return s;
}

TEST(MainCompDsp, AmountMapsToRatioAndThreshold) {
    MainCompDsp none = made(settings(0.0f));
    EXPECT_DOUBLE_EQ(none.ratio, 1.0);
    EXPECT_NEAR(none.thresholdDb, 0.0, 1e-12);
    // Full amount puts the threshold at 0.002 of full scale, about -54 dB.
    MainCompDsp full = made(settings(1.0f));
    EXPECT_DOUBLE_EQ(full.ratio, 60.0);
    EXPECT_NEAR(full.thresholdDb, 20.0 * std::log10(0.002), 1e-9);
    // Amount 7 acts as 1, and boost 9 as 1, which is a gain of 2; color 3 counts as on and bypass
    // -2 as off.
    MainCompDsp wild = made(settings(7.0f, 3.0f, -2.0f, 9.0f));  // out of range: clamped
    EXPECT_DOUBLE_EQ(wild.ratio, 60.0);
    EXPECT_DOUBLE_EQ(wild.inGain, 2.0);
    EXPECT_TRUE(wild.color);
    EXPECT_FALSE(wild.bypass);
    EXPECT_FALSE(wild.configure(settings(7.0f, 3.0f, -2.0f, 9.0f))) << "unchanged settings keep the coefficients";
}

TEST(MainCompDsp, AmountZeroOnlyAppliesTheInputGain) {
    orvl::ScopedFlushToZero ftz;
    // Boost 1 doubles the input, so peaks of 0.9 leave at about 1.8: with color off and a ratio of
    // 1 nothing holds them to full scale.
    MainCompDsp c = made(settings(0.0f, 0.0f, 0.0f, 1.0f));
    Stereo s = sine(2048, 0.9f);
    Stereo const in = s;
    c.process(s.l.data(), s.r.data(), 2048);
    for (std::size_t i = 0; i < in.l.size(); ++i)
        ASSERT_FLOAT_EQ(s.l[i], in.l[i] * 2.0f) << i;
    EXPECT_EQ(c.makeup, 1.0) << "never crossing the threshold keeps the make-up at 1";
    EXPECT_FLOAT_EQ(c.reductionDb, 0.0f);
}

TEST(MainCompDsp, ASteadyLevelAboveTheThresholdIsReducedByTheRatio) {
    // The static curve: every dB above the threshold comes out as 1 / ratio dB.
    orvl::ScopedFlushToZero ftz;
    for (float amount : {0.3f, 0.7f, 1.0f}) {
        SCOPED_TRACE(amount);
        MainCompDsp c = made(settings(amount));
        std::vector<float> l(4096), r(4096);
        for (int block = 0; block < 40; ++block) {  // long past the release time
            // process() overwrites its buffers, so the level is written afresh for each round;
            // otherwise the reduced output would be compressed again.
            std::fill(l.begin(), l.end(), 0.5f);
            std::fill(r.begin(), r.end(), 0.5f);
            c.process(l.data(), r.data(), 4096);
        }
        // At amount 1 the level of -6.02 dB lies about 47.96 dB over the threshold, and a ratio of
        // 60 leaves 1/60 of that, so the reduction is about -47.16 dB.
        double const over = 20.0 * std::log10(0.5) - c.thresholdDb;
        ASSERT_GT(over, 1.0);
        EXPECT_NEAR(c.reductionDb, -over * (1.0 - 1.0 / c.ratio), 0.01);
    }
}

TEST(MainCompDsp, FullAmountCompressesAndCapsTheMakeUp) {
    orvl::ScopedFlushToZero ftz;
    MainCompDsp c = made(settings(1.0f, 1.0f));
    double highest = 0.0;
    for (int b = 0; b < 400; ++b) {
        Stereo s = sine(256, 1.0f, 220.0f, b * 256);
        c.process(s.l.data(), s.r.data(), 256);
        // Sampled after each block, because the cap has to hold on the way up and not just at the
        // end.
        highest = std::max(highest, c.makeup);
        for (float x : s.l)
            ASSERT_TRUE(std::isfinite(x));
    }
    EXPECT_LE(highest, 100.0);
    EXPECT_GT(highest, 10.0) << "deep reduction brings a large make-up";
    EXPECT_LT(c.reductionDb, -20.0f);
    EXPECT_LT(c.outLeftDb, 6.0f) << "the saturator keeps the output near full scale";
}

TEST(MainCompDsp, BypassLeavesAudioAloneAndStillMeters) {
    MainCompDsp c = made(settings(1.0f, 1.0f, 1.0f));
    Stereo s = sine(300, 0.5f);
    // Makes the channels differ, so a bypass that copied one over the other would show.
    s.r[10] = -0.25f;
    Stereo const in = s;
    c.process(s.l.data(), s.r.data(), 300);
    EXPECT_EQ(s.l, in.l);
    EXPECT_EQ(s.r, in.r);
    // 300 frames cover more than one period of 220 Hz (about 218 frames), so the peak of 0.5 is
    // reached.
    EXPECT_NEAR(c.inLeftDb, 20.0f * std::log10(0.5f), 0.01f);
    EXPECT_EQ(c.outLeftDb, c.inLeftDb);
    EXPECT_EQ(c.reductionDb, 0.0f);
    // An empty block has no peak: the meters drop to their floor of -100 dB instead of keeping the
    // last reading.
    c.process(s.l.data(), s.r.data(), 0);
    EXPECT_EQ(c.inLeftDb, -100.0f);
    EXPECT_EQ(c.outRightDb, -100.0f);

    MainCompDsp on = made(settings(0.5f));
    on.process(s.l.data(), s.r.data(), 0);
    EXPECT_EQ(on.outLeftDb, -100.0f);
    EXPECT_EQ(on.reductionDb, 0.0f);
}

// Blocks of any size must give what one long block gives: the 256-frame chunk carries over.
TEST(MainCompDsp, ShortBlocksCarryTheChunkCounter) {
    orvl::ScopedFlushToZero ftz;
    for (float color : {0.0f, 1.0f}) {
        MainCompDsp whole = made(settings(0.8f, color));
        // Copied before any audio runs, so both start from the same state.
        MainCompDsp pieces = whole;
        Stereo a = sine(4096, 0.8f);
        Stereo b = a;
        whole.process(a.l.data(), a.r.data(), 4096);
        int at = 0;
        // The first three lengths end exactly on a chunk of 256, 1 and 255 split the next one
        // after its first frame, and 3000 stops 184 frames into a chunk that 584 has to finish.
        for (int n : {100, 100, 56, 1, 255, 3000, 584}) {
            pieces.process(b.l.data() + at, b.r.data() + at, n);
            at += n;
        }
        ASSERT_EQ(at, 4096);
        EXPECT_EQ(a.l, b.l) << "color " << color;
        EXPECT_EQ(pieces.chunkCount, whole.chunkCount);
    }
}

TEST(MainCompDsp, ClearStateAfterANaNBlockBehavesAsFresh) {
    orvl::ScopedFlushToZero ftz;
    MainCompDsp fresh = made(settings(0.7f, 1.0f));
    MainCompDsp hit = fresh;
    Stereo bad = sine(512, 0.5f);
    bad.l[100] = std::numeric_limits<float>::quiet_NaN();
    bad.r[200] = std::numeric_limits<float>::infinity();
    hit.process(bad.l.data(), bad.r.data(), 512);
    // One bad sample could live on in the filters and the gain state; the exact comparison below
    // shows that none of it is left.
    hit.clearState();
    Stereo a = sine(2048, 0.6f);
    Stereo b = a;
    fresh.process(a.l.data(), a.r.data(), 2048);
    hit.process(b.l.data(), b.r.data(), 2048);
    EXPECT_EQ(a.l, b.l);
    EXPECT_EQ(a.r, b.r);
}

TEST(MainCompDsp, ProcessAllocatesNothing) {
    orvl::ScopedFlushToZero ftz;
    MainCompDsp c = made(settings(0.6f, 1.0f));
    Stereo s = sine(256, 0.7f);
    // Made after the compressor and the sine, whose vectors allocate, so only the calls below are
    // counted.
    orvl::test::AllocGuard guard;
    for (int i = 0; i < 64; ++i)
        c.process(s.l.data(), s.r.data(), 256);
    c.configure(settings(0.2f));
    c.clearState();
    EXPECT_EQ(guard.count(), 0u);
}

}  // namespace
