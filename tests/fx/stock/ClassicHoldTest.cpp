// The Classic decimator's and resampler's sample-and-hold: the held rate in
// hertz at any host rate, the bit truncation, the resampler's low-pass, and
// the dry path.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/stock/ClassicDecimator.h"
#include "fx/stock/ClassicResampler.h"

namespace orvl::fx::test {
namespace {

// How many times the output takes a new value; the input rises every frame.
std::size_t takes(EffectDef const& def, Values const& values, double rate, std::size_t frames) {
    // The ramp rises by more than a float's rounding at each frame, so two takes give two
    // different values and a held frame repeats the last one. Counting starts at frame 1, so the
    // most it can return is frames - 1.
    std::vector<float> ramp(frames);
    for (std::size_t n = 0; n < frames; ++n)
        ramp[n] = 0.5f * static_cast<float>(n) / static_cast<float>(frames);
    Rendered const y = runPlugin(def, values, ramp, ramp, rate);
    std::size_t count = 0;
    for (std::size_t n = 1; n < frames; ++n)
        count += y.l[n] != y.l[n - 1];
    return count;
}

// Each run lasts one second, so the count of new values is the held rate in hertz. The decimator's
// cases fit x = 1, 0.6 and 0.2 at values 0, 0.5 and 1: 0.6^4 x 44100 is 5715.36 and 0.2^4 x 44100
// is 70.56. At 22050 the step stops at 1, which leaves 22049 changes.
TEST(ClassicHold, TheHeldRateIsInHertz) {
    EffectDef const& decimator = *orvl_effect_stock_decimator_classic();
    EffectDef const& resampler = *orvl_effect_stock_resampler();
    struct Case {
        EffectDef const* def;
        Values values;
        double rate;
        double perSecond;  // new values a second
        double within;
    } const cases[] = {
        {&decimator, {}, 44100, 44099, 1},
        {&decimator, {}, 48000, 44100, 3},  // step 0.91875
        {&resampler, {}, 48000, 44100, 3},
        {&decimator, {{1, 0.5f}}, 44100, 5715.36, 2},
        {&decimator, {{1, 1.0f}}, 44100, 70.56, 1},  // a new value about every 625 frames
        {&resampler, {{2, 1.0f}}, 44100, 44100 * 0.1296, 2},
        {&decimator, {}, 22050, 22049, 1},  // no faster than the host
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.def->id << " at " << c.rate);
        auto const frames = static_cast<std::size_t>(c.rate);
        EXPECT_NEAR(static_cast<double>(takes(*c.def, c.values, c.rate, frames)), c.perSecond, c.within);
    }
    Ctx at48;
    at48.sr = 48000;
    std::vector<float> v{1.0f, 0.0f, 1.0f};
    // The decimator's step is min(1, x^4 44100 / rate): the first frames show it.
    StockDecimatorClassic d;
    // The length of the step depends on the rate, so prepare and set come before process. The
    // phase goes 0.91875, then 1.8375, which crosses 1 and leaves 0.8375.
    d.prepare(48000);
    d.set(v.data(), at48);
    std::vector<float> l(4, 1.0f), r(4, 1.0f);
    d.process(l.data(), r.data(), 4, at48);
    EXPECT_EQ(l[0], 0.0f) << "phase 0.91875: nothing taken yet";
    EXPECT_FLOAT_EQ(l[1], 0.8375f / 0.91875f) << "phase 0.8375 past the crossing: that share of the new input";
    EXPECT_FLOAT_EQ(StockResampler::holdShare(100), 0.1296f);
}

// At 0 the steps are 1/8 wide and the result stops at +-8: 0.9 is 7.2 steps, cut to 7, or 0.875.
// Rounding down would turn -0.9 into -1, which the negative case rules out.
TEST(ClassicHold, BitsTruncateTowardsZero) {
    struct Case {
        float bitreduc, in, out;
    } const cases[] = {
        {0.0f, 0.9f, 0.875f}, {0.0f, -0.9f, -0.875f}, {0.0f, 0.1f, 0.0f},   {0.0f, 10.0f, 8.0f},
        {0.0f, -30.0f, -8.0f}, {0.69f, 0.9f, 0.9f},   {1.0f, 10.0f, 10.0f}, {1.0f, 1e-7f, 1e-7f},
    };
    for (Case const& c : cases) {
        std::vector<float> const in(8, c.in);
        Rendered const y = runPlugin(*orvl_effect_stock_decimator_classic(), {{2, c.bitreduc}}, in, in);
        EXPECT_EQ(y.l[0], 0.0f) << "the first frame holds the cleared value";
        EXPECT_EQ(y.l[5], c.out) << c.bitreduc << " " << c.in;
        EXPECT_EQ(y.r[5], c.out);
    }
}

TEST(ClassicHold, TheResamplersLowPass) {
    double const rate = 44100;
    std::vector<float> const one(4000, 1.0f);
    Rendered const dc = runPlugin(*orvl_effect_stock_resampler(), {}, one, one, rate);
    EXPECT_EQ(dc.l[0], 0.0f);
    EXPECT_NEAR(dc.l.back(), 1.0f, 1e-5f) << "four inverting stages: gain 1 at 0 Hz";
    // Dividing by the sine's amplitude of 0.5 makes a level of 1, or 0 dB, mean unity gain.
    auto const level = [&](float rateValue, double hz) {
        std::vector<float> const in = sine(hz, rate, 8192, 0.5);
        return goertzel(runPlugin(*orvl_effect_stock_resampler(), {{1, rateValue}}, in, in, rate).l, hz, rate, 4096) /
               0.5;
    };
    EXPECT_LT(toDb(level(0.0f, 8000)), -40.0);
    EXPECT_GT(toDb(level(1.0f, 8000)), toDb(level(0.0f, 8000)) + 30.0) << "RATE opens the filter";
    EXPECT_NEAR(toDb(level(0.0f, 100)), 0.0, 0.5);
}

// Noise up to 3 would show a clip on the dry path, and the other two values are set off their ends
// so that any leak of the wet signal breaks the exact comparison.
TEST(ClassicHold, DryWetZeroIsBitExact) {
    std::vector<float> const l = noise(3000, 41, 3.0f), r = noise(3000, 42, 3.0f);
    for (EffectDef const* def : {orvl_effect_stock_decimator_classic(), orvl_effect_stock_resampler()}) {
        for (double rate : {32000.0, 44100.0, 96000.0}) {
            Rendered const y = runPlugin(*def, {{0, 0.0f}, {1, 0.7f}, {2, 0.3f}}, l, r, rate);
            EXPECT_EQ(y.l, l) << def->id << " at " << rate;
            EXPECT_EQ(y.r, r) << def->id << " at " << rate;
        }
    }
}

}  // namespace
}  // namespace orvl::fx::test
