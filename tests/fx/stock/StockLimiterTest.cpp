// The O2 Limiter and Maximizer: the rings prepare sizes (and keeps at an
// unchanged rate), the look-ahead delay and the linear gain ramp that ends
// on a peak, a look-ahead change mid-stream, the input gain, the soft knee,
// LF MONO and the tail.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AllocGuard.h"
#include "OwnEffectKit.h"
#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/stock/Limiter.h"

namespace orvl::fx::test {
namespace {

using L = StockLimiter;

// A limiter at 0 dB of gain and a 0 dB ceiling.
Fx limiter(float lookahead, float rate = 44100.0f) {
    Fx fx(orvl_effect_stock_limiter(), rate);
    fx.set(L::kGain, 1.0f).set(L::kCeiling, 1.0f).set(L::kLookahead, lookahead);
    return fx;
}

TEST(StockLimiter, RingsForTheRate) {
    struct Case {
        float rate;
        std::size_t n;
    } const cases[] = {{44100, 1024}, {48000, 1024}, {96000, 2048}, {32000, 1024}, {8000, 256}, {192000, 4096}};
    for (Case const& c : cases) {
        StockLimiter dsp;
        dsp.prepare(c.rate);
        EXPECT_EQ(dsp.delayL.size(), c.n) << c.rate;
        EXPECT_EQ(dsp.minPos.size(), c.n);
        EXPECT_EQ(dsp.mask, static_cast<std::int64_t>(c.n) - 1);
        EXPECT_GE(c.n, static_cast<std::size_t>(c.rate * 0.02f) + 4) << "20 ms and four samples fit";
    }
    // A reset prepares again on the audio thread at the rate it has: the
    // rings are cleared, not made again.
    Fx fx = limiter(1.0f);
    std::vector<float> l = noise(4096, 5, 4.0f), r = l;
    fx.process(l, r);
    StockLimiter& dsp = fx.as<StockLimiter>();
    float const* ring = dsp.delayL.data();
    std::size_t allocations = 0;
    {
        orvl::test::AllocGuard guard;
        dsp.prepare(44100.0f);
        allocations = guard.count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(dsp.delayL.data(), ring);
    EXPECT_EQ(dsp.delayL[17], 0.0f);
    EXPECT_EQ(dsp.avgRing[17], 1.0f);
    EXPECT_EQ(dsp.window, 1) << "the next set makes the window again";
    EXPECT_EQ(dsp.lfHz, -1.0f);
}

TEST(StockLimiter, WithoutLookAheadAPeakLeavesAtTheCeiling) {
    Fx fx(orvl_effect_stock_limiter());
    fx.set(L::kGain, 1.0f).set(L::kCeiling, 0.75f);  // -5 dB
    std::vector<float> l{0.0f, 2.0f, 0.0f, -0.3f}, r = l;
    fx.process(l, r);
    float const ceiling = std::pow(10.0f, -5.0f / 20.0f);
    EXPECT_EQ(l[1], ceiling) << "no delay, exactly the ceiling";
    EXPECT_LT(std::fabs(l[3]), 0.3f * ceiling) << "the gain recovers with the release";
}

TEST(StockLimiter, TheLookAheadRampsDownToEachPeak) {
    // A steady 0.1 with one peak of 4 at frame 1000, at LOOKAHEAD 1: the
    // output is 882 frames late, and the gain falls linearly over L = 883
    // frames to a quarter just as the peak leaves.
    Fx fx = limiter(1.0f);
    std::vector<float> l(3000, 0.1f);
    l[1000] = 4.0f;
    std::vector<float> r = l;
    fx.process(l, r);
    EXPECT_EQ(fx.as<StockLimiter>().window, 883);
    EXPECT_EQ(l[881], 0.0f);
    EXPECT_FLOAT_EQ(l[882], 0.1f);
    EXPECT_FLOAT_EQ(l[999], 0.1f) << "full gain until the peak enters the window";
    EXPECT_FLOAT_EQ(l[1882], 1.0f) << "the peak at exactly full scale";
    for (int k = 0; k < 882; ++k) {
        double const gain = 1.0 - 0.75 * (k + 1) / 883.0;
        ASSERT_NEAR(l[static_cast<std::size_t>(1000 + k)], 0.1 * gain, 2e-6) << k;
    }
    EXPECT_GT(l[1883], 0.1f * 0.25f) << "the release lets go after the peak";
    EXPECT_NEAR(fx.dsp->tail(), 882.0 / 44100.0 + 0.25 + 7.0 * 0.01 * std::pow(1000.0, 0.5), 1e-5);
}

TEST(StockLimiter, ALookAheadChangeKeepsTheGainGoing) {
    // Unlimited, the gain is exactly 1 across the change; during a release
    // the new window's average carries on from the old one.
    Fx calm = limiter(0.5f);
    std::vector<float> a(3000, 0.5f), ar = a;
    calm.process(a, ar);
    calm.set(L::kLookahead, 1.0f);
    std::vector<float> b(3000, 0.5f), br = b;
    calm.process(b, br);
    for (float y : b)
        ASSERT_EQ(y, 0.5f);

    Fx fx = limiter(0.5f);
    fx.set(L::kRelease, 0.2f);
    std::vector<float> l(6000, 0.5f);
    l[100] = 4.0f;
    std::vector<float> r = l;
    fx.process(l, r);
    float const before = l.back();
    ASSERT_LT(before, 0.49f) << "still releasing";
    fx.set(L::kLookahead, 1.0f);
    std::vector<float> m(8, 0.5f), mr = m;
    fx.process(m, mr);
    EXPECT_NEAR(m[0], before, 0.02f);
    EXPECT_LT(std::fabs(m[1] - m[0]), 0.001f);
}

TEST(StockLimiter, TheGainAndTheSoftKnee) {
    struct Case {
        float gainValue, in, out;
    } const cases[] = {{0.0f, 0.001f, 0.1f}, {0.5f, 0.01f, 0.1f}, {1.0f, 0.1f, 0.1f}, {0.0f, 0.5f, 1.0f}};
    for (Case const& c : cases) {
        Fx fx = limiter(0.0f);
        fx.set(L::kGain, c.gainValue);
        std::vector<float> l(64, c.in), r = l;
        fx.process(l, r);
        EXPECT_NEAR(l.back(), c.out, 1e-5f) << "GAIN " << c.gainValue << ": +" << 40 - 40 * c.gainValue << " dB";
    }

    struct Knee {
        float in, out;
    } const knees[] = {
        {1.0f, 0.75f}, {0.5f, 0.5f}, {0.3f, 0.3f}, {2.0f, 0.875f}, {100.0f, 0.5f + 0.5f * 199.0f / 200.0f},
    };
    for (Knee const& k : knees) {
        Fx fx(orvl_effect_stock_maximizer());
        fx.set(L::kGain, 1.0f).set(L::kCeiling, 1.0f).set(L::kMaximizerKnee, 1.0f);
        std::vector<float> l(64, k.in), r = l;
        fx.process(l, r);
        EXPECT_NEAR(l.back(), k.out, 1e-5f) << "Soft at " << k.in;
    }
    Fx hard(orvl_effect_stock_maximizer());
    hard.set(L::kGain, 1.0f).set(L::kCeiling, 1.0f);
    EXPECT_NEAR(hard.run(std::vector<float>(64, 2.0f)).back(), 1.0f, 1e-6f) << "Hard";
}

TEST(StockLimiter, LfMonoFoldsTheSideBelowItsFrequency) {
    struct Case {
        float lfMono, hz;
        double sideDb;
    } const cases[] = {
        {0.0f, 100.0f, 0.0},   // 10 Hz: the side passes
        {1.0f, 100.0f, -20.0}, // 1 kHz, a decade below: about -40 dB at 12 dB per octave
        {1.0f, 8000.0f, 0.0},
    };
    for (Case const& c : cases) {
        Fx fx = limiter(0.0f);
        fx.set(L::kGain, 1.0f).set(L::kLimiterLfMono, c.lfMono);
        std::vector<float> l = sine(c.hz, 44100.0, 44100, 0.25), r = l;
        for (float& x : r)
            x = -x;  // all side
        fx.process(l, r);
        double const side = toDb(goertzel(l, c.hz, 44100.0, 22050) / 0.25);
        if (c.sideDb < 0.0) {
            EXPECT_LT(side, c.sideDb) << c.hz;
        } else {
            EXPECT_NEAR(side, 0.0, 0.1) << c.hz;
        }
    }
}

}  // namespace
}  // namespace orvl::fx::test
