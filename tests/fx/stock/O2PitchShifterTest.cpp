// The O2 Pitch Shifter: a 440 Hz tone an octave up and down in every mode,
// the dry path at a shift of 0 from the first frame, the 20 ms fade to and
// from it, and its lines.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/stock/O2PitchShifter.h"

namespace orvl::fx::test {
namespace {

// The strongest line within 100 Hz of `hz` in the last 16384 frames.
std::pair<double, double> peakNear(std::vector<float> const& x, double hz) {
    double best = 0, at = 0;
    for (double f = hz - 100; f <= hz + 100; f += 2) {
        double const a = goertzel(x, f, 44100, x.size() - 16384);
        if (a > best) {
            best = a;
            at = f;
        }
    }
    return {at, best};
}

TEST(O2PitchShifter, AnOctaveUpAndDownInEveryMode) {
    // Each grain restarts once per grain length, so the shifted tone is a
    // comb of lines that grain rate apart around the octave: the peak lies
    // within one grain rate of it. Textures takes 430 Hz (see below).
    for (int mode = 0; mode < 5; ++mode) {
        double const tone = mode == 4 ? 430 : 440;
        std::vector<float> const in = sine(tone, 44100, 44100, 0.5);
        double const grainRate = 1000.0 / StockPitchShifter::kModes[mode].grainMs;
        for (float shift : {0.25f, 0.75f}) {
            double const want = shift > 0.5f ? 2 * tone : tone / 2;
            Fx fx(*orvl_effect_stock_pitch_shifter());
            fx.set(1, static_cast<float>(mode) / 4).set(0, shift);
            std::vector<float> const out = fx.run(in);
            auto const [at, peak] = peakNear(out, want);
            EXPECT_NEAR(at, want, grainRate) << "mode " << mode << ", " << want << " Hz";
            EXPECT_GT(peak, 0.25) << "mode " << mode << ", " << want << " Hz";
            for (double other : {tone, want / 2, want * 2, want * 1.5})
                EXPECT_GT(peak, 4 * goertzel(out, other, 44100, out.size() - 16384)) << "mode " << mode << ", " << other;
        }
    }
}

TEST(O2PitchShifter, TexturesCombsOutTonesBetweenItsGrainSpacing) {
    // Four grains a quarter of 150 ms apart, whose windows pair up to 1: a
    // tone whose period fits an odd number of half times into 37.5 ms reads
    // in antiphase from neighbouring grains and cancels; 440 Hz is one.
    std::vector<float> const a4 = sine(440, 44100, 44100, 0.5), whole = sine(453.3333, 44100, 44100, 0.5);
    for (float shift : {0.25f, 0.75f}) {
        Fx fx(*orvl_effect_stock_pitch_shifter());
        fx.set(1, 1.0f).set(0, shift);
        EXPECT_LT(rms(fx.run(a4), 11025), 1e-3) << shift;
        Fx other(*orvl_effect_stock_pitch_shifter());
        other.set(1, 1.0f).set(0, shift);
        EXPECT_NEAR(rms(other.run(whole), 11025), 0.5 / std::sqrt(2.0), 0.01) << "17 periods in 37.5 ms: in phase";
    }
}

TEST(O2PitchShifter, NoShiftIsDryFromTheFirstFrame) {
    for (float rate : {44100.0f, 96000.0f}) {
        std::vector<float> const in = noise(8000, 4);
        Fx fx(*orvl_effect_stock_pitch_shifter(), rate);
        // Any shift within 0.01 semitones counts as none.
        fx.set(0, 0.5f + 0.004f / 48).set(1, 1.0f);
        std::vector<float> const out = fx.run(in);
        for (std::size_t n = 0; n < in.size(); ++n)
            ASSERT_NEAR(out[n], in[n], 1e-6f) << rate << " frame " << n;
    }
    // A shift present at the first frame sounds at once, without a fade.
    Fx up(*orvl_effect_stock_pitch_shifter());
    up.set(0, 0.75f);
    up.dsp->prepare(44100);
    up.apply();
    EXPECT_EQ(up.as<StockPitchShifter>().bypassFade(), 0.0f);
}

TEST(O2PitchShifter, ToAndFromNoShiftFadesOverTwentyMilliseconds) {
    Fx fx(*orvl_effect_stock_pitch_shifter());
    StockPitchShifter const& ps = fx.as<StockPitchShifter>();
    ASSERT_EQ(ps.bypassFade(), 1.0f);
    std::vector<float> l(1), r(1);
    // 20 ms at 44.1 kHz: 882 frames.
    for (float shift : {0.75f, 0.5f}) {
        fx.set(0, shift);
        float const from = ps.bypassFade(), to = shift == 0.5f ? 1.0f : 0.0f;
        for (int n = 1; n <= 900; ++n) {
            fx.process(l, r);
            if (n == 441) {
                EXPECT_NEAR(ps.bypassFade(), 0.5f, 2e-3f) << "half way";
            }
            if (n == 880) {
                EXPECT_NE(ps.bypassFade(), to) << "not there before 20 ms";
            }
        }
        EXPECT_EQ(ps.bypassFade(), to) << from;
    }
}

TEST(O2PitchShifter, LinesAndTheGrainLengthGlide) {
    struct Case {
        float rate;
        std::size_t size;
    } const cases[] = {{44100, 8192}, {48000, 8192}, {96000, 16384}, {32000, 8192}};
    for (Case const& c : cases) {
        StockPitchShifter ps;
        ps.prepare(c.rate);
        EXPECT_EQ(ps.lineSize(), c.size) << c.rate;
    }
    // A mode change glides the grain length (about 30 ms) instead of jumping.
    Fx fx(*orvl_effect_stock_pitch_shifter());
    std::vector<float> l(64), r(64);
    fx.process(l, r);
    StockPitchShifter const& ps = fx.as<StockPitchShifter>();
    EXPECT_FLOAT_EQ(ps.grainLength(), 1764.0f) << "Vocal: 40 ms";
    fx.set(1, 1.0f);  // Textures: 150 ms
    fx.process(l, r);
    EXPECT_GT(ps.grainLength(), 1764.0f);
    EXPECT_LT(ps.grainLength(), 1764.0f + 0.1f * (6615.0f - 1764.0f));
    std::vector<float> longer(44100), other(44100);
    fx.process(longer, other);
    EXPECT_NEAR(ps.grainLength(), 6615.0f, 1.0f);
    Rendered const dry = runPlugin(*orvl_effect_stock_pitch_shifter(), {{2, 0.0f}, {0, 0.9f}}, noise(3000, 1), noise(3000, 2));
    EXPECT_EQ(dry.l, noise(3000, 1)) << "MIX 0 returns the input";
}

}  // namespace
}  // namespace orvl::fx::test
