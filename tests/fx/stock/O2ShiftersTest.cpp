// The frequency shifters measured: a 1 kHz sine shifted by 200 Hz in each
// mode with its image far down, the image rejection across the band, the
// O2 shifter's feedback held, and the Classic shifter's two oscillators,
// pans and gains, and its chain A signal at a shift of 0.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/stock/O2FreqShift.h"

namespace orvl::fx::test {
namespace {

// Feeds sines and noise through the two shifters and compares amplitudes at single frequencies, or
// whole signals, with what a given shift should produce. shiftO2 and shiftClassic each render a
// 44100-frame sine of amplitude 0.5 by default and hand back both channels as a Shifted, whose
// at() measures one frequency in one of them. The tests divide by 0.5, so 0 dB means the input's
// own level. Parameters are set by index as normalised values, which freqValue and acv compute
// from hertz or whole steps.
constexpr double kRate = 44100;

// FREQ's value for a shift in hertz.
float freqValue(double hz) { return static_cast<float>(std::log10(hz / 0.01) / 6.0); }
// A Classic FREQUENCY or ASYNC value for a whole number n of lo .. hi (the
// steps truncate toward zero, so a negative n sits below its bin's middle).
float acv(int n, int lo, int hi) {
    // Aims at the middle of a step for n >= 0: 200 in -1000 .. 1000 gives 1200.5 / 2001, which
    // scales back to 200.5 and truncates to 200. For -300 it gives 699.5 / 2001, back to -300.5
    // and so to -300.
    return (static_cast<float>(n - lo) + (n < 0 ? -0.5f : 0.5f)) / static_cast<float>(hi - lo + 1);
}

struct Shifted {
    std::vector<float> l, r;
    double at(std::vector<float> const& x, double hz) const { return goertzel(x, hz, kRate, x.size() / 2); }
};

Shifted shiftO2(float mode, double hz, double input, std::size_t frames = 44100) {
    std::vector<float> const in = sine(input, kRate, frames, 0.5);
    Fx fx(*orvl_effect_stock_freq_shift());
    fx.set(0, mode).set(1, freqValue(hz));
    // process() works in place, so both channels start as copies of the same sine; a difference
    // between the sides then comes from the effect.
    Shifted out{in, in};
    fx.process(out.l, out.r);
    return out;
}

TEST(O2FreqShift, AKilohertzShiftedByTwoHundred) {
    // The shift is read back from the float value, about 0.71684 for 200 Hz, so the sidebands are
    // measured where rounding really puts them.
    double const s = StockFreqShift::shiftOf(freqValue(200));
    ASSERT_NEAR(s, 200, 0.01);
    struct Case {
        char const* mode;
        float value;
        double left, right;  // the wanted frequency of each side; 0: both sidebands
    } const cases[] = {
        {"Up", 0.0f, 1000 + s, 1000 + s},
        {"Down", 1.0f / 3, 1000 - s, 1000 - s},
        {"Up & Down", 2.0f / 3, 0, 0},
        {"Stereo", 1.0f, 1000 + s, 1000 - s},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.mode);
        Shifted const y = shiftO2(c.value, 200, 1000);
        for (int ch = 0; ch < 2; ++ch) {
            std::vector<float> const& x = ch == 0 ? y.l : y.r;
            double const wanted = ch == 0 ? c.left : c.right;
            if (wanted == 0) {
                // A ring modulation of the real part: both sidebands at -3 dB.
                EXPECT_NEAR(toDb(y.at(x, 1000 + s) / 0.5), -3.01, 0.1);
                // Each sideband has 0.7071 of the input's amplitude, so half its power; the two
                // together keep the whole.
                EXPECT_NEAR(toDb(y.at(x, 1000 - s) / 0.5), -3.01, 0.1);
                EXPECT_LT(toDb(y.at(x, 1000) / 0.5), -50.0);
                continue;
            }
            // The image is the other sideband: with 1200 Hz wanted it lies at 800 Hz, and the
            // other way round.
            double const image = wanted > 1000 ? 1000 - s : 1000 + s;
            EXPECT_NEAR(toDb(y.at(x, wanted) / 0.5), 0.0, 0.05) << ch;
            EXPECT_GT(toDb(y.at(x, wanted) / y.at(x, image)), 50.0) << ch << ": the image";
            EXPECT_LT(toDb(y.at(x, 1000) / 0.5), -60.0) << ch << ": the input";
        }
    }
}

TEST(O2FreqShift, ImageRejectionAcrossTheBand) {
    double const s = StockFreqShift::shiftOf(freqValue(200));
    struct Case {
        double hz, atLeast;  // dB
    } const cases[] = {{100, 45}, {300, 42}, {1000, 70}, {3000, 45}, {10000, 45}, {15000, 42}};
    std::string record;
    for (Case const& c : cases) {
        Shifted const y = shiftO2(0.0f, 200, c.hz);
        // Below the shift the lower sideband turns negative and folds back: 100 - 200 = -100 Hz is
        // heard at 100 Hz, hence the absolute value. In that case the measurement also takes in
        // any input that leaks through.
        double const rejection = toDb(y.at(y.l, c.hz + s) / y.at(y.l, std::fabs(c.hz - s)));
        EXPECT_GT(rejection, c.atLeast) << c.hz << " Hz";
        char line[48];
        std::snprintf(line, sizeof line, "%s%.0f Hz %.1f dB", record.empty() ? "" : ", ", c.hz, rejection);
        // The measured figures are gathered into one string, so a passing run reports them too and
        // not only the limits.
        record += line;
    }
    ::testing::Test::RecordProperty("image_rejection", record);
    std::printf("[ image rejection ] %s\n", record.c_str());
}

TEST(O2FreqShift, FullFeedbackStaysBounded) {
    std::vector<float> const l = noise(100000, 11), r = noise(100000, 12);
    for (float mode : {0.0f, 2.0f / 3}) {
        // By freqValue's law these are shifts of about 0.32 Hz and 631 Hz, so the loop is tried
        // with nearly the same spectrum coming round and with one that moves quickly.
        for (float freq : {0.25f, 0.8f}) {
            Fx fx(*orvl_effect_stock_freq_shift());
            fx.set(0, mode).set(1, freq).set(2, 1.0f);
            std::vector<float> a = l, b = r;
            fx.process(a, b);
            float const top = std::max(peakOf(a), peakOf(b));
            EXPECT_LT(top, 6.0f) << mode << " " << freq;
            // The lower limit keeps a silent output from passing as a bounded one.
            EXPECT_GT(top, 1.0f);
        }
    }
    Fx fx(*orvl_effect_stock_freq_shift());
    fx.set(2, 1.0f);
    EXPECT_NEAR(fx.dsp->tail(), 2.15, 1e-6);
    fx.set(2, 0.0f);
    EXPECT_EQ(fx.dsp->tail(), 0.25);
}

TEST(O2FreqShift, MixZeroPassesTheInput) {
    std::vector<float> const l = noise(3000, 1), r = noise(3000, 2);
    // Feedback is at full while the mix is 0, and the match is exact: nothing from the loop may
    // reach the output.
    Rendered const y = runPlugin(*orvl_effect_stock_freq_shift(), {{3, 0.0f}, {2, 1.0f}}, l, r);
    EXPECT_EQ(y.l, l);
    EXPECT_EQ(y.r, r);
}

// The Classic shifter with one input side playing a 1 kHz sine.
Shifted shiftClassic(Values values, bool leftIn) {
    // The other input stays silent, so what comes out belongs to the one shifter that this side
    // feeds.
    std::vector<float> const tone = sine(1000, kRate, 44100, 0.5), quiet(44100, 0.0f);
    Rendered const y = runPlugin(*orvl_effect_stock_freq_shifter_classic(), values, leftIn ? tone : quiet,
                                 leftIn ? quiet : tone);
    return {y.l, y.r};
}

// A shifts by f + w/2 and B by f - w/2: for 300 and 200 that is 400 and 200 Hz, so 1 kHz lands on
// 1400 and 1200. In the last case B would land at 1000 - 1500 = -500 Hz; its 0 skips the level
// check, while B's silence on the left is still tested.
TEST(ClassicFreqShifter, TwoOscillatorsAtFPlusAndMinusHalfW) {
    struct Case {
        int f, w;
        double a, b;  // where the left (A) and right (B) input go
    } const cases[] = {{300, 200, 1400, 1200}, {-300, 200, 800, 600}, {0, 1000, 1500, 500}, {-1000, 1000, 500, 0}};
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.f) + " " + std::to_string(c.w));
        Values const v{{1, acv(c.f, -1000, 1000)}, {2, acv(c.w, 0, 1000)}};
        Shifted const a = shiftClassic(v, true);
        EXPECT_NEAR(toDb(a.at(a.l, c.a) / 0.5), 0.0, 0.05) << "shifter A on the left";
        EXPECT_EQ(peakOf(a.r), 0.0f) << "A PAN 0 sends nothing right";
        Shifted const b = shiftClassic(v, false);
        if (c.b > 0) {
            EXPECT_NEAR(toDb(b.at(b.r, c.b) / 0.5), 0.0, 0.05) << "shifter B on the right";
        }
        EXPECT_LT(peakOf(b.l), 1e-6f);
    }
}

TEST(ClassicFreqShifter, PansAndGains) {
    int const f = 200;
    // The pan keeps the power constant: 25 is an angle of 22.5 degrees, with cosine 0.9239 for the
    // left and sine 0.3827 for the right. The gain is linear with 75 as unity, so 100 gives 100 /
    // 75 = 4/3.
    struct Case {
        int pan, gain;
        double left, right;  // amplitudes relative to the input's
    } const cases[] = {
        {50, 75, 0.70710678, 0.70710678},
        {25, 75, 0.92387953, 0.38268343},
        {100, 75, 0.0, 1.0},
        {0, 100, 4.0 / 3.0, 0.0},  // +2.5 dB
        {50, 0, 0.0, 0.0},
    };
    for (Case const& c : cases) {
        Values const v{{1, acv(f, -1000, 1000)}, {3, acv(c.pan, 0, 100)}, {5, acv(c.gain, 0, 100)}};
        Shifted const y = shiftClassic(v, true);
        double const l = y.at(y.l, 1200) / 0.5, r = y.at(y.r, 1200) / 0.5;
        EXPECT_NEAR(l, c.left, 2e-3) << c.pan << " " << c.gain;
        EXPECT_NEAR(r, c.right, 2e-3) << c.pan << " " << c.gain;
    }
    // Here the gain is the very end of the range, not the middle of the last step as acv gives; it
    // must still mean 100, and 20 log10(4/3) is 2.499 dB.
    Shifted const loud = shiftClassic({{1, acv(f, -1000, 1000)}, {5, 1.0f}}, true);
    EXPECT_NEAR(toDb(loud.at(loud.l, 1200) / 0.5), 2.499, 0.01);
}

TEST(ClassicFreqShifter, AShiftOfZeroIsTheDelayedChainA) {
    std::vector<float> const in = noise(4000, 21, 0.5f), quiet(4000, 0.0f);
    Rendered const y = runPlugin(*orvl_effect_stock_freq_shifter_classic(), {}, in, quiet);
    // Chain A in double, one frame late.
    double const c[4] = {0.4794009, 0.8762185, 0.97659755, 0.9974992};
    double x1[4]{}, x2[4]{}, y1[4]{}, y2[4]{};
    // The reference output of the previous frame; it starts at 0 because the delayed chain has
    // nothing to give on the first frame.
    double last = 0;
    double far = 0;
    for (std::size_t n = 0; n < in.size(); ++n) {
        double a = in[n];
        for (int s = 0; s < 4; ++s) {
            // A second-order all-pass section: it changes the phase and leaves the magnitude
            // alone. Its output is the next section's input, and the older state must be moved on
            // before the newer is overwritten.
            double const out = c[s] * (a + y2[s]) - x2[s];
            x2[s] = x1[s];
            x1[s] = a;
            y2[s] = y1[s];
            y1[s] = out;
            a = out;
        }
        // Compared before last takes this frame's value, which is what makes the reference one
        // frame late.
        ASSERT_NEAR(y.l[n], last, 1e-5) << n;
        far = std::max(far, std::fabs(static_cast<double>(y.l[n]) - in[n]));
        last = a;
    }
    EXPECT_GT(far, 0.1) << "not the dry input";
    // The shift is at the top of its range here, so an exact match shows that no shifted signal
    // gets through.
    Rendered const dry = runPlugin(*orvl_effect_stock_freq_shifter_classic(), {{0, 0.0f}, {1, 1.0f}}, in, in);
    EXPECT_EQ(dry.l, in) << "DRYWET 0 returns the input";
    EXPECT_EQ(dry.r, in);
}

}  // namespace
}  // namespace orvl::fx::test
