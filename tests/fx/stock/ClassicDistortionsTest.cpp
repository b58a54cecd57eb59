// The five Classic distortions: their shapers, what each puts around the
// shaper measured with sines, the dry path, and OUTPUT.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/stock/ClassicAmp.h"
#include "fx/stock/ClassicCustom.h"
#include "fx/stock/ClassicFuzz.h"
#include "fx/stock/ClassicGrimey.h"

namespace orvl::fx::test {
namespace {

using acvdrive::padeTanh;

// The OUTPUT test further down pairs these effects with parameter indices by position in its
// outputOf, so an entry added or moved here has to be added or moved there too.
EffectDef const* const kDistortions[] = {
    orvl_effect_stock_dist_amp(),   orvl_effect_stock_dist_custom(),    orvl_effect_stock_dist_fuzz(),
    orvl_effect_stock_dist_grimey(), orvl_effect_stock_dist_overdrive(),
};

TEST(ClassicDistortions, AmpClipsLopsided) {
    // The upper half is padeTanh(y), whose x(27 + x^2) / (27 + 9x^2) gives 28 / 36 at 1 and
    // reaches 1 at 3. The lower half is 0.625 * padeTanh(y / 0.625): y = -1 becomes -1.6 inside,
    // and the floor of -0.625 is reached at -3 * 0.625 = -1.875.
    struct Case {
        float y, s;
    } const cases[] = {
        {1.0f, 28.0f / 36.0f}, {-1.0f, 0.625f * padeTanh(-1.6f)}, {3.0f, 1.0f}, {10.0f, 1.0f},
        {-1.875f, -0.625f},    {-10.0f, -0.625f},                 {0.0f, 0.0f},
    };
    for (Case const& c : cases)
        EXPECT_FLOAT_EQ(StockDistAmp::shape(c.y), c.s) << c.y;
    // The second case above calls padeTanh for its expected value, so a change in padeTanh itself
    // could pass there. These plain decimals would catch it.
    EXPECT_NEAR(StockDistAmp::shape(1.0f), 0.778f, 5e-4f);
    EXPECT_NEAR(StockDistAmp::shape(-1.0f), -0.591f, 5e-4f);
    EXPECT_NEAR(StockDistAmp::shape(1e-4f) / 1e-4f, 1.0f, 1e-6f) << "slope 1 either side of 0";
    EXPECT_NEAR(StockDistAmp::shape(-1e-4f) / -1e-4f, 1.0f, 1e-6f);
}

TEST(ClassicDistortions, FuzzClipsOffCentre) {
    // The numbers fit padeTanh(x + 0.35) - off with off = padeTanh(0.35). Subtracting off puts 0
    // back at 0 and moves the clip levels from 1 and -1 to 0.66221 and -1.33779, reached at x =
    // 2.65 and -3.35.
    float const off = StockDistFuzz::offset();
    EXPECT_NEAR(off, 0.33779466f, 1e-7f);
    EXPECT_EQ(StockDistFuzz::shape(0.0f, off), 0.0f) << "silence stays silence";
    // Both start beyond the far end of the curve, so the first x replaces them.
    float top = -10, bottom = 10;
    for (float x = -20.0f; x <= 20.0f; x += 0.001f) {
        top = std::max(top, StockDistFuzz::shape(x, off));
        bottom = std::min(bottom, StockDistFuzz::shape(x, off));
    }
    EXPECT_NEAR(top, 0.66221f, 1e-5f);
    EXPECT_NEAR(bottom, -1.33779f, 1e-5f);
    EXPECT_FLOAT_EQ(StockDistFuzz::shape(2.65f, off), top);
    EXPECT_FLOAT_EQ(StockDistFuzz::shape(-3.35f, off), bottom);
}

TEST(ClassicDistortions, GrimeyBiasKeepsZeroAtZero) {
    for (int grime = 1; grime <= 99; ++grime) {
        // The third argument of shape has to be padeTanh of the very same bias: at x = 0 the two
        // terms are then equal bit for bit and cancel. A value rounded differently would leave a
        // constant offset on silence.
        float const b = StockDistGrimey::biasOf(grime);
        ASSERT_EQ(StockDistGrimey::shape(0.0f, b, padeTanh(b)), 0.0f) << grime;
    }
    float const b = StockDistGrimey::biasOf(1);
    EXPECT_FLOAT_EQ(b, -1.47f);
    EXPECT_NEAR(padeTanh(b), -0.92289f, 1e-5f);
    EXPECT_NEAR(StockDistGrimey::shape(-50.0f, b, padeTanh(b)), -0.07711f, 1e-5f) << "nearly a half-wave rectifier";
    EXPECT_NEAR(StockDistGrimey::shape(50.0f, b, padeTanh(b)), 1.92289f, 1e-5f);
    EXPECT_FLOAT_EQ(StockDistGrimey::shape(0.4f, 0.0f, 0.0f), padeTanh(0.4f)) << "GRIME 50 is symmetric";
}

TEST(ClassicDistortions, GrimeyBands) {
    // The rows fit a centre of 80 Hz * 100^(center / 100) and a width of 0.5 to 8 octaves, split
    // evenly about it. For 50 and 50 that is 800 Hz and 4.25 octaves, so the edges are 800 /
    // 2^2.125 = 183.4 and 800 * 2^2.125 = 3489.6. The 128000 shows that bandOf itself does not
    // hold an edge below half the sample rate.
    struct Case {
        int center, width, res;
        float low, high, q;
    } const cases[] = {
        {50, 50, 50, 183.4f, 3489.6f, 1.41421f},
        {0, 0, 0, 67.27f, 95.14f, 0.5f},
        {100, 100, 100, 500.0f, 128000.0f, 4.0f},
        {0, 100, 50, 5.0f, 1280.0f, 1.41421f},
    };
    for (Case const& c : cases) {
        StockDistGrimey::Band const b = StockDistGrimey::bandOf(c.center, c.width, c.res);
        EXPECT_NEAR(b.lowHz, c.low, c.low * 2e-4f) << c.center << " " << c.width;
        EXPECT_NEAR(b.highHz, c.high, c.high * 2e-4f);
        EXPECT_NEAR(b.q, c.q, 1e-4f);
    }
}

TEST(ClassicDistortions, CustomIsLinearUpToItsKnee) {
    // The arguments are softness and clip level in percent, first for the positive half, then for
    // the negative. The knee starts at 0.25 * (1 - 0.05) = 0.2375 and the remaining 0.0125 is its
    // width.
    StockDistCustom::Knee const k = StockDistCustom::kneeOf(5, 25, 5, 25);
    EXPECT_FLOAT_EQ(k.posStart, 0.2375f);
    EXPECT_FLOAT_EQ(k.posWidth, 0.0125f);
    for (float y = -0.2375f; y <= 0.2375f; y += 0.0125f)
        EXPECT_EQ(StockDistCustom::shape(y, k), y);
    // C1 at the knee: the slope just above it is the slope below, 1.
    float const h = 1e-4f;
    // h is under a hundredth of the knee's width, so the curve has hardly bent over that distance
    // and 0.02 is tolerance enough.
    EXPECT_NEAR((StockDistCustom::shape(k.posStart + h, k) - StockDistCustom::shape(k.posStart, k)) / h, 1.0f, 0.02f);
    EXPECT_NEAR((StockDistCustom::shape(-k.negStart, k) - StockDistCustom::shape(-k.negStart - h, k)) / h, 1.0f, 0.02f);
    // Towards the clip level, never on it; each half its own.
    EXPECT_LT(StockDistCustom::shape(10.0f, k), 0.25f);
    EXPECT_GT(StockDistCustom::shape(1e3f, k), 0.2499f);
    StockDistCustom::Knee const lop = StockDistCustom::kneeOf(75, 50, 5, 5);
    EXPECT_FLOAT_EQ(lop.posStart, 0.125f) << "+SOFT 75: the knee starts at a quarter of the clip level";
    EXPECT_NEAR(StockDistCustom::shape(1000.0f, lop), 0.5f, 1e-3f);
    EXPECT_NEAR(StockDistCustom::shape(-100.0f, lop), -0.05f, 1e-4f);
}

// The level of the harmonic h of a sine of `hz` in the last half of `y`.
double harmonic(std::vector<float> const& y, double hz, int h, double rate) {
    return goertzel(y, hz * h, rate, y.size() / 2);
}

TEST(ClassicDistortions, TheOverdriveIsSymmetricAndTheAmpIsNot) {
    // A period is 64 frames, so the 8192 measured frames hold 128 whole periods and the strong
    // first harmonic does not leak into the weak ones. The 1e-4 ratio below depends on that.
    double const rate = 48000, hz = 750;
    std::vector<float> const in = sine(hz, rate, 16384, 0.3);
    // TONE 100 and the oversampler leave the first harmonics alone.
    Rendered const od = runPlugin(*orvl_effect_stock_dist_overdrive(), {{2, 1.0f}}, in, in, rate);
    double const third = harmonic(od.l, hz, 3, rate);
    // Without a real third harmonic the ratio in the next check would mean nothing.
    EXPECT_GT(third, 1e-3);
    EXPECT_LT(harmonic(od.l, hz, 2, rate), 1e-4 * third) << "a symmetric shaper makes no even harmonics";
    Rendered const amp = runPlugin(*orvl_effect_stock_dist_amp(), {{2, 1.0f}, {3, 1.0f}}, in, in, rate);
    EXPECT_GT(harmonic(amp.l, hz, 2, rate), 0.1 * harmonic(amp.l, hz, 3, rate));
}

TEST(ClassicDistortions, CustomPassesSmallSignalsUnshaped) {
    double const rate = 44100, hz = rate / 64;  // whole periods of every harmonic
    // DRIVE 0 (gain 1): peaks of 0.2 stay below the knee at 0.2375.
    std::vector<float> const small = sine(hz, rate, 16384, 0.2);
    Rendered const y = runPlugin(*orvl_effect_stock_dist_custom(), {{1, 0.0f}}, small, small, rate);
    EXPECT_NEAR(harmonic(y.l, hz, 1, rate), 0.2 * 1.4, 2e-3) << "OUTPUT 50 makes up 1.4";
    EXPECT_LT(harmonic(y.l, hz, 3, rate), 1e-6);
    std::vector<float> const large = sine(hz, rate, 16384, 0.5);
    // The counterpart at the same settings: peaks of 0.5 are twice the clip level of 0.25, so the
    // shaper has to show.
    EXPECT_GT(harmonic(runPlugin(*orvl_effect_stock_dist_custom(), {{1, 0.0f}}, large, large, rate).l, hz, 3, rate),
              1e-2);
}

TEST(ClassicDistortions, GrimeyBandEdgesAtTheDefaults) {
    double const rate = 44100;
    // DRIVE 0 (6 dB) on a tiny sine keeps the clipper linear; OUTPUT 50 is
    // 0.5, so the band alone is heard.
    Coeffs const hp = rbj::highPass(183.4, 1.41421, rate), lp = rbj::lowPass(3489.6, 1.41421, rate);
    double const gain = 2 * 0.5;
    for (double hz : {120.0, 183.4, 400.0, 800.0, 2000.0, 3489.6, 6000.0}) {
        std::vector<float> const in = sine(hz, rate, 16384, 1e-3);
        Rendered const y = runPlugin(*orvl_effect_stock_dist_grimey(), {{1, 0.0f}}, in, in, rate);
        double const measured = toDb(goertzel(y.l, hz, rate, 8192) / 1e-3 / gain);
        EXPECT_NEAR(measured, responseDb({hp, lp}, hz, rate), 0.08) << hz << " Hz";
    }
}

TEST(ClassicDistortions, DryWetZeroIsTheInputFifteenFramesLateThroughTheLimit) {
    std::vector<float> const in = noise(600, 3, 7.0f);  // above the limit's 4
    for (EffectDef const* def : kDistortions) {
        SCOPED_TRACE(def->id);
        Rendered const y = runPlugin(*def, {{0, 0.0f}}, in, in, 44100);
        for (std::size_t n = 0; n < in.size(); ++n) {
            // The comparison is exact, so at dry/wet 0 nothing of the wet path may be added and
            // the dry sample may meet nothing but the delay and the limit.
            float const want = n < 15 ? 0.0f : acvdrive::softLimit(in[n - 15]);
            ASSERT_EQ(y.l[n], want) << n;
            ASSERT_EQ(y.r[n], want) << n;
        }
    }
}

TEST(ClassicDistortions, OutputZeroSilencesTheWetPath) {
    int const outputOf[] = {4, 9, 2, 6, 3};  // OUTPUT's index in each
    std::vector<float> const in = noise(2048, 9, 0.8f);
    for (std::size_t e = 0; e < std::size(kDistortions); ++e) {
        SCOPED_TRACE(kDistortions[e]->id);
        auto const out = static_cast<std::uint32_t>(outputOf[e]);
        ASSERT_EQ(kDistortions[e]->params[out].name, "OUTPUT");
        // Dry/wet stays at its default here, which has to be fully wet: a dry share would be heard
        // and the peak would not be 0.
        Rendered const full = runPlugin(*kDistortions[e], {{out, 0.0f}}, in, in);
        EXPECT_EQ(peakOf(full.l), 0.0f);
        // Half wet: half the dry signal, 15 frames late.
        Rendered const half = runPlugin(*kDistortions[e], {{out, 0.0f}, {0, 0.5f}}, in, in);
        for (std::size_t n = 15; n < in.size(); ++n)
            ASSERT_FLOAT_EQ(half.l[n], 0.5f * in[n - 15]) << n;
    }
}

}  // namespace
}  // namespace orvl::fx::test
