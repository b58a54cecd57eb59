// The O2 chorus core under the Ensemble and the Multi-Chorus: each voice's
// delay at every control update against the modulation computed here, the
// voices' gains, rates and offsets, the Multi-Chorus low cut measured, and
// the Ensemble's mix and width.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/stock/O2Ensemble.h"
#include "fx/stock/O2MultiChorus.h"

namespace orvl::fx::test {
namespace {

double frac(double x) { return x - std::floor(x); }

// The chorus's sine of a phase in cycles: folded to a quarter wave, then
// the odd polynomial to x^7.
double polySine(double p) {
    p = frac(p);
    if (p > 0.75)
        p -= 1;
    else if (p > 0.25)
        p = 0.5 - p;
    double const x = 2 * std::numbers::pi * p, x2 = x * x;
    return x * (1 - x2 / 6 * (1 - x2 / 20 * (1 - x2 / 42)));
}

double lfoRateLaw(double x) {
    double const a = x - 0.5;
    return x < 0.5 ? 1.0 + 1.98 * a : 1.0 + a * (1.98 + 64.08 * a * a);
}

struct Modulation {
    double rate = 44100;
    double base = 0, depth = 0;  // samples
    double slowInc = 0, fastInc = 0, blend = 0;
    bool triangle = false;
    std::vector<double> offsets, multipliers;

    // The voice's target delay for the core's phases after an update.
    double target(int voice, double slow, double fast) const {
        double const s = frac(slow + offsets[voice]);
        double const slowValue = triangle ? 4.0 * std::fabs(frac(s + 0.75) - 0.5) - 1.0 : polySine(s);
        double mod = slowValue;
        if (blend > 0)
            mod = blend * polySine(fast + offsets[voice]) + (1 - blend) * slowValue;
        return base + depth * (0.5 + 0.5 * mod);
    }
};

// Runs one frame at a time and checks every voice at every control update:
// its phase moved on by eight increments, its delay at the target (first
// update) or an eighth of the way there, and in between a steady step.
void checkUpdates(Fx& fx, o2::ChorusCore const& core, Modulation const& m, int frames) {
    std::vector<float> l(1), r(1);
    std::vector<double> before(6, 0.0), phase(6, 0.0);
    double fastBefore = 0.0;
    int updates = 0;
    std::uint32_t seed = 3;
    for (int n = 0; n < frames; ++n) {
        seed = seed * 1664525u + 1013904223u;
        l[0] = r[0] = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
        fx.process(l, r);
        int const voices = core.voices;
        if (n % 8 == 0) {
            ASSERT_EQ(core.tick, 1) << n;
            for (int v = 0; v < voices; ++v) {
                double const moved = frac(core.slowPhase[v] - phase[v]);
                ASSERT_NEAR(std::min(moved, 1 - moved), frac(8 * m.slowInc * m.multipliers[v]), 2e-6) << n;
                phase[v] = core.slowPhase[v];
                double const t = m.target(v, core.slowPhase[v], core.fastPhase);
                double const want = updates == 0 ? t : before[v] + (t - before[v]) / 8;
                ASSERT_NEAR(core.delay[v], want, 2e-3) << "voice " << v << " at frame " << n;
            }
            if (updates > 0) {
                ASSERT_NEAR(frac(core.fastPhase - fastBefore), frac(8 * m.fastInc), 2e-6) << n;
            }
            fastBefore = core.fastPhase;
            ++updates;
        }
        if (n % 8 == 7)
            for (int v = 0; v < voices; ++v)
                before[v] = core.delay[v];
    }
    EXPECT_EQ(updates, (frames + 7) / 8);
}

TEST(O2Chorus, TheEnsemblesVoicesFollowTheirModulation) {
    Fx fx(*orvl_effect_stock_ensemble());
    float const rate = 0.9f, depth = 0.7f, delay = 0.3f, shimmer = 0.6f;
    fx.set(0, rate).set(1, depth).set(2, delay).set(3, shimmer);
    fx.dsp->prepare(44100);
    fx.apply();
    Modulation m;
    m.slowInc = lfoRateLaw(rate) / 44100;
    m.fastInc = std::min(6.5 * lfoRateLaw(rate), 20.0) / 44100;  // the 20 Hz cap bites here
    m.blend = shimmer / 2.0;
    m.depth = 24.0 * depth * depth * 44.1;
    m.base = (24.0 * delay * delay + 0.5) * 44.1;
    m.offsets = {0, 1.0 / 3, 2.0 / 3};
    m.multipliers = {1, 1, 1};
    checkUpdates(fx, fx.as<StockEnsemble>().core(), m, 20000);
}

TEST(O2Chorus, TheMultiChorusVoicesFollowTheirModulation) {
    for (float wave : {0.0f, 1.0f}) {
        SCOPED_TRACE(wave);
        Fx fx(*orvl_effect_stock_multi_chorus());
        float const rate = 0.8f, depth = 0.6f, delay = 0.2f;
        fx.set(0, rate).set(1, depth).set(2, delay).set(5, 1.0f).set(6, wave);
        fx.dsp->prepare(44100);
        fx.apply();
        Modulation m;
        m.slowInc = lfoRateLaw(rate) / 44100;
        m.triangle = wave < 0.5f;
        m.depth = 24.0 * depth * depth * 44.1;
        m.base = (24.0 * delay * delay + 0.3) * 44.1;
        for (int i = 0; i < 6; ++i) {
            m.offsets.push_back(i / 6.0);
            m.multipliers.push_back(1 + 0.04 * (i - 2.5) / 6);
        }
        checkUpdates(fx, fx.as<StockMultiChorus>().core(), m, 20000);
    }
}

TEST(O2Chorus, VoiceTables) {
    struct Case {
        float voices;  // VOICES
        float width;
        std::vector<double> multipliers, offsets, pans;
    } const cases[] = {
        {0.0f, 1.0f, {0.98667, 1, 1.01333}, {0, 1 / 3.0, 2 / 3.0}, {-1, 0, 1}},
        {0.5f, 1.0f, {0.985, 0.995, 1.005, 1.015}, {0, 0.25, 0.5, 0.75}, {-1, -1 / 3.0, 1 / 3.0, 1}},
        {1.0f, 0.5f, {0.98333, 0.99, 0.99667, 1.00333, 1.01, 1.01667}, {0, 1 / 6.0, 2 / 6.0, 0.5, 4 / 6.0, 5 / 6.0},
         {-1, -0.6, -0.2, 0.2, 0.6, 1}},
        {1.0f, 0.0f, {0.98333, 0.99, 0.99667, 1.00333, 1.01, 1.01667}, {0, 1 / 6.0, 2 / 6.0, 0.5, 4 / 6.0, 5 / 6.0},
         {-1, -0.6, -0.2, 0.2, 0.6, 1}},
    };
    for (Case const& c : cases) {
        Fx fx(*orvl_effect_stock_multi_chorus());
        fx.set(5, c.voices).set(3, c.width);
        o2::ChorusCore const& core = fx.as<StockMultiChorus>().core();
        int const n = static_cast<int>(c.offsets.size());
        ASSERT_EQ(core.voices, n);
        double sumL = 0, sumR = 0;
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(core.rateMul[i], c.multipliers[i], 5e-6) << n << " voices, voice " << i;
            EXPECT_NEAR(core.offset[i], c.offsets[i], 1e-7);
            EXPECT_NEAR(core.gainL[i], 0.5 * (1 - c.width * c.pans[i]) * 2 / n, 1e-6);
            EXPECT_NEAR(core.gainR[i], 0.5 * (1 + c.width * c.pans[i]) * 2 / n, 1e-6);
            sumL += core.gainL[i];
            sumR += core.gainR[i];
        }
        EXPECT_NEAR(sumL, 1.0, 1e-6) << "the voices share the gain";
        EXPECT_NEAR(sumR, 1.0, 1e-6);
    }
    // The Ensemble: three voices, left, centre and right, a third each at WIDTH 0.
    Fx ens(*orvl_effect_stock_ensemble());
    o2::ChorusCore const& core = ens.as<StockEnsemble>().core();
    double const left[3] = {2 / 3.0, 1 / 3.0, 0}, right[3] = {0, 1 / 3.0, 2 / 3.0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(core.gainL[i], left[i], 1e-6);
        EXPECT_NEAR(core.gainR[i], right[i], 1e-6);
        EXPECT_EQ(core.rateMul[i], 1.0f);
    }
    ens.set(4, 0.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(core.gainL[i], 1 / 3.0, 1e-6);
}

TEST(O2Chorus, TheLowCutMeasured) {
    // DEPTH 0 and WIDTH 0: every voice reads one fixed delay, so the wet
    // signal is the delayed low cut of the mono input.
    double const fc = 20.0 * std::sqrt(50.0);  // LOW CUT 0.5: 141.4 Hz
    EXPECT_NEAR(StockMultiChorus::cutoffOf(0.5f), fc, 1e-3);
    Values const values{{1, 0.0f}, {2, 0.0f}, {3, 0.0f}, {4, 0.5f}, {7, 1.0f}};
    auto const level = [&](double hz) {
        std::vector<float> const in = sine(hz, 44100, 44100, 0.5);
        Rendered const out = runPlugin(*orvl_effect_stock_multi_chorus(), values, in, in);
        EXPECT_EQ(out.l, out.r);
        return toDb(goertzel(out.l, hz, 44100, 22050) / goertzel(in, hz, 44100, 22050));
    };
    double const pass = level(4000.0);
    EXPECT_NEAR(pass, 0.0, 0.05);
    double const below = level(fc * 0.98) - pass, at = level(fc) - pass, above = level(fc * 1.02) - pass;
    EXPECT_NEAR(at, -3.01, 0.05);
    EXPECT_LT(below, -3.01) << "the -3 dB point lies within 2 % of 141 Hz";
    EXPECT_GT(above, -3.01);
    EXPECT_LT(level(30.0) - pass, -25.0);
}

TEST(O2Chorus, TheSameCutoffDesignsOnce) {
    Fx fx(*orvl_effect_stock_multi_chorus());
    StockMultiChorus const& mc = fx.as<StockMultiChorus>();
    EXPECT_EQ(mc.lowCutDesigns(), 1);
    fx.apply();
    fx.set(0, 0.8f);  // another control: no new design
    EXPECT_EQ(mc.lowCutDesigns(), 1);
    fx.set(4, 0.3f);
    EXPECT_EQ(mc.lowCutDesigns(), 2);
    fx.set(4, 0.3f);
    EXPECT_EQ(mc.lowCutDesigns(), 2);
    fx.dsp->prepare(48000);  // a new rate designs again
    fx.apply();
    EXPECT_EQ(mc.lowCutDesigns(), 3);
    fx.apply();
    EXPECT_EQ(mc.lowCutDesigns(), 3);
}

TEST(O2Chorus, MixAndWidth) {
    std::vector<float> const l = noise(6000, 1), r = noise(6000, 2);
    struct Case {
        EffectDef const* def;
        std::uint32_t mix, width;
    } const cases[] = {{orvl_effect_stock_ensemble(), 5, 4}, {orvl_effect_stock_multi_chorus(), 7, 3}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.def->id);
        Rendered const dry = runPlugin(*c.def, {{c.mix, 0.0f}}, l, r);
        EXPECT_EQ(dry.l, l) << "MIX 0 passes the input unchanged";
        EXPECT_EQ(dry.r, r);
        Rendered const wet = runPlugin(*c.def, {{c.mix, 1.0f}, {c.width, 0.0f}}, l, r);
        for (std::size_t n = 0; n < l.size(); ++n)
            ASSERT_NEAR(wet.l[n], wet.r[n], 1e-6) << "WIDTH 0 at full mix: both sides the same, at " << n;
        EXPECT_GT(rms(wet.l), 0.1);
    }
}

TEST(O2Chorus, TheShortestDelays) {
    // DEPTH 0, DELAY 0: 0.5 ms in the Ensemble, 0.3 ms in the Multi-Chorus.
    // The line is written before it is read, so a tap of k samples hears
    // the input k - 1 samples back: 21.05 and 12.23 samples.
    Rendered const e = impulseResponse(*orvl_effect_stock_ensemble(), {{1, 0.0f}, {2, 0.0f}, {5, 1.0f}}, 64);
    double sum = 0, moment = 0;
    for (std::size_t n = 0; n < e.l.size(); ++n) {
        sum += e.l[n];
        moment += static_cast<double>(n) * e.l[n];
    }
    EXPECT_NEAR(sum, 1.0, 1e-5);
    EXPECT_NEAR(moment / sum, 21.05, 1e-3) << "the cubic is exact on a ramp: its centre is the delay";
    Rendered const m = impulseResponse(*orvl_effect_stock_multi_chorus(), {{1, 0.0f}, {2, 0.0f}, {7, 1.0f}}, 64);
    EXPECT_EQ(std::max_element(m.l.begin(), m.l.end()) - m.l.begin(), 12);
    EXPECT_GT(m.l[13], m.l[11]) << "a quarter past 12";
}

}  // namespace
}  // namespace orvl::fx::test
