// The O2 Noise Gate: its states with hysteresis and hold, DEPTH 0, the
// shortest attack, the first sample after prepare, DENOISE's fade towards
// the 1.5 kHz low-pass and back, the tail and an empty block.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "OwnEffectKit.h"
#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/stock/NoiseGate.h"

namespace orvl::fx::test {
namespace {

using namespace o2;

// Opens at -20 dB, closes under -26 dB, holds 10 ms.
Fx gateFx() {
    Fx fx(orvl_effect_stock_noise_gate());
    fx.set(kGateThreshold, 100.0f / 120.0f).set(kGateHold, 0.01f);
    return fx;
}

TEST(StockNoiseGate, StatesWithHysteresisAndHold) {
    float const open = 0.1f, close = std::pow(10.0f, -26.0f / 20.0f);
    float const above = 0.2f, between = 0.07f, below = 0.01f;
    ASSERT_TRUE(between >= close && between < open);
    struct Case {
        bool open;
        int holdLeft;
        float level;
        bool openAfter;
        int holdAfter;
        bool rises;
    } const cases[] = {
        {true, 0, above, true, 441, true},     // open, loud: the hold is loaded
        {true, 0, between, true, 441, true},   // open stays open down to the close level
        {true, 5, below, true, 4, true},       // the hold runs down, still open
        {true, 1, below, true, 0, true},
        {true, 0, below, false, 0, false},     // the hold has run out: it closes at once
        {false, 0, above, true, 441, true},    // closed opens from the open level up
        {false, 0, between, false, 0, false},  // and stays closed between the two
        {false, 0, below, false, 0, false},
    };
    for (Case const& c : cases) {
        Fx fx = gateFx();
        Gate& g = fx.as<StockNoiseGate>().gate;
        ASSERT_NEAR(g.openLevel, open, 1e-6f);
        ASSERT_NEAR(g.closeLevel, close, 1e-6f);
        ASSERT_EQ(g.holdSamples, 441);
        g.open = c.open;
        g.holdLeft = c.holdLeft;
        g.env = 0.0f;
        g.gain = 0.5f;
        float l = c.level, r = -c.level;
        g.tick(l, r);
        std::string const where = std::string(c.open ? "open" : "closed") + " at " + std::to_string(c.level) +
                                  ", hold " + std::to_string(c.holdLeft);
        EXPECT_EQ(g.open, c.openAfter) << where;
        EXPECT_EQ(g.holdLeft, c.holdAfter) << where;
        EXPECT_FLOAT_EQ(g.gain, c.rises ? 0.5f + g.attackStep : std::fmax(0.5f * g.releaseMul, g.floorGain)) << where;
        EXPECT_FLOAT_EQ(l, g.gain * c.level) << where;
    }
}

TEST(StockNoiseGate, DepthZeroNeverAttenuates) {
    Fx fx = gateFx();
    fx.set(kGateDepth, 0.0f);
    EXPECT_EQ(fx.as<StockNoiseGate>().gate.floorGain, 1.0f);
    EXPECT_EQ(fx.as<StockNoiseGate>().gate.releaseMul, 1.0f);
    std::vector<float> in(44100, 0.0f);
    std::vector<float> const hiss = noise(8000, 9, 0.001f);
    std::copy(hiss.begin(), hiss.end(), in.begin() + 30000);
    EXPECT_EQ(fx.run(in), in);
}

TEST(StockNoiseGate, FirstSoundAndTheShortestAttack) {
    // After prepare the gate is open at full gain: the first sound passes.
    Fx loud = gateFx();
    EXPECT_EQ(loud.run({0.5f, 0.25f}), (std::vector<float>{0.5f, 0.25f}));

    // Silence closes it on the first sample, and the release takes it down.
    Fx fx = gateFx();
    fx.set(kGateAttack, 0.0f);  // 0.01 ms: less than a sample
    std::vector<float> quiet(4410, 0.0f);
    fx.run(quiet);
    Gate const& g = fx.as<StockNoiseGate>().gate;
    EXPECT_FALSE(g.open);
    EXPECT_FLOAT_EQ(g.gain, g.floorGain) << "7.4 ms of release are long over";
    EXPECT_EQ(g.attackStep, 1.0f);
    std::vector<float> const out = fx.run({0.5f, 0.5f});
    EXPECT_EQ(out[0], 0.5f) << "full gain in one sample";
}

TEST(StockNoiseGate, DenoiseFadesTowardsTheLowPass) {
    // Well under DENOISE THR (-40 dB) with the gate wide open: the share of
    // the low-passed signal rises with 50 ms; above it, it falls with 2 ms.
    Fx fx(orvl_effect_stock_noise_gate());
    fx.set(kGateThreshold, 0.0f).set(kGateDenoise, 1.0f).set(kGateDenoiseThr, 80.0f / 120.0f);
    Gate const& g = fx.as<StockNoiseGate>().gate;
    auto const samplesUntil = [&](float amplitude, auto reached) {
        float sign = 1.0f;
        for (int i = 1; i < 44100; ++i) {
            float l = sign * amplitude, r = l;
            sign = -sign;
            ScopedFlushToZero ftz;
            fx.dsp->process(&l, &r, 1, fx.ctx);
            if (reached(g.denoiseMix))
                return i;
        }
        return -1;
    };
    int const in = samplesUntil(0.001f, [](float m) { return m >= 1.0f - std::exp(-1.0f); });
    EXPECT_NEAR(in, 0.05 * 44100, 2) << "about 50 ms";
    samplesUntil(0.001f, [](float m) { return m > 0.9999f; });
    int const out = samplesUntil(0.1f, [](float m) { return m <= std::exp(-1.0f); });
    EXPECT_NEAR(out, 0.002 * 44100, 2) << "about 2 ms";

    // Faded in, a quiet 10 kHz tone is the low-pass's; 300 Hz passes.
    struct Case {
        double hz, db;
    } const cases[] = {{10000.0, -15.0}, {300.0, -0.5}};
    for (Case const& c : cases) {
        Fx dull(orvl_effect_stock_noise_gate());
        dull.set(kGateThreshold, 0.0f).set(kGateDenoise, 1.0f).set(kGateDenoiseThr, 80.0f / 120.0f);
        std::vector<float> const y = dull.run(sine(c.hz, 44100.0, 44100, 0.001));
        double const db = toDb(goertzel(y, c.hz, 44100.0, 22050) / 0.001);
        if (c.db < -1.0) {
            EXPECT_LT(db, c.db) << c.hz;
        } else {
            EXPECT_GT(db, c.db) << c.hz;
        }
    }
}

TEST(StockNoiseGate, TailAndEmptyBlocks) {
    Fx fx(orvl_effect_stock_noise_gate());
    double const close = std::pow(10.0, -54.0 / 20.0);
    EXPECT_NEAR(fx.dsp->tail(), 0.04 * std::log(4.0 / close) + (250.0 + std::pow(3000.0, 0.25)) / 1000.0 + 0.4, 1e-4);
    EXPECT_NEAR(StockNoiseGate().tail(), 0.3, 1e-6) << "before the first set";

    StockNoiseGate& dsp = fx.as<StockNoiseGate>();
    std::vector<float> l = noise(256, 4), r = l;
    fx.process(l, r);
    float const in = dsp.meters.inLeft.read(), gr = dsp.meters.gr.read();
    dsp.process(nullptr, nullptr, 0, fx.ctx);
    EXPECT_EQ(dsp.meters.inLeft.read(), in);
    EXPECT_EQ(dsp.meters.gr.read(), gr);
}

}  // namespace
}  // namespace orvl::fx::test
