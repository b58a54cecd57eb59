// The O2 Talk Box: its filters at a fixed vowel measured against the curve
// its page plots, the envelope's attack and release, the LFO relocked to
// the song position every 16 frames, its random values from the generator,
// and its tail.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/stock/O2TalkBox.h"

namespace orvl::fx::test {
namespace {

using T = StockTalkBox;

std::vector<float> defaults() {
    std::vector<float> v;
    for (ParamDef const& p : orvl_effect_stock_talk_box()->params)
        v.push_back(p.def);
    return v;
}

TEST(O2TalkBox, AFixedVowelIsItsFormantCurve) {
    struct Case {
        float vowel, formant, mix;
    } const cases[] = {{0.3f, 0.5f, 1.0f}, {0.55f, 0.7f, 1.0f}, {0.93f, 0.2f, 0.6f}, {1.0f, 0.5f, 1.0f}};
    for (Case const& c : cases) {
        std::vector<float> v = defaults();  // LFO and envelope depths centred
        v[T::kVowel] = c.vowel;
        v[T::kFormant] = c.formant;
        v[T::kMix] = c.mix;
        for (double hz : {150.0, 320.0, 730.0, 1090.0, 1700.0, 2440.0, 4000.0, 7000.0}) {
            std::vector<float> const in = sine(hz, 44100, 22050, 0.1);
            Rendered const out =
                runPlugin(*orvl_effect_stock_talk_box(), {{T::kVowel, c.vowel}, {T::kFormant, c.formant}, {T::kMix, c.mix}}, in, in);
            double const measured = toDb(goertzel(out.l, hz, 44100, 11025) / goertzel(in, hz, 44100, 11025));
            EXPECT_NEAR(measured, T::responseDb(v.data(), static_cast<float>(hz)), 0.1)
                << "vowel " << c.vowel << ", formant " << c.formant << ", " << hz << " Hz";
        }
    }
    // VOWEL 1 sits at 12.9 on the ring of twelve: 0.9, nine tenths past OO.
    std::vector<float> top = defaults(), wrapped = defaults();
    top[T::kVowel] = 1.0f;
    wrapped[T::kVowel] = 0.9f / 12.9f;
    for (float hz : {300.0f, 900.0f, 2300.0f})
        EXPECT_NEAR(T::responseDb(top.data(), hz), T::responseDb(wrapped.data(), hz), 1e-3) << hz;
    // The first formant of AH with MIX 100 %: about +12 dB.
    std::vector<float> ah = defaults();
    ah[T::kVowel] = 3.0f / 12.9f;
    EXPECT_NEAR(T::responseDb(ah.data(), 730.0f), 12.0f, 1.0f);
}

TEST(O2TalkBox, TheEnvelopesAttackAndRelease) {
    // ENV ATTACK 0.33 (0.457 s), ENV RELEASE 0.5 (1.000 s), threshold -30 dB.
    Fx fx(*orvl_effect_stock_talk_box());
    fx.set(T::kEnvRelease, 0.5f).set(T::kEnvDepth, 1.0f);
    T const& tb = fx.as<T>();
    float const threshold = std::pow(10.0f, -1.5f);
    std::vector<float> l(1), r(1);
    long above = -1, full = -1, below = -1, empty = -1;
    for (long n = 0; n < 3 * 44100; ++n) {
        l[0] = r[0] = n < 44100 ? 0.5f : 0.0f;
        fx.process(l, r);
        if (above < 0 && tb.envLevel() > threshold)
            above = n;
        if (full < 0 && tb.envRamp() == 1.0f)
            full = n;
        if (n >= 44100 && below < 0 && tb.envLevel() <= threshold)
            below = n;
        if (below >= 0 && empty < 0 && tb.envRamp() == 0.0f)
            empty = n;
    }
    ASSERT_GE(above, 0);
    EXPECT_LE(above, 3) << "the follower's 1 ms attack";
    // A ramp of single-precision steps: within 0.2 % of the time.
    double const attack = 0.1 * std::pow(100.0, 0.33) * 44100;
    EXPECT_NEAR(static_cast<double>(full - above), attack, 0.002 * attack) << "attack";
    EXPECT_NEAR(static_cast<double>(below - 44100), 0.05 * 44100 * std::log(0.5 / threshold), 30) << "the 50 ms fall";
    EXPECT_NEAR(static_cast<double>(empty - below), 44100, 0.002 * 44100) << "release";
}

// frac(x)
double frac(double x) { return x - std::floor(x); }

TEST(O2TalkBox, TheSyncedLfoRelocksEverySixteenFrames) {
    for (int block : {1, 16, 37}) {
        SCOPED_TRACE(block);
        Fx fx(*orvl_effect_stock_talk_box());
        fx.ctx.playing = true;
        fx.ctx.bpm = 120;
        fx.set(T::kLfoSync, 1.0f).set(T::kLfoRate, 0.6f);  // division 9, "4": one beat a cycle
        T const& tb = fx.as<T>();
        double const perFrame = 120.0 / 60.0 / 44100.0, start = 3.3;
        std::vector<float> l(static_cast<std::size_t>(block)), r(l.size());
        for (long at = 0; at < 4000; at += block) {
            fx.ctx.beat = start + static_cast<double>(at) * perFrame;
            fx.process(l, r);
            long const update = 16 * ((at + block - 1) / 16);  // the last update frame so far
            ASSERT_NEAR(tb.lfoPhase(), frac(start + static_cast<double>(update + 16) * perFrame), 1e-9) << at;
        }
        // Stopped, it runs on freely from there at the tempo's rate.
        double const locked = tb.lfoPhase();
        fx.ctx.playing = false;
        std::vector<float> one(16), two(16);
        fx.process(one, two);
        EXPECT_NEAR(tb.lfoPhase(), frac(locked + 16.0 * static_cast<double>(static_cast<float>(2.0 / 44100.0))), 1e-6);
    }
}

struct Lcg {
    std::uint32_t state = 0x1234567u;
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) * (1.0f / 8388608.0f) - 1.0f;
    }
};

TEST(O2TalkBox, RandomValuesFollowTheGenerator) {
    Fx fx(*orvl_effect_stock_talk_box());
    fx.set(T::kLfoRate, 1.0f).set(T::kLfoWave, 1.0f);  // 10 Hz, Random
    T const& tb = fx.as<T>();
    Lcg lcg;
    float hold = 0, start = 0, end = 0;
    std::vector<float> l(1), r(1);
    double last = tb.lfoPhase();
    int cycles = 0;
    for (int n = 0; n < 2 * 44100 && cycles < 12; ++n) {
        fx.process(l, r);
        if (tb.lfoPhase() < last) {  // a new cycle
            hold = lcg.next();
            start = end;
            end = lcg.next();
            ++cycles;
            ASSERT_EQ(tb.holdValue(), hold) << cycles;
            ASSERT_EQ(tb.rampStart(), start) << cycles;
            ASSERT_EQ(tb.rampEnd(), end) << cycles;
        }
        last = tb.lfoPhase();
    }
    EXPECT_EQ(cycles, 12);
    // Locking to the song draws nothing at its first cycle; each cycle after does.
    fx.ctx.playing = true;
    fx.set(T::kLfoSync, 1.0f).set(T::kLfoRate, 1.0f);  // "16": a quarter beat
    fx.ctx.beat = 10.1;
    std::vector<float> a(16), b(16);
    fx.process(a, b);
    EXPECT_EQ(tb.holdValue(), hold) << "the lock itself draws nothing";
    fx.ctx.beat = 10.3;
    fx.process(a, b);
    EXPECT_EQ(tb.holdValue(), lcg.next()) << "a new cycle of the song draws";
}

TEST(O2TalkBox, Tails) {
    Fx fx(*orvl_effect_stock_talk_box());
    EXPECT_EQ(fx.dsp->tail(), 0.25) << "ENV DEPTH centred";
    fx.set(T::kEnvDepth, 1.0f);
    EXPECT_NEAR(fx.dsp->tail(), 0.25 + 0.1 * std::pow(100.0, 0.33) + 0.35, 1e-5);
    fx.set(T::kEnvRelease, 1.0f);
    EXPECT_NEAR(fx.dsp->tail(), 10.6, 1e-4);
}

}  // namespace
}  // namespace orvl::fx::test
