// The O2 Compressor: its static curve and the reduction a steady level
// settles on, the knee start below which nothing is reduced, the output
// safety curve, the dry/wet mix, the tail, the summary and the page's
// reduction readout.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "OwnEffectKit.h"
#include "fx/Entries.h"
#include "fx/stock/Blocks.h"
#include "fx/stock/Compressor.h"

namespace orvl::fx::test {
namespace {

using namespace o2;

std::vector<float> steady(float db, std::size_t n) { return std::vector<float>(n, std::pow(10.0f, db / 20.0f)); }

TEST(StockCompressor, TheStaticCurve) {
    struct Case {
        float over, slope, knee, reduction;
    } const cases[] = {
        {6.0f, 0.7425f, 12.0f, 4.455f},                // the knee's top edge: 2 over = K
        {0.0f, 0.7425f, 12.0f, 0.7425f * 36.0f / 24.0f},  // at the threshold, inside the knee
        {-6.0f, 0.7425f, 12.0f, 0.0f},                 // the knee's foot
        {-7.0f, 0.7425f, 12.0f, 0.0f},
        {10.0f, 0.99f, 0.0f, 9.9f},  // a hard knee
        {-0.5f, 0.99f, 0.0f, 0.0f},
        {20.0f, 0.0f, 12.0f, 0.0f},  // RATIO 0: 1:1
    };
    for (Case const& c : cases)
        EXPECT_NEAR(staticReduction(c.over, c.slope, c.knee), c.reduction, 1e-5f) << c.over << " over";
}

TEST(StockCompressor, ASteadyLevelSettlesOnItsStaticReduction) {
    EffectDef const& def = orvl_effect_stock_compressor();
    struct Case {
        float db, reduction;
    } const cases[] = {
        {-6.0f, 4.455f},  // a -6 dBFS peak at the defaults (T -12, 3.9:1, 12 dB knee)
        {0.0f, 8.91f},
        {-12.0f, 0.7425f * 36.0f / 24.0f},
        {-17.9f, 0.7425f * 0.01f / 24.0f},  // just above the knee start
        {-18.5f, 0.0f},
    };
    for (Case const& c : cases) {
        Fx fx(def);
        std::vector<float> l = steady(c.db, 44100), r = l;
        fx.process(l, r);
        auto const& comp = fx.as<StockCompressor>().comp;
        EXPECT_NEAR(comp.reduction, c.reduction, 2e-4f) << c.db << " dB";
        float const gain = std::exp2(-c.reduction / 6.0206f) * std::pow(10.0f, 15.0f / 20.0f);
        EXPECT_NEAR(l.back(), std::fmin(gain * std::pow(10.0f, c.db / 20.0f), 4.0f), 2e-3f) << c.db << " dB";
    }

    // A sine's reduction rides under its peak's.
    Fx fx(def);
    std::vector<float> l = sine(1000.0, 44100.0, 44100, std::pow(10.0, -6.0 / 20.0)), r = l;
    fx.process(l, r);
    StockCompressor& dsp = fx.as<StockCompressor>();
    EXPECT_LE(dsp.comp.reduction, 4.455f);
    EXPECT_GT(dsp.meters.gr.read(), 4.0f) << "the block's largest reduction";
    EXPECT_LE(dsp.meters.gr.read(), 4.4551f);
}

TEST(StockCompressor, BelowTheKneeStartTheReductionFallsToExactlyZero) {
    Fx fx(orvl_effect_stock_compressor());
    std::vector<float> l = steady(-6.0f, 22050), r = l;
    fx.process(l, r);
    StockCompressor& dsp = fx.as<StockCompressor>();
    ASSERT_GT(dsp.comp.reduction, 4.0f);
    // At -20 dB nothing is computed; the state falls with the 200 ms release
    // and lands on 0, not on a denormal tail.
    std::vector<float> quiet = steady(-20.0f, 4 * 44100), q = quiet;
    fx.process(quiet, q);
    EXPECT_EQ(dsp.comp.reduction, 0.0f);
    EXPECT_FLOAT_EQ(quiet.back(), std::pow(10.0f, -5.0f / 20.0f)) << "-20 dB plus the +15 dB make-up, unreduced";
}

TEST(StockCompressor, NothingLeavesAbove8) {
    struct Case {
        float output, ratio, level;
    } const cases[] = {{0.5f, 0.75f, 1.0f}, {1.0f, 0.0f, 1.0f}, {0.5f, 0.0f, 4.0f}, {1.0f, 0.0f, 20.0f}};
    for (Case const& c : cases) {
        Fx fx(orvl_effect_stock_compressor());
        fx.set(kCompOutput, c.output).set(kCompRatio, c.ratio);
        std::vector<float> l = sine(200.0, 44100.0, 8820, c.level), r = l;
        fx.process(l, r);
        if (c.level <= 1.0f) {
            EXPECT_LT(peakOf(l), 8.0f) << c.output << " " << c.ratio << " " << c.level;
        }
        EXPECT_LE(peakOf(l), 8.0f) << c.output << " " << c.ratio << " " << c.level;
        EXPECT_GT(peakOf(l), 4.0f) << "little reduction: the safety curve bends it";
    }
    EXPECT_FLOAT_EQ(stock::o2Safety(6.0f), 4.0f + 4.0f * std::tanh(0.5f));
    EXPECT_EQ(stock::o2Safety(-3.5f), -3.5f);
}

TEST(StockCompressor, TheMixBlendsDryAndCompressed) {
    // MIX 0 passes the input, times exactly 1, apart from the safety curve.
    Fx dry(orvl_effect_stock_compressor());
    dry.set(kCompMix, 0.0f).set(kCompOutput, 1.0f);
    std::vector<float> in = noise(4096, 7, 3.9f), l = in, r = in;
    dry.process(l, r);
    EXPECT_EQ(l, in);
    std::vector<float> loud{6.0f, -6.0f}, lr = loud;
    dry.process(loud, lr);
    EXPECT_FLOAT_EQ(loud[0], stock::o2Safety(6.0f));

    // At MIX 0.5 the gain never falls below 0.5.
    Fx half(orvl_effect_stock_compressor());
    half.set(kCompMix, 0.5f).set(kCompOutput, 0.0f).set(kCompRatio, 1.0f).set(kCompThreshold, 0.0f);
    std::vector<float> x(44100, 1.0f), xr = x;
    half.process(x, xr);
    EXPECT_GT(half.as<StockCompressor>().comp.reduction, 50.0f);
    EXPECT_GE(x.back(), 0.5f);
    EXPECT_LT(x.back(), 0.51f);
}

TEST(StockCompressor, TailSummaryAndReadout) {
    EffectDef const& def = orvl_effect_stock_compressor();
    Fx fx(def);
    EXPECT_NEAR(fx.dsp->tail(), 1.45, 1e-6) << "at the default release";
    std::vector<float> v = fx.values;
    EXPECT_EQ(def.summary(v.data()), "3.9:1 -12.0 dB");
    v[kCompRatio] = 1.0f;
    v[kCompThreshold] = 1.0f;
    EXPECT_EQ(def.summary(v.data()), "100:1 0.0 dB");

    struct Case {
        float reduction;
        char const* text;
    } const cases[] = {
        {0.0f, "GR 0.0 dB"},
        {0.049f, "GR 0.0 dB"},
        {0.05f, "GR \xE2\x88\x92" "0.1 dB"},
        {4.455f, "GR \xE2\x88\x92" "4.5 dB"},
        {-3.0f, "GR 0.0 dB"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(dyn::reductionText(c.reduction), c.text);
        StockCompressor& dsp = fx.as<StockCompressor>();
        dsp.meters.gr.shown = c.reduction;
        PageCanvas canvas(def);
        dsp.draw(canvas.view);
        std::vector<Draw> const shown = canvas.texts(c.text);
        ASSERT_EQ(shown.size(), 1u) << c.text;
        EXPECT_EQ(shown[0].x, 160.0f);
        EXPECT_EQ(shown[0].align, 2u);
        EXPECT_EQ(shown[0].argb, PageCanvas::color("text-dim"));
    }
}

}  // namespace
}  // namespace orvl::fx::test
