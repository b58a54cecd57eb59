// The Classic reverb engine: its reflection pattern pinned, the decay
// times of the rooms, the gates' burst response, the 5 ms smoothing, the
// tail, the dry and wet ends.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/stock/ClassicReverb.h"

namespace orvl::fx::test {
namespace {

using acvverb::AcvReverb;

std::vector<EffectDef const*> rooms() {
    return {orvl_effect_stock_reverb_large(),   orvl_effect_stock_reverb_large2(),  orvl_effect_stock_reverb_medium(),
            orvl_effect_stock_reverb_small(),   orvl_effect_stock_reverb_in_gate(), orvl_effect_stock_reverb_out_gate(),
            orvl_effect_stock_reverb_spacy()};
}

TEST(ClassicReverb, TheReflectionPatternIsPinned) {
    // Large (seed 11, 70 ms) at 44.1 kHz: the first four taps of each side.
    struct Tap {
        float delay, gain;
    } const left[4] = {{169.069305f, -0.432748f}, {376.279449f, -0.411604f}, {688.443787f, -0.379751f},
                       {934.502808f, -0.354643f}},
            right[4] = {{181.499481f, -0.431480f}, {427.261658f, 0.406402f}, {725.324707f, -0.375987f},
                        {958.381104f, -0.352206f}};
    Fx fx(*orvl_effect_stock_reverb_large());
    auto const& r = fx.as<AcvReverb>();
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(r.tapDelay(0, k), left[k].delay, 1e-3f) << k;
        EXPECT_NEAR(r.tapGain(0, k), left[k].gain, 1e-6f) << k;
        EXPECT_NEAR(r.tapDelay(1, k), right[k].delay, 1e-3f) << k;
        EXPECT_NEAR(r.tapGain(1, k), right[k].gain, 1e-6f) << k;
    }
    // One tap in each twelfth of the span, falling in level.
    for (int k = 0; k < 12; ++k) {
        float const span = 70.0f / 1000.0f * 44100.0f;
        EXPECT_GE(r.tapDelay(0, k), span * static_cast<float>(k) / 12.0f);
        EXPECT_LT(r.tapDelay(0, k), span * static_cast<float>(k + 1) / 12.0f);
    }
}

TEST(ClassicReverb, DecayTimesOfTheRooms) {
    struct Case {
        EffectDef const* def;
        float minDecay, maxDecay;
    } const cases[] = {
        {orvl_effect_stock_reverb_large(), 0.3f, 8.0f},   {orvl_effect_stock_reverb_large2(), 0.4f, 10.0f},
        {orvl_effect_stock_reverb_medium(), 0.2f, 4.0f},  {orvl_effect_stock_reverb_small(), 0.1f, 2.0f},
        {orvl_effect_stock_reverb_spacy(), 0.5f, 15.0f},
    };
    for (Case const& c : cases) {
        Fx fx(*c.def);
        auto const& r = fx.as<AcvReverb>();
        EXPECT_FLOAT_EQ(r.decayAt(0), c.minDecay) << c.def->id;
        EXPECT_FLOAT_EQ(r.decayAt(100), c.maxDecay) << c.def->id;
        EXPECT_NEAR(r.decayAt(50), std::sqrt(c.minDecay * c.maxDecay), 1e-4f) << c.def->id;
    }
}

// The reverb run frame by frame with its gate watched.
struct GateRun {
    std::vector<float> gain, level;
};

GateRun runGate(EffectDef const& def, std::vector<float> const& in, float gate, float decay) {
    Fx fx(def);
    fx.values[AcvReverb::kPreDelay] = 0.0f;  // 1 ms
    fx.values[AcvReverb::kDecay] = decay;
    fx.values[AcvReverb::kGate] = gate;
    fx.values[AcvReverb::kDryWet] = 1.0f;
    fx.dsp->prepare(44100);
    fx.apply();
    auto const& r = fx.as<AcvReverb>();
    GateRun out;
    std::vector<float> l(1), rr(1);
    for (float x : in) {
        l[0] = rr[0] = x;
        fx.process(l, rr);
        out.gain.push_back(r.gateGain());
        out.level.push_back(r.gateLevel());
    }
    return out;
}

TEST(ClassicReverb, TheGatesOpenHoldAndClose) {
    // One second of silence closes the gate; then 50 ms of a loud 1 kHz
    // burst and silence again. The gate opens with a 0.5 ms time constant
    // once its level follower passes the threshold, stays open for the
    // hold after the follower last stood above 0.7 of it, then closes with
    // the variant's time constant.
    struct Case {
        EffectDef const* def;
        double hold, close;  // seconds
    } const cases[] = {{orvl_effect_stock_reverb_in_gate(), 0.12, 0.03}, {orvl_effect_stock_reverb_out_gate(), 0.02, 0.015}};
    std::size_t const quiet = 44100, burst = 2205;
    std::vector<float> in(quiet + burst + 44100, 0.0f);
    std::vector<float> const tone = sine(1000, 44100, burst, 0.8);
    std::copy(tone.begin(), tone.end(), in.begin() + quiet);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.def->id);
        GateRun const run = runGate(*c.def, in, 1.0f, 0.0f);
        float const threshold = std::pow(10.0f, -18.0f / 20.0f);
        EXPECT_EQ(run.gain[quiet - 1], 0.0f) << "closed after the silence";

        std::size_t open = quiet;
        while (open < in.size() && !(run.level[open] > threshold))
            ++open;
        ASSERT_LT(open, quiet + burst);
        // From 0: 1 - e^-1 after 0.5 ms (22 frames).
        EXPECT_NEAR(run.gain[open + 21], 1.0 - std::exp(-22.0 / 22.05), 0.01);

        std::size_t closing = open + 1;
        while (closing < in.size() && !(run.gain[closing] < run.gain[closing - 1]))
            ++closing;
        ASSERT_LT(closing, in.size());
        std::size_t last = closing - 1;
        while (!(run.level[last] > 0.7f * threshold))
            --last;
        auto const hold = static_cast<std::size_t>(std::lround(c.hold * 44100));
        EXPECT_EQ(closing - last, hold) << "the hold";
        EXPECT_GT(run.gain[closing - 1], 0.999f);
        auto const tau = static_cast<std::size_t>(std::lround(c.close * 44100));
        EXPECT_NEAR(run.gain[closing + tau - 1] / run.gain[closing - 1], std::exp(-1.0), 0.01) << "the close";
    }
}

TEST(ClassicReverb, GateThresholds) {
    struct Case {
        float value;
        float threshold;
    } const cases[] = {{0.0f, 0.0f}, {0.01f, std::pow(10.0f, (0.48f - 66.0f) / 20.0f)}, {1.0f, std::pow(10.0f, -0.9f)}};
    for (EffectDef const* def : {orvl_effect_stock_reverb_in_gate(), orvl_effect_stock_reverb_out_gate()}) {
        for (Case const& c : cases) {
            Fx fx(*def);
            fx.set(AcvReverb::kGate, c.value);
            EXPECT_FLOAT_EQ(fx.as<AcvReverb>().gateThreshold(), c.threshold) << def->id << " " << c.value;
        }
        // Off at 0: the gain stays 1 through the silence.
        std::vector<float> const silence(20000, 0.0f);
        GateRun const run = runGate(*def, silence, 0.0f, 0.5f);
        EXPECT_EQ(run.gain.back(), 1.0f) << def->id;
    }
}

TEST(ClassicReverb, TheSmoothing) {
    // The first set after prepare takes DRY/WET at once; a later one glides
    // with a 5 ms time constant.
    Fx fx(*orvl_effect_stock_reverb_medium());
    auto const& r = fx.as<AcvReverb>();
    EXPECT_FLOAT_EQ(r.mix(), 0.5f);
    fx.set(AcvReverb::kDryWet, 1.0f);
    std::vector<float> l(220, 0.0f), rr(220, 0.0f);
    fx.process(l, rr);
    EXPECT_NEAR(r.mix(), 0.5 + 0.5 * (1.0 - std::exp(-220.0 / 220.5)), 1e-3);
    fx.dsp->prepare(44100);
    fx.set(AcvReverb::kDryWet, 0.2f);
    EXPECT_FLOAT_EQ(r.mix(), 0.2f) << "again at once after a prepare";
}

TEST(ClassicReverb, Tails) {
    // Large at PRE-DELAY 50: 0.05 + 0.07 + 0.35 s; Out Gate with its gate
    // on adds the decay time.
    Fx large(*orvl_effect_stock_reverb_large());
    EXPECT_NEAR(large.dsp->tail(), 0.47, 1e-6);
    Fx out(*orvl_effect_stock_reverb_out_gate());
    EXPECT_NEAR(out.dsp->tail(), 0.47, 1e-6) << "gate off";
    out.set(AcvReverb::kGate, 0.5f);
    EXPECT_NEAR(out.dsp->tail(), 0.47 + out.as<AcvReverb>().decayAt(75), 1e-5);
    Fx in(*orvl_effect_stock_reverb_in_gate());
    in.set(AcvReverb::kGate, 0.5f);
    EXPECT_NEAR(in.dsp->tail(), 0.47, 1e-6);
}

TEST(ClassicReverb, DryAndWetEnds) {
    std::vector<float> const l = noise(6000, 21), r = noise(6000, 22);
    for (EffectDef const* def : rooms()) {
        SCOPED_TRACE(def->id);
        Rendered const dry = runPlugin(*def, {{0, 0.0f}}, l, r);
        EXPECT_EQ(dry.l, l);
        EXPECT_EQ(dry.r, r);
        // All wet: no dry sound before the first reflection.
        Rendered const wet = runPlugin(*def, {{0, 1.0f}, {1, 0.5f}}, l, r);
        std::size_t const early = static_cast<std::size_t>(0.05 * 44100);
        EXPECT_LT(peakOf(wet.l, 0, early), 1e-12f);
        EXPECT_GT(peakOf(wet.l, early), 0.01f);
        // Nothing in, nothing out.
        std::vector<float> const zero(6000, 0.0f);
        Rendered const still = runPlugin(*def, {}, zero, zero);
        EXPECT_LT(peakOf(still.l), 1e-15f);
    }
}

}  // namespace
}  // namespace orvl::fx::test
