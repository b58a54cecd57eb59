// The O2 Distortion: the antiderivatives cut the aliases of a hard clip
// against the same curve taken plainly; the fold's places; the first block
// after prepare starting from the biases, so silence stays silent; the high
// cut under Nyquist and a constant through the curve; MIX 0
// leaves the input untouched; the page draws its second curve only where
// it differs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/stock/Distortion.h"

namespace orvl::fx::test {
namespace {

using D = StockDistortion;

// A signal of period 63 frames (7 kHz at 44.1 kHz is 10 cycles in 63):
// every harmonic and alias falls on a bin of its 63-point transform. The
// share of the power off the two harmonics under Nyquist (bins 10 and 30).
double aliasShare(std::vector<float> const& y, std::size_t from) {
    double alias = 0.0, total = 0.0;
    for (int k = 1; k <= 31; ++k) {
        std::complex<double> s = 0.0;
        for (int n = 0; n < 63; ++n)
            s += static_cast<double>(y[from + static_cast<std::size_t>(n)]) *
                 std::polar(1.0, -2.0 * 3.14159265358979323846 * k * n / 63.0);
        double const p = std::norm(s);
        total += p;
        if (k != 10 && k != 30)
            alias += p;
    }
    return alias / total;
}

TEST(StockDistortion, AntiderivativesCutTheAliasesOfAHardClip) {
    double const rate = 44100;
    std::vector<float> const in = sine(7000, rate, 63 * 200, 0.5);
    Rendered const y = runPlugin(*orvl_effect_stock_distortion(), {{D::kMode, 0.0f}, {D::kDrive, 1.0f}}, in, in, rate);
    // The same curve sample by sample, at the same drive over the threshold.
    std::vector<float> values = defaultValues(*orvl_effect_stock_distortion());
    values[D::kDrive] = 1.0f;
    D::Shaping const s = D::shapingOf(values.data());
    std::vector<float> plain(in.size());
    for (std::size_t n = 0; n < in.size(); ++n)
        plain[n] = static_cast<float>(D::curve(D::kHard, static_cast<double>(s.drive) * in[n]));
    // Here: -10.7 dB of the power plain, -24.6 dB through the antiderivatives.
    double const smooth = aliasShare(y.l, 63 * 150), hard = aliasShare(plain, 63 * 150);
    RecordProperty("alias_db_plain", std::to_string(10.0 * std::log10(hard)));
    RecordProperty("alias_db_antiderivative", std::to_string(10.0 * std::log10(smooth)));
    EXPECT_LT(10.0 * std::log10(smooth), 10.0 * std::log10(hard) - 10.0)
        << "plain " << 10.0 * std::log10(hard) << " dB, antiderivative " << 10.0 * std::log10(smooth) << " dB";
}

TEST(StockDistortion, TheCurvesAndTheirAntiderivatives) {
    struct Case {
        int mode;
        double u, curve;
    } const cases[] = {
        {D::kHard, 0.5, 0.5},   {D::kHard, 3.0, 1.0},   {D::kHard, -3.0, -1.0},
        {D::kSoft, 0.0, 0.0},   {D::kSoft, 1.0, 1.0 / std::sqrt(2.0)},
        {D::kWrap, 0.5, 0.5},   {D::kWrap, 1.5, 0.5},   {D::kWrap, 3.0, -1.0},   {D::kWrap, -3.0, 1.0},
        {D::kWrap, 2.0, 0.0},   {D::kWrap, 5.0, 1.0},   {D::kWrap, -1.5, -0.5},
    };
    for (Case const& c : cases) {
        EXPECT_NEAR(D::curve(c.mode, c.u), c.curve, 1e-12) << c.mode << " " << c.u;
        // The antiderivative's slope is the curve, and it has no steps.
        double const h = 1e-6;
        double const slope = (D::antiderivative(c.mode, c.u + h) - D::antiderivative(c.mode, c.u - h)) / (2 * h);
        EXPECT_NEAR(slope, c.curve, 1e-5) << c.mode << " " << c.u;
    }
    for (int mode : {D::kHard, D::kSoft, D::kWrap})
        for (double u : {-5.0, -3.0, -1.0, 1.0, 3.0, 5.0})
            EXPECT_NEAR(D::antiderivative(mode, u + 1e-9), D::antiderivative(mode, u - 1e-9), 1e-8) << mode << " " << u;
}

TEST(StockDistortion, SilenceStaysSilentFromTheFirstBlockAtAnyEdge) {
    // After prepare the shaper's memory starts at the biases: a first
    // sample shaped from 0 instead would click.
    std::vector<float> const silence(1024, 0.0f);
    for (float mode : {0.0f, 0.5f, 1.0f})
        for (float edge : {0.0f, 0.4f, 1.0f})
            for (float stereo : {0.0f, 1.0f}) {
                Rendered const y = runPlugin(*orvl_effect_stock_distortion(),
                                             {{D::kMode, mode}, {D::kEdge, edge}, {D::kStereo, stereo},
                                              {D::kDrive, 0.8f}},
                                             silence, silence);
                ASSERT_EQ(peakOf(y.l), 0.0f) << mode << " " << edge << " " << stereo;
                ASSERT_EQ(peakOf(y.r), 0.0f) << mode << " " << edge << " " << stereo;
            }
}

TEST(StockDistortion, TheEdgeBendsTheHalvesApartAndStereoMirrorsIt) {
    std::vector<float> values = defaultValues(*orvl_effect_stock_distortion());
    values[D::kEdge] = 0.5f;
    values[D::kMode] = 0.5f;  // Soft
    D::Shaping s = D::shapingOf(values.data());
    EXPECT_EQ(s.mode, D::kSoft);
    EXPECT_FLOAT_EQ(s.bias[0], 0.4f);
    EXPECT_EQ(s.bias[1], s.bias[0]);
    EXPECT_EQ(D::transfer(s, 0, 0.0f), 0.0f) << "the bias is taken back out";
    EXPECT_NE(D::transfer(s, 0, 0.3f), -D::transfer(s, 0, -0.3f));
    values[D::kStereo] = 1.0f;
    s = D::shapingOf(values.data());
    EXPECT_EQ(s.bias[1], -s.bias[0]);
    for (float x : {0.1f, 0.3f, 0.9f})
        EXPECT_FLOAT_EQ(D::transfer(s, 1, x), -D::transfer(s, 0, -x)) << x;
}

TEST(StockDistortion, TheHighCutStaysUnderNyquistAndAConstantPassesTheCurve) {
    struct Case {
        float rate, hz;
    } const cases[] = {{44100.0f, 20000.0f}, {48000.0f, 20000.0f}, {32000.0f, 15680.0f}};
    for (Case const& c : cases) {
        Fx fx(*orvl_effect_stock_distortion(), c.rate);
        EXPECT_FLOAT_EQ(fx.as<D>().highCutHz(), c.hz) << c.rate;
    }
    // A constant repeats the shaper's input: the midpoint branch takes the
    // curve itself, with no division by a zero step, and the DC blocker then
    // takes the level away.
    for (float mode : {0.0f, 0.5f, 1.0f}) {
        std::vector<float> const one(44100, 0.7f);
        Rendered const y = runPlugin(*orvl_effect_stock_distortion(), {{D::kMode, mode}, {D::kEdge, 0.3f}}, one, one);
        for (float v : y.l)
            ASSERT_TRUE(std::isfinite(v)) << mode;
        EXPECT_LT(std::fabs(y.l.back()), 1e-3f) << mode;
    }
}

TEST(StockDistortion, MixZeroLeavesTheInputBitForBit) {
    std::vector<float> const l = noise(3000, 8, 0.9f), r = noise(3000, 9, 0.9f);
    for (float mode : {0.0f, 0.5f, 1.0f}) {
        Rendered const y = runPlugin(*orvl_effect_stock_distortion(),
                                     {{D::kMix, 0.0f}, {D::kMode, mode}, {D::kDrive, 1.0f}, {D::kEdge, 0.7f},
                                      {D::kPreShape, 0.1f}, {D::kHighCut, 0.2f}},
                                     l, r);
        for (std::size_t i = 0; i < l.size(); ++i) {
            ASSERT_EQ(y.l[i], l[i]) << mode << " " << i;
            ASSERT_EQ(y.r[i], r[i]) << mode << " " << i;
        }
    }
}

TEST(StockDistortion, ThePageDrawsTheSecondCurveOnlyWhenItDiffers) {
    struct Case {
        float stereo, edge;
        std::size_t curves;
    } const cases[] = {{0.0f, 0.0f, 1}, {0.0f, 0.6f, 1}, {1.0f, 0.0f, 1}, {1.0f, 0.6f, 2}};
    for (Case const& c : cases) {
        PageCanvas canvas(*orvl_effect_stock_distortion());
        canvas.values[D::kStereo] = c.stereo;
        canvas.values[D::kEdge] = c.edge;
        std::unique_ptr<Dsp> dsp = orvl_effect_stock_distortion()->make();
        dsp->draw(canvas.view);
        std::vector<Draw> const polys = canvas.of("polyline");
        ASSERT_EQ(polys.size(), c.curves) << c.stereo << " " << c.edge;
        EXPECT_EQ(polys.back().argb, PageCanvas::color("accent"));
        for (Draw const& d : canvas.draws)
            EXPECT_TRUE(onPage(d)) << d.op;
        if (c.curves == 2) {
            EXPECT_EQ(polys[0].argb >> 24, withAlpha(PageCanvas::color("accent"), 0.4) >> 24);
            EXPECT_NE(polys[0].points, polys[1].points);
        }
    }
}

}  // namespace
}  // namespace orvl::fx::test
