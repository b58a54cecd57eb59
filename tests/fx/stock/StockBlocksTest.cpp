// The shared signal blocks: the rational saturator, the two safety curves,
// the Classic frequency code, the state-variable stage and the biquad, the
// last two against their double-precision responses.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "StockKit.h"
#include "fx/stock/Blocks.h"

namespace orvl::fx::test {
namespace {

using namespace stock;

// Besides the table, this pins the shape: 1 gives 28/36, which fits x * (27 + x*x) / (27 + 9 *
// x*x), and that form reaches exactly 1 at x = 3. Inputs beyond 3 must stay at 1, so 5 and -100
// check the clamp on both sides.
TEST(StockBlocks, RationalSaturator) {
    struct Case {
        float x, y;
    } const cases[] = {
        {0, 0}, {3, 1}, {-3, -1}, {5, 1}, {-100, -1}, {1, 28.0f / 36.0f}, {0.5f, 0.5f * 27.25f / 29.25f},
    };
    for (Case const& c : cases)
        EXPECT_FLOAT_EQ(padeTanh(c.x), c.y) << c.x;
    EXPECT_NEAR(padeTanh(1e-3f) / 1e-3f, 1.0f, 1e-6f) << "slope 1 at 0";
    // The range runs past 3 on both sides so the joins with the flat parts are crossed. The
    // comparison is LE because neighbours on the flat parts are equal.
    for (float x = -4; x < 4; x += 0.01f)
        EXPECT_LE(padeTanh(x), padeTanh(x + 0.01f)) << "rises everywhere: " << x;
}

// Both curves pass a level up to 4 unchanged and bend the rest as 4 + 4 * sat((|x| - 4) / 4),
// keeping the sign. They differ in the saturator: 16 gives an argument of 3, where the rational
// one is already 1 and the level 8, while tanh(3) leaves it just below.
TEST(StockBlocks, SafetyCurvesLeaveNothingAbove8) {
    struct Case {
        float x, classic, o2;
    } const cases[] = {
        {0.5f, 0.5f, 0.5f},
        {4, 4, 4},
        {-4, -4, -4},
        {6, 4 + 4 * padeTanh(0.5f), 4 + 4 * std::tanh(0.5f)},
        {-5, -(4 + 4 * padeTanh(0.25f)), -(4 + 4 * std::tanh(0.25f))},
        {16, 8, 4 + 4 * std::tanh(3.0f)},
        {100, 8, 8},
    };
    for (Case const& c : cases) {
        EXPECT_FLOAT_EQ(classicSafety(c.x), c.classic) << c.x;
        EXPECT_FLOAT_EQ(o2Safety(c.x), c.o2) << c.x;
    }
    // A literal, so this doesn't lean on padeTanh as the table does. At 6 the rational curve gives
    // 4 + 4 * 0.46581 = 5.8632 and tanh would give 5.8485, so a swap of the two curves shows here.
    EXPECT_NEAR(classicSafety(6), 5.8632f, 1e-4f);
    // The added 0.1 gets x off zero, then it grows by about half each step and reaches a million
    // in a few dozen steps.
    for (float x = 0; x < 1e6f; x = x * 1.5f + 0.1f) {
        EXPECT_LE(classicSafety(x), 8.0f);
        EXPECT_LE(o2Safety(-x), 0.0f);
        EXPECT_GE(o2Safety(-x), -8.0f);
    }
}

// The rows fit 0.02 * 1102500^(code / 65535): code 0 is 0.02 Hz and 65535 is 22050 Hz. One step is
// a ratio of about 1.00021, so 4.7 Hz at the top but 0.002 Hz near 10 Hz, and the tolerances
// differ with the frequency.
TEST(StockBlocks, FrequencyCode) {
    struct Case {
        int code;
        float hz, within;
    } const cases[] = {
        {0, 0.02f, 1e-6f},      {65535, 22050, 0.05f}, {52874, 1499.9f, 0.05f}, {29272, 10.0f, 0.005f},
        {32986, 22.0f, 0.005f}, {65075, 19998.4f, 0.1f},
    };
    for (Case const& c : cases)
        EXPECT_NEAR(codeHz(c.code), c.hz, c.within) << c.code;
}

// The steady level of a sine through a block, per channel.
template <class Tick>
double steadyGain(Tick tick, double hz, double rate) {
    std::vector<float> out(8192);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = tick(static_cast<float>(0.5 * std::sin(2 * 3.141592653589793 * hz * static_cast<double>(i) / rate)));
    // Dividing by the input amplitude of 0.5 turns the measured level into a gain, so callers can
    // compare it with a response directly.
    return goertzel(out, hz, rate, 4096) / 0.5;
}

TEST(StockBlocks, StateVariableStageAgainstItsResponse) {
    double const rate = 44100;
    Svf fresh;
    Svf tuned;
    tuned.tune(0.1f, 1.4142f);
    // A new Svf must hold the same coefficients as one tuned to (0.1, 1.4142), so it can be ticked
    // before its first tune.
    EXPECT_NEAR(fresh.a1, tuned.a1, 1e-6);
    EXPECT_NEAR(fresh.a2, tuned.a2, 1e-7);
    EXPECT_NEAR(fresh.a3, tuned.a3, 1e-8);

    struct Case {
        double fc, q, hz;
    } const cases[] = {{1000, 0.7071, 200}, {1000, 0.7071, 1000}, {1000, 4, 1000}, {500, 2, 3000}, {8000, 10, 7500}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.hz);
        // The tangent makes up for the frequency warping of the digital filter. At 8000 Hz it
        // gives 0.641 where the plain angle is 0.570, so leaving it out would move the cutoff. The
        // reference gets the same float g and k, so rounding them adds no difference.
        float const g = static_cast<float>(std::tan(3.141592653589793 * c.fc / rate));
        float const k = static_cast<float>(1.0 / c.q);
        SvfResponse const want = svfResponse(g, k, c.hz, rate);
        for (int tap = 0; tap < 3; ++tap) {
            // A fresh stage for each tap, so no run starts with the ringing of the one before.
            Svf s;
            s.tune(g, k);
            double const got = steadyGain(
                [&](float x) {
                    // The sine goes to channel 1 only, which lets the check below catch state
                    // shared between the channels.
                    s.tick(x, 1);
                    return tap == 0 ? s.lp : tap == 1 ? s.bp : s.hp;
                },
                c.hz, rate);
            std::complex<double> const h = tap == 0 ? want.lp : tap == 1 ? want.bp : want.hp;
            EXPECT_NEAR(toDb(got), toDb(std::abs(h)), 0.05) << "tap " << tap;
            EXPECT_EQ(s.ic1[0], 0.0f) << "the other channel is untouched";
        }
    }
    // An impulse leaves the lightly damped stage still ringing after 100 samples. That makes the
    // check after clear() meaningful, since the state was not zero before it.
    Svf s;
    s.tune(0.3f, 0.5f);
    for (int i = 0; i < 100; ++i)
        s.tick(i == 0 ? 1.0f : 0.0f, 0);
    EXPECT_NE(s.ic1[0], 0.0f);
    s.clear();
    EXPECT_EQ(s.ic1[0], 0.0f);
    EXPECT_EQ(s.ic2[0], 0.0f);
    s.tick(0.0f, 0);
    EXPECT_EQ(s.lp, 0.0f);
    EXPECT_EQ(s.hp, 0.0f);
}

TEST(StockBlocks, BiquadAgainstItsResponse) {
    double const rate = 48000;
    Biquad pass;
    for (float x : {0.25f, -1.0f, 3.0f})
        EXPECT_EQ(pass.run(x, 0), x) << "a new biquad passes its input";
    struct Case {
        char const* name;
        Coeffs c;
        double hz;
    } const cases[] = {
        {"low-pass at its cutoff", rbj::lowPass(1000, 0.7071, rate), 1000},
        {"low-pass above", rbj::lowPass(1000, 0.7071, rate), 4000},
        {"peak at its centre", rbj::peak(2000, 2, 12, rate), 2000},
        {"high shelf", rbj::highShelf(3000, 0.7071, -9, rate), 12000},
        {"band-pass", rbj::bandPass(500, 5, rate), 450},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Biquad b;
        // The reference keeps the double-precision coefficients while the biquad runs on these
        // rounded ones, so the 0.02 dB allowed has to cover the rounding.
        b.b0 = static_cast<float>(c.c.b0);
        b.b1 = static_cast<float>(c.c.b1);
        b.b2 = static_cast<float>(c.c.b2);
        b.a1 = static_cast<float>(c.c.a1);
        b.a2 = static_cast<float>(c.c.a2);
        double const got = steadyGain([&](float x) { return b.run(x, 1); }, c.hz, rate);
        EXPECT_NEAR(toDb(got), responseDb({c.c}, c.hz, rate), 0.02);
        EXPECT_EQ(b.z1[0], 0.0f) << "the other channel is untouched";
    }
    // These check the reference formulas themselves against known values: 20 * log10(0.7071) is
    // -3.01 dB at the cutoff, a peak has its full gain at the centre, and a low shelf has nearly
    // all of it a decade below its corner.
    EXPECT_NEAR(responseDb({rbj::lowPass(1000, 0.7071, rate)}, 1000, rate), -3.01, 0.01);
    EXPECT_NEAR(responseDb({rbj::peak(2000, 2, 12, rate)}, 2000, rate), 12, 1e-9);
    EXPECT_NEAR(responseDb({rbj::lowShelf(100, 0.7071, 6, rate)}, 10, rate), 6, 0.05);
}

}  // namespace
}  // namespace orvl::fx::test
