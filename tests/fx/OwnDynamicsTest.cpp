// The own compressor, limiter, ducker and side-chain send, with the pages of
// the compressor and the ducker.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "AllocGuard.h"
#include "OwnEffectKit.h"
#include "WrapperHarness.h"
#include "fx/DspKit.h"
#include "fx/Dynamics.h"
#include "fx/Entries.h"
#include "fx/Sidechain.h"

namespace orvl::fx::test {
namespace {

float dbOf(float level) { return 20.0f * std::log10(level); }
float levelOf(float db) { return std::pow(10.0f, db / 20.0f); }

TEST(OwnDynamics, FastLogAndExpStayCloseToTheLibrary) {
    for (float x : {1e-9f, 1e-5f, 0.001f, 0.1f, 0.5f, 0.999f, 1.0f, 3.0f, 1000.0f})
        EXPECT_NEAR(kit::fastDb(x), 20.0 * std::log10(x), 0.01) << x;
    // Zero is treated as 1e-9, so silence gives a finite figure near -180 dB instead of minus
    // infinity. The odd 0.00037 dB is the approximation's own error.
    EXPECT_FLOAT_EQ(kit::fastDb(0.0f), kit::fastDb(1e-9f));
    EXPECT_NEAR(kit::fastDb(0.0f), -180.00037f, 1e-3);
    for (float db : {0.0f, 0.5f, 3.0f, 12.0f, 40.0f, 100.0f})
        EXPECT_NEAR(kit::fastGainOfReduction(db), std::pow(10.0, -db / 20.0), 2e-4 * std::pow(10.0, -db / 20.0) + 1e-7)
            << db;
}

TEST(OwnDynamics, InlineMinMaxAndRoundingGiveTheLibrarysBits) {
    float const nan = std::numeric_limits<float>::quiet_NaN();
    float const inf = std::numeric_limits<float>::infinity();
    // The awkward cases for a homemade round: 0.49999997f plus 0.5f already rounds up to 1 in
    // float arithmetic, 8388609 has no room left for a half, and 3e9 does not fit a 32-bit int.
    // Adding 0.5 and truncating through an int would miss the library's answer on each of them.
    float const values[] = {0.0f, -0.0f, 0.5f,  -0.5f, 1.5f,    -2.5f,   0.49999997f, 2.4999998f, 1e-42f,
                            3.0f, -7.0f, 1e7f, -1e9f, 8388609.0f, 3e9f, -3e9f,      inf,        -inf, nan};
    // Comparing bits tells -0 from 0 and lets a NaN match the same NaN, which == on floats would
    // not do.
    auto bits = [](float x) { return std::bit_cast<std::uint32_t>(x); };
    for (float a : values) {
        EXPECT_EQ(bits(kit::roundHalfAway(a)), bits(std::round(a))) << a;
        for (float b : values) {
            if (a == 0.0f && b == 0.0f)
                continue;  // zeros of both signs: either may come back
            EXPECT_EQ(bits(kit::larger(a, b)), bits(std::fmax(a, b))) << a << " " << b;
            EXPECT_EQ(bits(kit::smaller(a, b)), bits(std::fmin(a, b))) << a << " " << b;
        }
    }
}

TEST(OwnDynamics, CompressorStaticCurveAroundTheKnee) {
    // THRESH -18, RATIO 4: slope 0.75; instant attack and release show the static curve.
    struct Case {
        float overDb;
        double reductionDb;
    } const cases[] = {
        {-10, 0}, {-3, 0}, {0, 0.75 * 0.75}, {3, 3 * 0.75}, {12, 12 * 0.75},
    };
    for (Case const& c : cases) {
        Fx fx(orvl_effect_compressor());
        fx.set(2, 0.0f).set(3, 0.0f);
        std::vector<float> L(64, levelOf(-18.0f + c.overDb)), R = L;
        fx.process(L, R);
        double const got = -(dbOf(L[63]) - dbOf(levelOf(-18.0f + c.overDb)));
        EXPECT_NEAR(got, c.reductionDb, 0.02) << c.overDb;
        EXPECT_NEAR(fx.as<Compressor>().blockReduction.load(), c.reductionDb, 0.02) << c.overDb;
    }
    EXPECT_FLOAT_EQ(kneeReduction(3.0f, 4.0f), 2.25f);  // continuous with the line above
    EXPECT_FLOAT_EQ(kneeReduction(0.0f, 4.0f), 0.75f * 0.75f);
}

TEST(OwnDynamics, CompressorRatioOneOnlyAppliesTheMakeup) {
    // A ratio below 1 must act like 1, not expand the signal. The threshold of -60 dB keeps nearly
    // the whole sine above it, so a leftover reduction would show in the samples.
    for (float ratio : {1.0f, 0.5f}) {
        Fx fx(orvl_effect_compressor());
        fx.set(1, ratio).set(4, 6.0f).set(0, -60.0f);
        std::vector<float> L = sine(300, 44100, 4096, 0.9), R = L;
        std::vector<float> const in = L;
        fx.process(L, R);
        for (std::size_t k = 0; k < L.size(); ++k)
            ASSERT_NEAR(L[k], in[k] * levelOf(6.0f), 1e-6) << ratio;
    }
}

TEST(OwnDynamics, CompressorAttackAndReleaseSmoothTheReduction) {
    Fx fx(orvl_effect_compressor());
    fx.set(2, 10.0f).set(3, 100.0f);
    std::vector<float> L(441, 1.0f), R = L;  // 10 ms far over the threshold
    fx.process(L, R);
    // Full scale is 18 dB over the threshold of -18, so the target is 18 * 0.75 = 13.5 dB. One
    // attack constant of 10 ms reaches 63% of it, about 8.5 dB, and 100 ms of release leaves 37%
    // of that, about 3.1 dB.
    float const target = kneeReduction(18.0f, 4.0f);
    float const after = fx.as<Compressor>().reduction;
    EXPECT_NEAR(after, target * (1.0 - std::exp(-1.0)), 0.05 * target) << "one time constant";
    std::vector<float> quiet(4410, 0.0f), q2 = quiet;
    fx.process(quiet, q2);  // 100 ms of silence
    EXPECT_NEAR(fx.as<Compressor>().reduction, after * std::exp(-1.0), 0.05 * after);
}

TEST(OwnDynamics, CompressorPage) {
    struct Case {
        float reduction;
        // The minus is the three UTF-8 bytes of U+2212. The literals are split after it because a
        // hex escape would otherwise swallow the digit that follows as part of its own value.
        char const* text;
    } const cases[] = {{0.0f, "GR 0.0 dB"}, {0.04f, "GR 0.0 dB"}, {0.05f, "GR \xE2\x88\x92" "0.1 dB"},
                       {6.25f, "GR \xE2\x88\x92" "6.2 dB"}};
    for (Case const& c : cases) {
        PageCanvas canvas(orvl_effect_compressor());
        Compressor comp;
        comp.blockReduction.store(c.reduction);
        comp.draw(canvas.view);
        EXPECT_EQ(canvas.texts(c.text).size(), 1u) << c.text;
    }

    // Silence: no level dot; a level of -6 dB: a 6 x 6 dot on the curve.
    PageCanvas canvas(orvl_effect_compressor());
    Compressor comp;
    comp.draw(canvas.view);
    auto dots = [&] {
        int n = 0;
        for (Draw const& d : canvas.of("fill"))
            n += d.w == 6 && d.h == 6;
        return n;
    };
    EXPECT_EQ(dots(), 0);
    ASSERT_EQ(canvas.of("polyline").size(), 1u);
    EXPECT_EQ(canvas.of("polyline")[0].points.size(), 61u * 2);
    // Without this the first drawing's calls would stay in the list and RELEASE would be found
    // twice below.
    canvas.draws.clear();
    comp.shownLevel.store(levelOf(-6.0f));
    comp.draw(canvas.view);
    EXPECT_EQ(dots(), 1);
    // Five rows at x 144, 26 apart.
    std::vector<Draw> const labels = canvas.texts("RELEASE");
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_FLOAT_EQ(labels[0].x, 152.0f);
    EXPECT_FLOAT_EQ(labels[0].y, 30.0f + 26.0f * 3.0f);
}

TEST(OwnDynamics, LimiterSpikeLeavesAtExactlyTheCeiling) {
    Fx fx(orvl_effect_limiter());
    fx.set(0, 0.0f);
    std::vector<float> L(400, 0.0f), R(400, 0.0f);
    L[100] = 2.0f;
    fx.process(L, R);
    // A peak of 2 under a ceiling of 1 needs a gain of 0.5. The gain gets there in steps of 1/64,
    // which floats hold exactly, so the comparison can be exact.
    EXPECT_EQ(L[164], 1.0f) << "the spike, 64 frames late";
    for (float x : L)
        ASSERT_LE(std::fabs(x), 1.0f);
    for (int k = 0; k < 164; ++k)
        ASSERT_EQ(L[k], 0.0f);

    // The gain falls from the spike's entry and is 0.5 when it leaves.
    Fx g(orvl_effect_limiter());
    g.set(0, 0.0f);
    // The spike is the last of 101 frames, so the gain has taken a single step of 1/64 when the
    // block ends. The 64 frames that follow run up to the one where the spike leaves the delay.
    std::vector<float> a(101, 0.0f), b(101, 0.0f);
    a[100] = 2.0f;
    g.process(a, b);
    EXPECT_FLOAT_EQ(g.as<Limiter>().gain, 1.0f - 0.015625f);
    std::vector<float> rest(64, 0.0f), rest2 = rest;
    g.process(rest, rest2);
    EXPECT_FLOAT_EQ(g.as<Limiter>().gain, 0.5f);
}

TEST(OwnDynamics, LimiterCeilingsAndRelease) {
    struct Case {
        float ceilingDb, releaseMs;
        float in;
        float peakAtMost;
    } const cases[] = {{-24, 50, 1.0f, 0.0631f}, {-6, 1, 0.9f, 0.5012f}, {0, 1000, 0.9f, 0.9f}};
    for (Case const& c : cases) {
        Fx fx(orvl_effect_limiter());
        fx.set(0, c.ceilingDb).set(1, c.releaseMs);
        std::vector<float> L = sine(200, 44100, 8192, c.in), R = L;
        fx.process(L, R);
        float const peak = peakOf(L);
        EXPECT_LE(peak, c.peakAtMost + 1e-4f) << c.ceilingDb;
        EXPECT_GE(peak, 0.9f * c.peakAtMost) << c.ceilingDb;
    }
    // After a loud burst the gain recovers at the release rate.
    for (float release : {1.0f, 1000.0f}) {
        Fx fx(orvl_effect_limiter());
        fx.set(0, -12.0f).set(1, release);
        std::vector<float> L(2000, 1.0f), R = L;
        fx.process(L, R);
        // The burst leaves the gain near 0.25, the -12 dB ceiling. These 100 ms are about a
        // hundred time constants at 1 ms, but a tenth of one at 1000 ms, which brings the gain to
        // roughly 0.32.
        std::vector<float> q(4410, 0.1f), q2 = q;  // 100 ms below the ceiling
        fx.process(q, q2);
        if (release == 1.0f)
            EXPECT_NEAR(fx.as<Limiter>().gain, 1.0f, 1e-4);
        else
            EXPECT_LT(fx.as<Limiter>().gain, 0.4f);
    }
}

// The limiter as plainly as it can be put: every frame scans the whole
// look-ahead window of needed gains for the smallest.
struct ScanLimiter {
    float ceil, releaseCoef, g = 1.0f, lowest = 1.0f;
    // The delay lines and the needed gains share the index k, so before it is overwritten slot k
    // holds the frame from kLookahead frames ago in all three.
    float delayL[Limiter::kLookahead] = {}, delayR[Limiter::kLookahead] = {};
    float needed[Limiter::kLookahead];
    int k = 0;
    ScanLimiter(float c, float rc) : ceil(c), releaseCoef(rc) {
        for (float& x : needed)
            x = 1.0f;
    }
    void process(float* L, float* R, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            float const a = std::fmax(std::fabs(L[i]), std::fabs(R[i]));
            // The division is reached just when a is above the ceiling, so silence cannot divide
            // by zero. An infinite level needs gain 0. If both channels are NaN the comparison
            // fails and the gain needed is 1.
            float const d = a > ceil ? ceil / a : 1.0f;
            float e = d;
            // The scan must come before needed[k] is replaced, because that slot belongs to the
            // frame leaving the delay now. With the new frame the window is therefore 65 gains,
            // and a peak still holds the gain down while it is being output.
            for (float x : needed)
                e = std::fmin(e, x);
            needed[k] = d;
            // Falling is limited to 1/64 per frame, so even a drop from 1 to 0 is finished within
            // the 64 frames of look-ahead. Rising moves exponentially towards e instead.
            if (g > e)
                g = std::fmax(e, g - 0.015625f);
            else
                g = e + (g - e) * releaseCoef;
            lowest = std::fmin(lowest, g);
            float const dl = delayL[k], dr = delayR[k];
            delayL[k] = L[i];
            delayR[k] = R[i];
            k = (k + 1) % Limiter::kLookahead;
            // fmax returns the other operand when one is NaN, so a NaN sample comes out as -ceil,
            // and an infinite one is held at the ceiling or its negative.
            L[i] = std::fmin(std::fmax(g * dl, -ceil), ceil);
            R[i] = std::fmin(std::fmax(g * dr, -ceil), ceil);
        }
    }
};

TEST(OwnDynamics, LimiterMatchesAWindowScanBitForBit) {
    // Attacks of every depth, holds longer and shorter than the window, peaks
    // just inside and just outside it, falling and rising runs, releases, and
    // levels no meter should trust.
    std::size_t const n = 6000;
    std::vector<float> inL = noise(n, 11, 0.3f), inR = noise(n, 12, 0.3f);
    for (std::size_t i = 300; i < 900; ++i)
        inL[i] *= 5.0f;  // a long hold
    for (std::size_t i = 1000; i < 1600; i += 63)
        inR[i] = 3.0f;  // peaks just inside the window of each other
    // A peak counts in its own frame and the 64 after it. At 66 apart one frame falls between two
    // peaks with neither in the window, so the gain starts to recover; at 63 apart the next peak
    // takes over without a gap.
    for (std::size_t i = 1700; i < 2400; i += 66)
        inL[i] = -4.0f;  // just outside
    for (std::size_t i = 2500; i < 2800; ++i)
        inL[i] = inR[i] = 4.0f - static_cast<float>(i - 2500) * 0.01f;  // falling: each new frame is the least
    for (std::size_t i = 2900; i < 3200; ++i)
        inL[i] = 1.0f + static_cast<float>(i - 2900) * 0.01f;  // rising: the oldest stays the least
    for (std::size_t i = 3300; i < 3400; ++i)
        inR[i] = 2.0f;  // a run of equal gains
    inL[4000] = std::numeric_limits<float>::quiet_NaN();
    inL[4100] = inR[4100] = std::numeric_limits<float>::quiet_NaN();
    inR[4200] = std::numeric_limits<float>::infinity();
    inL[4300] = -std::numeric_limits<float>::infinity();
    inL[4400] = 1e-42f;
    for (std::size_t i = 4800; i < n; ++i)
        inL[i] = inR[i] = 0.0f;  // the release

    struct Case {
        float ceilingDb, releaseMs;
    } const cases[] = {{-0.3f, 50.0f}, {-12.0f, 1.0f}, {-24.0f, 1000.0f}, {0.0f, 5.0f}};
    // Blocks of 1, shorter than, equal to and longer than the window.
    std::size_t const blocks[] = {1, 7, 64, 65, 256, 1000, 13};
    for (Case const& c : cases) {
        Fx fx(orvl_effect_limiter(), 48000.0f);
        fx.set(0, c.ceilingDb).set(1, c.releaseMs);
        Limiter const& lim = fx.as<Limiter>();
        // The ceiling and release coefficient are copied from the limiter, so this compares the
        // gain and delay logic and not the conversion from dB and milliseconds.
        ScanLimiter ref(lim.ceiling, lim.releaseCoef);
        std::vector<float> L = inL, R = inR, refL = inL, refR = inR;
        std::size_t at = 0;
        orvl::test::AllocGuard guard;
        for (std::size_t b = 0; at < n; ++b) {
            std::size_t const len = std::min(blocks[b % std::size(blocks)], n - at);
            ScopedFlushToZero ftz;
            // The processor is called directly on slices of the buffers, since Fx::process takes
            // whole vectors, and building one per block would allocate inside the guard.
            fx.dsp->process(L.data() + at, R.data() + at, static_cast<int>(len), fx.ctx);
            ref.process(refL.data() + at, refR.data() + at, len);
            at += len;
        }
        EXPECT_EQ(guard.count(), 0u) << c.ceilingDb;
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(std::bit_cast<std::uint32_t>(L[i]), std::bit_cast<std::uint32_t>(refL[i]))
                << "ceiling " << c.ceilingDb << " frame " << i << ": " << L[i] << " vs " << refL[i];
            ASSERT_EQ(std::bit_cast<std::uint32_t>(R[i]), std::bit_cast<std::uint32_t>(refR[i]))
                << "ceiling " << c.ceilingDb << " frame " << i << ": " << R[i] << " vs " << refR[i];
        }
        EXPECT_EQ(std::bit_cast<std::uint32_t>(lim.gain), std::bit_cast<std::uint32_t>(ref.g)) << c.ceilingDb;
        // Deep limiting, then a full release, or the comparison shows little.
        EXPECT_LT(ref.lowest, 0.25f) << c.ceilingDb;
        // The 1200 silent frames last 25 ms at 48 kHz, in which a 1000 ms release regains about
        // 2.5% of the way to 1. That is why the margin is small.
        EXPECT_GT(ref.g, ref.lowest + 0.01f) << c.ceilingDb;
    }
}

TEST(OwnDynamics, DuckerTargetAboveTheThreshold) {
    // THRESH -30, AMOUNT 12, instant: 0 at the threshold, half at +3 dB, all from +6 dB.
    struct Case {
        float overDb;
        float reduction;
    } const cases[] = {{-5, 0}, {0, 0}, {3, 6}, {6, 12}, {20, 12}};
    for (Case const& c : cases) {
        Fx fx(orvl_effect_orvelin_ducker());
        fx.set(2, 0.0f).set(3, 0.0f);
        std::vector<float> sc(32, levelOf(-30.0f + c.overDb));
        fx.ctx.scL = fx.ctx.scR = sc.data();
        // The sound itself is at -6 dB, far over the threshold, so the cases expecting 0 would
        // fail if the ducker listened to its own input instead of the side chain.
        std::vector<float> L(32, 0.5f), R = L;
        fx.process(L, R);
        EXPECT_NEAR(fx.as<Ducker>().reduction, c.reduction, 0.01) << c.overDb;
        EXPECT_NEAR(L[31], 0.5f * levelOf(-c.reduction), 1e-3) << c.overDb;
    }
}

TEST(OwnDynamics, DuckerWithoutASideChainLetsGoAndPassesTheSound) {
    Fx fx(orvl_effect_orvelin_ducker());
    fx.as<Ducker>().reduction = 12.0f;
    // After 3 s at a 150 ms release, 12 dB has shrunk to 12 * exp(-20), about 2.5e-8, which is
    // under the 1e-6 where the reduction becomes exactly 0.
    std::vector<float> L(3 * 44100, 0.5f), R = L;  // 20 release time constants
    fx.process(L, R);
    EXPECT_EQ(fx.as<Ducker>().reduction, 0.0f) << "below 1e-6 snaps to 0";
    EXPECT_EQ(L.back(), 0.5f) << "and the gain to exactly 1";
    EXPECT_LT(L[0], 0.5f * levelOf(-11.0f));
    // A mono side chain arrives as one pointer twice.
    Fx mono(orvl_effect_orvelin_ducker());
    mono.set(2, 0.0f);
    std::vector<float> sc(16, 1.0f);
    mono.ctx.scL = sc.data();
    mono.ctx.scR = sc.data();
    std::vector<float> a(16, 0.5f), b = a;
    mono.process(a, b);
    EXPECT_NEAR(mono.as<Ducker>().reduction, 12.0f, 0.01);
}

TEST(OwnDynamics, DuckerHistoryStepsEvery20Ms) {
    Fx fx(orvl_effect_orvelin_ducker());
    Ducker& d = fx.as<Ducker>();
    std::vector<float> sc(256, 0.25f);
    fx.ctx.scL = fx.ctx.scR = sc.data();
    int entries = 0;
    int lastIndex = d.writeIndex.load();
    std::vector<int> gaps;
    int framesSince = 0;
    for (int block = 0; block < 40; ++block) {
        std::vector<float> L(256, 0.1f), R = L;
        fx.process(L, R);
        framesSince += 256;
        int const w = d.writeIndex.load();
        if (w != lastIndex) {
            ++entries;
            gaps.push_back(framesSince);
            framesSince = 0;
            lastIndex = w;
        }
    }
    ASSERT_GE(gaps.size(), 3u);
    EXPECT_EQ(gaps[0], 256) << "the first block writes at once";
    // Three blocks are 768 frames, short of the 882 that make 20 ms, so the fourth one writes. The
    // count starts afresh at a write: if the 142 extra frames were carried over, some gaps would
    // be 768.
    for (std::size_t i = 1; i < gaps.size(); ++i)
        EXPECT_EQ(gaps[i], 1024) << "882 frames, rounded up to whole 256-frame blocks";
    EXPECT_FLOAT_EQ(d.levelHistory[0].load(), 0.25f);

    // With one-frame blocks the steps are exactly 882 frames apart at 44.1 kHz.
    Fx one(orvl_effect_orvelin_ducker());
    Ducker& o = one.as<Ducker>();
    one.ctx.scL = one.ctx.scR = sc.data();
    std::vector<int> at;
    for (int frame = 0; frame < 3000; ++frame) {
        int const before = o.writeIndex.load();
        std::vector<float> L(1, 0.1f), R = L;
        one.process(L, R);
        if (o.writeIndex.load() != before)
            at.push_back(frame);
    }
    EXPECT_EQ(at, (std::vector<int>{0, 882, 1764, 2646}));

    // A block of 0 frames still counts down, and one block writes at most one entry.
    Fx z(orvl_effect_orvelin_ducker());
    std::vector<float> big(5000, 0.0f), big2 = big;
    z.process(big, big2);
    EXPECT_EQ(z.as<Ducker>().writeIndex.load(), 1);
    z.process(big, big2);
    EXPECT_EQ(z.as<Ducker>().writeIndex.load(), 2);
}

TEST(OwnDynamics, DuckerTextsAndPage) {
    ParamDef const& amount = orvl_effect_orvelin_ducker().params[1];
    ASSERT_TRUE(amount.format);
    EXPECT_EQ(amount.format(12.0f), "\xE2\x88\x92" "12.0 dB");
    EXPECT_EQ(amount.format(0.0f), "0.0 dB");
    // The parameter's text and the page differ at 0.05f: here there is no minus, while the page
    // below shows one.
    EXPECT_EQ(amount.format(0.05f), "0.1 dB") << "0.05 dB or less shows no minus";

    PageCanvas canvas(orvl_effect_orvelin_ducker());
    Ducker d;
    d.reductionHistory[0].store(0.05f);
    d.levelHistory[0].store(0.5f);
    d.writeIndex.store(1);
    d.draw(canvas.view);
    EXPECT_EQ(canvas.texts("\xE2\x88\x92" "0.1 dB").size(), 1u) << "the page's minus starts at 0.05 dB";
    std::vector<Draw> const poly = canvas.of("polyline");
    ASSERT_EQ(poly.size(), 1u);
    EXPECT_EQ(poly[0].points.size(), 128u * 2);
    // The newest entry is drawn last (rightmost).
    EXPECT_NEAR(poly[0].points[2 * 127], 8.0f + 127.5f * 1.03125f, 1e-4);
    EXPECT_NEAR(poly[0].points[2 * 127 + 1], 32.0f + 0.05f / 12.0f * 90.0f, 1e-4);
    int bars = 0;
    for (Draw const& f : canvas.of("fill"))
        bars += f.w == 1.03125f;
    EXPECT_EQ(bars, 1) << "only the one entry above -60 dB";
}

TEST(OwnDynamics, TheSendPassesTheSoundAndNamesItsBus) {
    Fx fx(orvl_effect_orvelin_side_chain());
    fx.set(0, 3.0f);
    std::vector<float> L = noise(300, 1), R = noise(300, 2);
    std::vector<float> const inL = L, inR = R;
    fx.process(L, R);
    EXPECT_EQ(L, inL);
    EXPECT_EQ(R, inR);

    Instance send(orvl_effect_orvelin_side_chain());
    auto const* bus = send.ext<orvl_plugin_sidechain_bus_t>(ORVL_EXT_SIDECHAIN_BUS);
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(bus->role(send.plugin()), 1u);
    EXPECT_EQ(bus->bus_param(send.plugin()), 0);
    Instance ducker(orvl_effect_orvelin_ducker());
    auto const* in = ducker.ext<orvl_plugin_sidechain_bus_t>(ORVL_EXT_SIDECHAIN_BUS);
    // The ducker may lack the extension; if it has it, it must not claim the sender's role.
    if (in) {
        EXPECT_NE(in->role(ducker.plugin()), 1u);
    }
}

}  // namespace
}  // namespace orvl::fx::test
