// The Classic drive chain's pieces against references computed here: the
// 2x oversampler against the half-band convolution in double, the dry
// delay, the DC blocker, the biquad designs against their closed forms and
// the changed flags of the integer steps.

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <vector>

#include "StockKit.h"
#include "fx/stock/ClassicDrive.h"

namespace orvl::fx::test {
namespace {

using namespace acvdrive;

// The 31-tap half-band filter: centre 0.5, the odd taps either side.
std::vector<double> halfband() {
    std::vector<double> g(31, 0.0);
    g[15] = 0.5;
    // k = 0 fills taps 14 and 16, k = 7 fills taps 0 and 30. The taps at even distances from the
    // centre stay 0, which is what makes the filter half-band.
    for (int k = 0; k < 8; ++k)
        g[15 - (2 * k + 1)] = g[15 + (2 * k + 1)] = kHalfband[k];
    return g;
}

std::vector<double> convolve(std::vector<double> const& x, std::vector<double> const& g) {
    // The full length is kept, 128 + 30 + 30 = 188 after two passes, so the reads at 2 * n up to
    // 126 stay inside.
    std::vector<double> y(x.size() + g.size() - 1, 0.0);
    for (std::size_t i = 0; i < x.size(); ++i)
        for (std::size_t j = 0; j < g.size(); ++j)
            y[i + j] += x[i] * g[j];
    return y;
}

TEST(ClassicDriveKit, TheOversamplerIsTheHalfBandPairFifteenFramesLate) {
    // Upsampled by zeros (gain 2), filtered, filtered again, every second
    // sample kept.
    std::vector<double> const g = halfband();
    std::vector<double> up(2 * 64, 0.0);
    up[0] = 2.0;
    // A pass delays by 15 samples at the double rate, so the two together delay by 30, which is 15
    // frames at the input rate. The 2.0 makes up for the level lost to the inserted zeros.
    std::vector<double> const twice = convolve(convolve(up, g), g);

    Oversampler2x over;
    auto const same = [](float x) { return x; };
    double peak = 0.0;
    std::size_t at = 0;
    for (std::size_t n = 0; n < 64; ++n) {
        float const y = over.run(n == 0 ? 1.0f : 0.0f, same);
        EXPECT_NEAR(y, twice[2 * n], 1e-7) << n;
        if (std::fabs(y) > peak) {
            peak = std::fabs(y);
            at = n;
        }
    }
    EXPECT_EQ(at, 15u);

    // Gain 1 at 0 Hz, the dry delay's 15 frames.
    Oversampler2x dc;
    DryDelay dry;
    float last = 0.0f;
    for (int n = 0; n < 200; ++n) {
        last = dc.run(1.0f, same);
        // The channels carry opposite signs, so a delay line that is shared or swapped between
        // them fails. run replaces l and r in place.
        float l = n == 0 ? 1.0f : 0.0f, r = n == 0 ? -1.0f : 0.0f;
        dry.run(l, r);
        EXPECT_EQ(l, n == 15 ? 1.0f : 0.0f) << n;
        EXPECT_EQ(r, n == 15 ? -1.0f : 0.0f) << n;
    }
    EXPECT_NEAR(last, 1.0f, 1e-6f);
    // kHalfband holds one side of the filter. Twice 0.25 plus the centre tap of 0.5 gives the gain
    // of 1 at 0 Hz.
    float sum = 0.0f;
    for (float h : kHalfband)
        sum += h;
    EXPECT_NEAR(sum, 0.25f, 1e-6f);
}

TEST(ClassicDriveKit, BothPhasesAreShaped) {
    // A shaper that halves everything halves the output: each sample of
    // the double-rate stream passed through it.
    Oversampler2x plain, halved;
    auto const same = [](float x) { return x; };
    auto const half = [](float x) { return 0.5f * x; };
    std::vector<float> const in = noise(256, 5);
    // The two oversamplers keep separate histories but see the same input. If one of the two
    // phases missed the shaper, its share would come out at full level and the halves would not
    // match.
    for (float x : in)
        EXPECT_FLOAT_EQ(halved.run(x, half), 0.5f * plain.run(x, same));
    halved.clear();
    // The response to one frame is over after about 31 frames, so 40 frames of silence would bring
    // out anything left from the noise.
    for (int n = 0; n < 40; ++n)
        EXPECT_EQ(halved.run(0.0f, half), 0.0f) << "clear empties the rings";
}

TEST(ClassicDriveKit, TheDcBlockerSettlesAConstantToZero) {
    DcBlocker dc;
    EXPECT_FLOAT_EQ(dc.r, 0.9986f) << "before prepare";
    dc.tune(44100.0f);
    // The numerator is 2 pi * 10, so r is 0.998575 at 44.1 kHz, which the 0.9986 used before tune
    // rounds.
    EXPECT_FLOAT_EQ(dc.r, 1.0f - 62.831853f / 44100.0f);
    float y = 0.0f;
    // One second shrinks the step by r^44100, about e^-62.8, so the 1e-4 below leaves room for
    // float rounding alone.
    for (int n = 0; n < 44100; ++n)
        y = dc.run(1.0f, 1);
    EXPECT_LT(std::fabs(y), 1e-4f);
    EXPECT_EQ(dc.run(0.0f, 0), 0.0f) << "channels are apart";
}

Coeffs coeffsOf(Biquad const& b) { return {b.b0, b.b1, b.b2, b.a1, b.a2}; }

Biquad designed(int kind, float hz, float q, float db, float rate) {
    Biquad b;
    // designBiquad takes the square root of the amplitude gain, hence 40 and not 20: 6 dB becomes
    // 1.41, not 2.
    designBiquad(b, kind, hz, q, std::pow(10.0f, db / 40.0f), rate);
    return b;
}

TEST(ClassicDriveKit, DesignsMeetTheirClosedForms) {
    double const rate = 48000;
    // At its corner a low or high pass has a gain of exactly Q, a peak has its full gain at the
    // centre, and a shelf has half its dB at the corner. 24000 is half the sample rate.
    struct Case {
        int kind;
        double hz, q, db;
        double at;      // where the closed form is known
        double gainDb;  // its level there
    } const cases[] = {
        {kLowPass, 1000, 0.7071, 0, 1000, 20 * std::log10(0.7071)},
        {kLowPass, 1000, 4, 0, 1000, 20 * std::log10(4.0)},
        {kLowPass, 1000, 0.7071, 0, 24000, -300},
        {kHighPass, 2500, 2, 0, 2500, 20 * std::log10(2.0)},
        {kHighPass, 2500, 2, 0, 0, -300},
        {kBandPass, 800, 1.5, 0, 800, 0},
        {kPeak, 3000, 0.9, 9, 3000, 9},
        {kPeak, 3000, 0.9, -12, 3000, -12},
        {kLowShelf, 200, 0.7071, -18, 0, -18},
        {kLowShelf, 200, 0.7071, -18, 200, -9},
        {kLowShelf, 200, 0.7071, 12, 24000, 0},
        {kHighShelf, 4000, 0.7071, 6, 24000, 6},
        {kHighShelf, 4000, 0.7071, 6, 4000, 3},
        {kHighShelf, 4000, 0.7071, 6, 0, 0},
        {9, 4000, 0.7071, 6, 24000, 6},  // any other kind: a high shelf
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " at " << c.hz << " Hz, Q " << c.q);
        Coeffs const mine = coeffsOf(designed(c.kind, static_cast<float>(c.hz), static_cast<float>(c.q),
                                              static_cast<float>(c.db), static_cast<float>(rate)));
        double const db = responseDb({mine}, c.at, rate);
        // -300 marks a zero of the response, where rounding decides the measured dB; far enough
        // down is all that can be asked.
        if (c.gainDb < -200)
            EXPECT_LT(db, -80.0);
        else
            EXPECT_NEAR(db, c.gainDb, 0.01);
        // And everywhere else the cookbook's design in double.
        Coeffs const want = c.kind == kLowPass    ? rbj::lowPass(c.hz, c.q, rate)
                            : c.kind == kHighPass ? rbj::highPass(c.hz, c.q, rate)
                            : c.kind == kBandPass ? rbj::bandPass(c.hz, c.q, rate)
                            : c.kind == kPeak     ? rbj::peak(c.hz, c.q, c.db, rate)
                            : c.kind == kLowShelf ? rbj::lowShelf(c.hz, c.q, c.db, rate)
                                                  : rbj::highShelf(c.hz, c.q, c.db, rate);
        for (double f = 50; f < 20000; f *= 1.5)
            EXPECT_NEAR(responseDb({mine}, f, rate), responseDb({want}, f, rate), 0.01) << f;
    }
}

TEST(ClassicDriveKit, DesignLimits) {
    auto const same = [](Biquad const& a, Biquad const& b) {
        return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
    };
    for (int kind = 0; kind <= 5; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_TRUE(same(designed(kind, 3, 0.7f, 6, 44100), designed(kind, 10, 0.7f, 6, 44100))) << "10 Hz";
        EXPECT_TRUE(same(designed(kind, 30000, 0.7f, 6, 44100), designed(kind, 21609, 0.7f, 6, 44100)))
            << "0.49 x rate";
        EXPECT_TRUE(same(designed(kind, 5000, 0.7f, 6, 8000), designed(kind, 3920, 0.7f, 6, 8000))) << "at 8 kHz";
        EXPECT_TRUE(same(designed(kind, 1000, 0.001f, 6, 44100), designed(kind, 1000, 0.05f, 6, 44100))) << "Q";
        // Shows that the Q floor is no higher than 0.05, and that the comparison is able to fail.
        EXPECT_FALSE(same(designed(kind, 1000, 0.06f, 6, 44100), designed(kind, 1000, 0.05f, 6, 44100)));
    }
    Biquad b;
    b.z1[0] = 0.25f;
    b.z2[1] = -0.5f;
    // A design writes the coefficients and leaves z1 and z2 alone, so a filter can be retuned
    // while it runs without losing its history.
    designBiquad(b, kPeak, 1000, 1, 2, 44100);
    EXPECT_EQ(b.z1[0], 0.25f) << "a design keeps the states";
    EXPECT_EQ(b.z2[1], -0.5f);
}

TEST(ClassicDriveKit, StepsFlagWhatChanged) {
    Controls<3> steps;
    std::array<Range, 3> const ranges{{{0, 100}, {1, 99}, {-180, 180}}};
    float v[3] = {0.5f, 0.0f, 0.5f};
    steps.set(v, ranges);
    // A step is lo + v * (hi - lo + 1), cut to a whole number: 0.5 over 0 to 100 gives 50.5, so
    // 50, and over -180 to 180 gives 0.5, so 0.
    EXPECT_EQ(steps.now, (std::array<int, 3>{50, 1, 0}));
    EXPECT_EQ(steps.changed, (std::array<std::uint8_t, 3>{1, 1, 0})) << "0 was the step before the first set";
    steps.set(v, ranges);
    EXPECT_EQ(steps.changed, (std::array<std::uint8_t, 3>{0, 0, 0}));
    v[0] = 0.5049f;  // still 50
    v[2] = 0.1f;
    steps.set(v, ranges);
    EXPECT_EQ(steps.changed, (std::array<std::uint8_t, 3>{0, 0, 1}));
    // -180 + 0.1 * 361 = -143.9, which is cut towards zero. Rounding down would give -144.
    EXPECT_EQ(steps.now[2], -143);
    steps.forget();
    // No range here reaches INT_MIN, so the next set finds a difference in every step, a step of 0
    // included.
    EXPECT_EQ(steps.before[0], INT_MIN);
    steps.set(v, ranges);
    EXPECT_EQ(steps.changed, (std::array<std::uint8_t, 3>{1, 1, 1})) << "after forget everything counts";
    EXPECT_FLOAT_EQ(steps.pct(0), 0.5f);
}

TEST(ClassicDriveKit, TheKitsNamesAreTheSharedBlocks) {
    // Up to 4 the limit passes x unchanged; beyond, the size is 4 + 4 * padeTanh((|x| - 4) / 4).
    // For -5 that is padeTanh(0.25), and 100 lands on the ceiling of 8.
    struct Case {
        float x, y;
    } const cases[] = {{4, 4}, {-5, -(4 + 4 * stock::padeTanh(0.25f))}, {100, 8}, {0.3f, 0.3f}};
    for (Case const& c : cases)
        EXPECT_FLOAT_EQ(softLimit(c.x), c.y) << c.x;
    EXPECT_EQ(acvdrive::padeTanh(1.0f), stock::padeTanh(1.0f));
    static_assert(std::is_same_v<acvdrive::Biquad, stock::Biquad>);
}

}  // namespace
}  // namespace orvl::fx::test
