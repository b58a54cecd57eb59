// The O2 Diode Clip: the page's band plot at its narrowest, the dry
// signal's wait for the oversampler, the WIDE and SOLO truth table, silence
// and a constant, the envelope's speed in the tail, and a loud input
// clipped into a bounded sum.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/stock/DiodeClip.h"

namespace orvl::fx::test {
namespace {

using C = StockDiodeClip;

TEST(StockDiodeClip, TheBandPeaksNearSixDecibelsWhenBothCornersMeet) {
    // Both corners at 1 kHz, each -3 dB there, and LEVEL's +12 dB.
    std::vector<float> v = defaultValues(*orvl_effect_stock_diode_clip());
    v[C::kOutputHp] = 0.0f;
    v[C::kOutputLp] = 0.0f;
    v[C::kLevel] = 1.0f;
    C::Response const r = C::responseOf(v.data());
    EXPECT_NEAR(r.db(1000.0f), 6.0f, 0.05f);
    float most = -100.0f, at = 0.0f;
    for (float hz = 100.0f; hz < 10000.0f; hz *= 1.01f)
        if (r.db(hz) > most)
            most = r.db(hz), at = hz;
    EXPECT_NEAR(most, 6.0f, 0.05f);
    EXPECT_NEAR(at, 1000.0f, 30.0f);
    EXPECT_LT(r.db(100.0f), -24.0f);
    EXPECT_LT(r.db(10000.0f), -24.0f);
}

TEST(StockDiodeClip, TheDrySignalWaitsForTheOversampler) {
    struct Case {
        float oversampling;
        std::size_t latency;
    } const cases[] = {{1.0f, 15}, {0.0f, 0}};
    for (Case const& c : cases) {
        // LEVEL 0 adds nothing: what remains is the dry path.
        Rendered const y = impulseResponse(*orvl_effect_stock_diode_clip(),
                                           {{C::kOversampling, c.oversampling}, {C::kLevel, 0.0f}}, 64);
        for (std::size_t n = 0; n < 64; ++n) {
            ASSERT_EQ(y.l[n], n == c.latency ? 1.0f : 0.0f) << c.oversampling << " " << n;
            ASSERT_EQ(y.r[n], y.l[n]) << n;
        }
    }
}

TEST(StockDiodeClip, WideAndSolo) {
    std::vector<float> const in = noise(4000, 21, 0.5f);
    auto const run = [&](float wide, float solo, float level) {
        return runPlugin(*orvl_effect_stock_diode_clip(),
                         {{C::kWide, wide}, {C::kSolo, solo}, {C::kLevel, level}}, in, in);
    };
    std::vector<float> const dry = run(0, 0, 0).l, added = run(0, 1, 0.5f).l;
    EXPECT_GT(peakOf(added), 0.01f);
    struct Case {
        float wide, solo;
        float dryL, dryR, addL, addR;  // what each side carries of each
    } const cases[] = {
        {0, 0, 1, 1, 1, 1},
        {1, 0, 1, 1, 1, -1},
        {0, 1, 0, 0, 1, 1},
        {1, 1, 0, 0, 1, -1},
    };
    for (Case const& c : cases) {
        Rendered const y = run(c.wide, c.solo, 0.5f);
        for (std::size_t n = 0; n < in.size(); ++n) {
            ASSERT_EQ(y.l[n], c.addL * added[n] + c.dryL * dry[n]) << c.wide << c.solo << " " << n;
            ASSERT_EQ(y.r[n], c.addR * added[n] + c.dryR * dry[n]) << c.wide << c.solo << " " << n;
        }
    }
}

TEST(StockDiodeClip, SilenceStaysSilentAndAConstantLeavesOnlyTheDry) {
    std::vector<float> const silence(2048, 0.0f), one(20000, 1.0f);
    for (float over : {0.0f, 1.0f})
        for (float speed : {0.0f, 1.0f}) {
            Values const v{{C::kOversampling, over}, {C::kEnvSpeed, speed}, {C::kLevel, 1.0f}, {C::kWide, 1.0f}};
            Rendered const quiet = runPlugin(*orvl_effect_stock_diode_clip(), v, silence, silence);
            ASSERT_EQ(peakOf(quiet.l), 0.0f) << over << " " << speed;
            ASSERT_EQ(peakOf(quiet.r), 0.0f) << over << " " << speed;
            // The input high-pass takes the constant away: the added part dies
            // out and the dry 1 remains.
            Rendered const held = runPlugin(*orvl_effect_stock_diode_clip(), v, one, one);
            EXPECT_NEAR(held.l.back(), 1.0f, 1e-4f) << over << " " << speed;
            EXPECT_NEAR(held.r.back(), 1.0f, 1e-4f) << over << " " << speed;
        }
}

TEST(StockDiodeClip, TheEnvelopesSpeedSetsTheTail) {
    struct Case {
        float speed;
        double tail;
    } const cases[] = {{0.0f, 3.1}, {0.5f, 0.4}, {1.0f, 0.13}};
    for (Case const& c : cases) {
        Fx fx(*orvl_effect_stock_diode_clip());
        fx.set(C::kEnvSpeed, c.speed);
        EXPECT_NEAR(fx.dsp->tail(), c.tail, 1e-4) << c.speed;
    }
}

TEST(StockDiodeClip, TheClipperIsAsymmetricAndTheSumStaysBounded) {
    EXPECT_EQ(C::clip(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(C::clip(1.0f), 0.5f);
    EXPECT_FLOAT_EQ(C::clip(-1.0f), -0.625f);
    EXPECT_LT(C::clip(1e6f), 1.0f);
    EXPECT_GT(C::clip(-1e6f), -1.0f / 0.6f);
    // The envelope divides the level out: a quiet and a loud sine give the
    // same added signal, in proportion.
    std::vector<float> const quiet = sine(300, 44100, 8820, 0.05), loud = sine(300, 44100, 8820, 0.5);
    Values const solo{{C::kSolo, 1.0f}, {C::kEnvSpeed, 0.8f}};
    Rendered const a = runPlugin(*orvl_effect_stock_diode_clip(), solo, quiet, quiet);
    Rendered const b = runPlugin(*orvl_effect_stock_diode_clip(), solo, loud, loud);
    EXPECT_NEAR(peakOf(b.l, 4410) / peakOf(a.l, 4410), 10.0f, 0.2f);
}

}  // namespace
}  // namespace orvl::fx::test
