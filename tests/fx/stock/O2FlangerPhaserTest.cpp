// The O2 Flanger and O2 Phaser against references computed here: the
// flanger's comb at its shortest delay, the level its saturator holds the
// lines to and its tails; the phaser's response measured with sines
// against the curve its page plots, its static chain from the first frame,
// its LFO offsets and its tails.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/stock/O2Flanger.h"
#include "fx/stock/O2Phaser.h"

namespace orvl::fx::test {
namespace {

constexpr double kPi = std::numbers::pi;

// The weights of the Catmull-Rom read `delay` samples back, at lags
// floor(delay) - 1 .. floor(delay) + 2.
std::vector<double> cubicWeights(double delay) {
    double const t = 1.0 - (delay - std::floor(delay));
    auto const read = [t](double a, double b, double c, double e) {  // a k old, b k + 1, c k + 2, e k - 1
        return b + t * (0.5 * (a - c) + t * ((c - 2.5 * b + 2 * a - 0.5 * e) + t * (0.5 * (e - c) + 1.5 * (b - a))));
    };
    return {read(0, 0, 0, 1), read(1, 0, 0, 0), read(0, 1, 0, 0), read(0, 0, 1, 0)};
}

TEST(O2Flanger, AtDepthZeroACombWithItsFirstNotchAtTwoKilohertz) {
    // DEPTH 0 and FEEDBACK 0 hold the delay at 0.25 ms (11.025 samples);
    // MIX 50 % averages it with the dry signal. A small impulse keeps the
    // saturator (HEADROOM 0 dB) in its straight part.
    double const amp = 1e-3;
    std::vector<float> in(128, 0.0f);
    in[0] = static_cast<float>(amp);
    Rendered const y = runPlugin(*orvl_effect_stock_flanger(), {{1, 0.0f}, {2, 0.0f}, {3, 1.0f}}, in, in);
    std::vector<double> h(128, 0.0);
    h[0] = 0.5;
    std::vector<double> const w = cubicWeights(11.025);
    for (int j = 0; j < 4; ++j)
        h[10 + j] += 0.5 * w[j];
    for (std::size_t n = 0; n < h.size(); ++n) {
        ASSERT_NEAR(y.l[n] / amp, h[n], 2e-5) << n;
        ASSERT_EQ(y.l[n], y.r[n]) << n;
    }
    auto const level = [&h](double hz) {
        std::complex<double> sum = 0;
        for (std::size_t n = 0; n < h.size(); ++n)
            sum += h[n] * std::polar(1.0, -2 * kPi * hz * static_cast<double>(n) / 44100);
        return toDb(std::abs(sum));
    };
    double deepest = 1000, where = 0;
    for (double hz = 1000; hz <= 3000; hz += 1) {
        if (level(hz) < deepest) {
            deepest = level(hz);
            where = hz;
        }
    }
    EXPECT_NEAR(where, 2000, 2);
    EXPECT_LT(deepest, -40);
    EXPECT_NEAR(level(4000), 0.0, 0.1) << "and a peak at twice that";
}

TEST(O2Flanger, HeadroomHoldsTheLines) {
    std::vector<float> l = noise(20000, 5, 4.0f), r = noise(20000, 6, 4.0f);
    for (float headroom : {0.0f, 1.0f}) {
        Fx fx(*orvl_effect_stock_flanger());
        fx.set(1, 1.0f).set(2, 1.0f).set(3, headroom).set(0, 1.0f);
        std::vector<float> a = l, b = r;
        fx.process(a, b);
        float const level = headroom == 0.0f ? 0.1f : 1.0f;
        StockFlanger const& f = fx.as<StockFlanger>();
        float top = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (float s : f.line(ch))
                top = std::max(top, std::fabs(s));
        EXPECT_LE(top, level * (1 + 1e-6f)) << headroom << ": the saturator's top, to its rounding";
        EXPECT_GT(top, 0.95f * level) << "loud noise reaches the saturator's level";
    }
}

TEST(O2Flanger, MonoInStaysMonoAndTails) {
    std::vector<float> const in = noise(8000, 9);
    Rendered const y = runPlugin(*orvl_effect_stock_flanger(), {{1, 1.0f}, {2, 0.8f}, {0, 1.0f}}, in, in);
    EXPECT_EQ(y.l, y.r) << "one sweep for both channels";
    struct Case {
        float feedback;
        double tail;
    } const cases[] = {{0.0f, 0.06}, {0.5f, 0.2147}, {1.0f, 2.3046}};
    for (Case const& c : cases) {
        Fx fx(*orvl_effect_stock_flanger());
        fx.set(2, c.feedback);
        EXPECT_NEAR(fx.dsp->tail(), c.tail, 1e-3) << c.feedback;
    }
}

TEST(O2Flanger, TheSweepsPowerOfTwo) {
    for (float e = -6.0f; e <= 6.0f; e += 0.01f)
        ASSERT_NEAR(StockFlanger::pow2(e) / std::exp2(e), 1.0, 1.6e-4) << e;  // the cubic errs by 1.5e-4 at most
    EXPECT_EQ(StockFlanger::pow2(3.0f), 8.0f);
    EXPECT_EQ(StockFlanger::pow2(-2.0f), 0.25f);
}

TEST(O2Phaser, ItsResponseIsThePagesCurve) {
    // DEPTH 0 holds every stage at the centre times its multiplier.
    struct Case {
        float model, feedback, mix;
    } const cases[] = {{0.0f, 0.0f, 0.5f}, {0.0f, 0.7f, 0.5f}, {1.0f / 3, 0.0f, 0.5f}, {1.0f / 3, 0.7f, 1.0f},
                       {2.0f / 3, 0.0f, 0.5f}, {2.0f / 3, 1.0f, 0.5f}, {1.0f, 0.0f, 0.5f}, {1.0f, 0.7f, 0.8f}};
    for (Case const& c : cases) {
        int const model = StockPhaser::modelOf(c.model);
        StockPhaser::Model const& m = StockPhaser::kModels[model];
        float const centre = std::sqrt(m.highHz * m.lowHz);
        for (double hz : {70.0, 400.0, 1500.0, 9000.0}) {
            std::vector<float> const in = sine(hz, 44100, 33075, 0.5);
            Rendered const out =
                runPlugin(*orvl_effect_stock_phaser(), {{1, 0.0f}, {2, c.feedback}, {5, c.model}, {6, c.mix}}, in, in);
            double const measured = toDb(goertzel(out.l, hz, 44100, 22050) / goertzel(in, hz, 44100, 22050));
            float const curve = StockPhaser::levelDb(model, centre, 0.9f * c.feedback, c.mix, static_cast<float>(hz), 44100);
            EXPECT_NEAR(measured, curve, 0.1) << "model " << model << ", feedback " << c.feedback << ", " << hz << " Hz";
        }
    }
}

TEST(O2Phaser, TheChainStandsStillFromTheFirstFrame) {
    // At DEPTH 0 and MIX 100 % the output is the static all-pass chain from
    // frame 0: the first sub-block takes its coefficients without a glide.
    for (float model : {0.0f, 1.0f}) {
        StockPhaser::Model const& m = StockPhaser::kModels[StockPhaser::modelOf(model)];
        float const centre = std::sqrt(m.highHz * m.lowHz);
        std::vector<double> h(256, 0.0);
        h[0] = 1.0;
        for (int k = 0; k < m.stages; ++k) {
            double const a = StockPhaser::coefficientOf(centre * m.multiplier[k], 44100);
            double s = 0.0;
            for (double& x : h) {  // (a + z^-1) / (1 + a z^-1)
                double const y = a * x + s;
                s = x - a * y;
                x = y;
            }
        }
        Rendered const y = impulseResponse(*orvl_effect_stock_phaser(), {{1, 0.0f}, {5, model}, {6, 1.0f}}, 256);
        for (std::size_t n = 0; n < h.size(); ++n)
            ASSERT_NEAR(y.l[n], h[n], 1e-5) << "model " << model << " frame " << n;
        EXPECT_EQ(y.l, y.r);
    }
}

TEST(O2Phaser, MixZeroAndTheAllPass) {
    std::vector<float> const l = noise(5000, 3), r = noise(5000, 4);
    Rendered const dry = runPlugin(*orvl_effect_stock_phaser(), {{6, 0.0f}, {2, 1.0f}}, l, r);
    EXPECT_EQ(dry.l, l);
    EXPECT_EQ(dry.r, r);
    // MIX 100 % without feedback only moves phases.
    std::vector<float> const in = sine(1000, 44100, 22050, 0.5);
    Rendered const wet = runPlugin(*orvl_effect_stock_phaser(), {{6, 1.0f}, {1, 0.0f}}, in, in);
    EXPECT_NEAR(toDb(goertzel(wet.l, 1000, 44100, 11025) / 0.5), 0.0, 0.05);
}

TEST(O2Phaser, TheRightLfo) {
    std::vector<float> l(4000, 0.0f), r(4000, 0.0f);
    struct Case {
        float offset, type;
        double ratio;   // Rate: right rate / left rate
        double offsetCycles;  // Phase: right - left
    } const cases[] = {
        {0.75f, 0.0f, 0, 0.25}, {0.0f, 0.0f, 0, -0.5}, {0.5f, 0.0f, 0, 0.0},
        {1.0f, 1.0f, 2.0, 0},   {0.0f, 1.0f, 0.5, 0}, {0.5f, 1.0f, 1.0, 0},
    };
    for (Case const& c : cases) {
        Fx fx(*orvl_effect_stock_phaser());
        fx.set(0, 1.0f).set(3, c.offset).set(4, c.type);  // 10 Hz
        std::vector<float> a = l, b = r;
        fx.process(a, b);
        StockPhaser const& p = fx.as<StockPhaser>();
        double const left = 10.0 * 4000 / 44100;
        EXPECT_NEAR(p.shownPhase(0), left - std::floor(left), 1e-4);
        double const right = c.type > 0.5f ? left * c.ratio : left + c.offsetCycles;
        EXPECT_NEAR(p.shownPhase(1), right - std::floor(right), 1e-4) << c.offset << " " << c.type;
    }
}

TEST(O2Phaser, Tails) {
    struct Case {
        float model, feedback;
        double tail;
    } const cases[] = {{0.0f, 0.0f, 0.233}, {1.0f / 3, 0.0f, 0.123}, {2.0f / 3, 0.0f, 0.099}, {1.0f, 0.0f, 0.233},
                       {0.0f, 1.0f, 3.711}, {1.0f, 1.0f, 3.711}};
    for (Case const& c : cases) {
        Fx fx(*orvl_effect_stock_phaser());
        fx.set(5, c.model).set(2, c.feedback);
        EXPECT_NEAR(fx.dsp->tail(), c.tail, 1e-3) << c.model << " " << c.feedback;
    }
}

}  // namespace
}  // namespace orvl::fx::test
