// The O2 Soft Clipper: its curves and their antiderivatives meet their
// flat ends without a step; a small signal at the defaults; MIX 0; the true peak
// ceiling holding a loud square under -0.3 dBFS and showing in the
// reduction meter; a shape change under anti-aliasing without a jump; the
// release mode's tail; the page's reduction readout, operating point and
// ceiling mark.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/stock/SoftClipper.h"

namespace orvl::fx::test {
namespace {

using S = StockSoftClipper;

TEST(StockSoftClipper, TheCurvesMeetTheirFlatEndsWithoutAStep) {
    struct Case {
        int shape;
        double knee, tolerance;  // where the curve turns flat; the approximation's error there
    } const cases[] = {{0, 5.0, 2e-5}, {1, std::numbers::pi / 2.0, 1e-9}, {2, 2.0, 1e-12}};
    for (Case const& c : cases)
        for (double side : {1.0, -1.0}) {
            SCOPED_TRACE(testing::Message() << c.shape << " at " << side * c.knee);
            double const at = side * c.knee, e = 1e-9;
            EXPECT_NEAR(shapeCurve(c.shape, at - side * e), side, c.tolerance);
            EXPECT_EQ(shapeCurve(c.shape, at + side * e), side);
            EXPECT_NEAR(shapeIntegral(c.shape, at - side * e), shapeIntegral(c.shape, at + side * e), 1e-6);
            // The integral's slope either side is the curve.
            for (double u : {at - side * 0.01, at + side * 0.01}) {
                double const slope = (shapeIntegral(c.shape, u + 1e-6) - shapeIntegral(c.shape, u - 1e-6)) / 2e-6;
                EXPECT_NEAR(slope, shapeCurve(c.shape, u), 1e-4) << u;
            }
        }
    EXPECT_NEAR(shapeCurve(0, 0.5), std::tanh(0.5), 1e-9);
    EXPECT_NEAR(shapeCurve(1, 0.5), std::sin(0.5), 1e-12);
    EXPECT_EQ(shapeCurve(2, 0.5), 0.4375);
    EXPECT_NEAR(shapeIntegral(0, 0.5), std::log(std::cosh(0.5)), 1e-12);
    EXPECT_NEAR(shapeIntegral(0, 400.0), 400.0 - std::numbers::ln2, 1e-9) << "no overflow";
}

TEST(StockSoftClipper, HalfScaleComesOutAtTheDefaultsAs0460) {
    std::vector<float> const in(512, 0.5f);
    Rendered const y = runPlugin(*orvl_effect_stock_soft_clipper(), {}, in, in);
    EXPECT_NEAR(y.l[300], 0.460f, 0.0005f);
    EXPECT_EQ(y.l[300], y.r[300]);
}

TEST(StockSoftClipper, TheTruePeakCeilingHoldsALoudSquareAndShowsInTheReduction) {
    // A full-scale 1 kHz square at OUT LEVEL +12 dB: tanh(1) times 3.98
    // between the edges, and a quarter more between the samples of an edge.
    std::vector<float> square(4096);
    for (std::size_t n = 0; n < square.size(); ++n)
        square[n] = (n / 22) % 2 == 0 ? 1.0f : -1.0f;
    auto const reductionDb = [&](float truePeak, std::vector<float>* out) {
        Fx fx(*orvl_effect_stock_soft_clipper());
        fx.set(S::kOutLevel, 1.0f).set(S::kTruePeak, truePeak);
        std::vector<float> l = square, r = square;
        for (std::size_t at = 0; at < l.size(); at += 256) {
            std::vector<float> bl(l.begin() + at, l.begin() + at + 256), br = bl;
            fx.process(bl, br);
            std::copy(bl.begin(), bl.end(), l.begin() + at);
        }
        if (out)
            *out = l;
        return fx.as<S>().meters.gr.read();
    };
    std::vector<float> held, free;
    float const on = reductionDb(1.0f, &held), off = reductionDb(0.0f, &free);
    EXPECT_LE(peakOf(held), S::kCeiling);
    EXPECT_GT(peakOf(held, 2048), 0.97f * S::kCeiling / 1.25f);
    EXPECT_NEAR(peakOf(free), 3.981072f * std::tanh(1.0f), 1e-4f);
    EXPECT_NEAR(off, 20.0f * std::log10(1.0f / std::tanh(1.0f)), 0.01f);
    EXPECT_NEAR(on - off, 20.0f * std::log10(1.25f * 3.981072f * std::tanh(1.0f) / S::kCeiling), 0.05f);
}

TEST(StockSoftClipper, MixZeroPassesTheInputScaledWhileTheMeterShowsTheClipping) {
    std::vector<float> const in = noise(512, 12, 0.9f);
    Fx fx(*orvl_effect_stock_soft_clipper());
    fx.set(S::kMix, 0.0f).set(S::kDrive, 0.8f);
    float const out = S::gainsOf(fx.values.data()).out;
    std::vector<float> l = in, r = in;
    fx.process(l, r);
    for (std::size_t n = 0; n < in.size(); ++n)
        ASSERT_EQ(l[n], out * in[n]) << n;
    EXPECT_GT(fx.as<S>().meters.gr.read(), 10.0f) << "the shaped signal's reduction, not mixed in";
}

TEST(StockSoftClipper, AShapeChangeUnderAntiAliasingDoesNotJump) {
    std::vector<float> const in = sine(100, 44100, 4000, 0.9);
    for (float to : {0.5f, 1.0f}) {
        Fx fx(*orvl_effect_stock_soft_clipper());
        fx.set(S::kAntiAlias, 1.0f).set(S::kDrive, 0.7f);
        std::vector<float> a(in.begin(), in.begin() + 2000), ar = a;
        fx.process(a, ar);
        fx.set(S::kShape, to);
        std::vector<float> b(in.begin() + 2000, in.end()), br = b;
        fx.process(b, br);
        float steady = 0.0f;
        for (std::size_t n = 1; n < a.size(); ++n)
            steady = std::max(steady, std::fabs(a[n] - a[n - 1]));
        EXPECT_LT(std::fabs(b[0] - a.back()), 2.0f * steady) << to;
        EXPECT_LT(std::fabs(b[1] - b[0]), 2.0f * steady) << to;
    }
}

TEST(StockSoftClipper, TheTail) {
    struct Case {
        float releaseMode, releaseTime;
        double seconds;
    } const cases[] = {{0.0f, 1.0f, 0.4}, {1.0f, 0.35f, 0.4}, {1.0f, 1.0f, 0.75}, {1.0f, 0.8f, 0.05 + 0.007 * 64.036}};
    for (Case const& c : cases) {
        Fx fx(*orvl_effect_stock_soft_clipper());
        fx.set(S::kReleaseMode, c.releaseMode).set(S::kReleaseTime, c.releaseTime);
        EXPECT_NEAR(fx.dsp->tail(), c.seconds, 1e-4) << c.releaseMode << " " << c.releaseTime;
    }
}

TEST(StockSoftClipper, TheReleaseSlowsTheGainsReturn) {
    // A loud burst, then a quiet sine: plain clipping passes the sine at
    // once; the release mode's gain comes back over its time (RELEASE TIME 1:
    // 100 ms).
    std::vector<float> in(30000, 0.0f);
    for (std::size_t n = 0; n < 1000; ++n)
        in[n] = n % 2 ? 1.0f : -1.0f;
    for (std::size_t n = 1000; n < in.size(); ++n)
        in[n] = 0.05f * static_cast<float>(std::sin(0.05 * static_cast<double>(n)));
    auto const run = [&](float mode) {
        Fx fx(*orvl_effect_stock_soft_clipper());
        fx.set(S::kDrive, 0.75f).set(S::kReleaseMode, mode).set(S::kReleaseTime, 1.0f);
        return fx.run(in);
    };
    std::vector<float> const plain = run(0.0f), released = run(1.0f);
    EXPECT_LT(peakOf(released, 1000, 1200), 0.5f * peakOf(plain, 1000, 1200));
    // 0.66 s on, five times its 100 ms.
    EXPECT_NEAR(peakOf(released, 28000), peakOf(plain, 28000), 0.02f * peakOf(plain, 28000));
}

TEST(StockSoftClipper, ThePageShowsTheReductionTheOperatingPointAndTheCeiling) {
    struct Case {
        float gr, level, truePeak;
        char const* header;
        float pointX;  // the operating point's left edge; 0: none
        bool ceiling;
    } const cases[] = {
        {3.2f, 0.5f, 0.0f, "GR \u22123.2 dB", 284.5f, false},
        {0.04f, 0.0f, 1.0f, "GR 0.0 dB", 0.0f, true},
        {0.0f, 0.0f, 0.0f, "GR 0.0 dB", 0.0f, false},
        {0.05f, 3.0f, 0.0f, "GR \u22120.1 dB", 313.0f, false},  // above 2: at the right edge
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.header);
        PageCanvas canvas(*orvl_effect_stock_soft_clipper());
        canvas.values[S::kTruePeak] = c.truePeak;
        S clipper;
        clipper.meters.gr.shown = c.gr;
        clipper.meters.inLeft.shown = c.level;
        clipper.meters.inRight.shown = c.level / 2;
        clipper.draw(canvas.view);
        EXPECT_EQ(canvas.texts(c.header).size(), 1u);
        std::size_t points = 0, marks = 0;
        for (Draw const& d : canvas.draws) {
            EXPECT_TRUE(onPage(d)) << d.op;
            if (d.op == "fill" && d.w == 6 && d.h == 6 && d.argb == PageCanvas::color("text")) {
                ++points;
                EXPECT_EQ(d.x, c.pointX);
            }
            if (d.op == "fill" && d.x == 32 && d.w == 19 && d.h == 2 && d.argb == PageCanvas::color("accent"))
                ++marks;
        }
        EXPECT_EQ(points, c.pointX > 0.0f ? 1u : 0u);
        EXPECT_EQ(marks, c.ceiling ? 1u : 0u);
        // The four switches, lit while on.
        for (char const* line : {"RELEASE", "TRUE", "ANTI-", "STEREO"})
            EXPECT_EQ(canvas.texts(line).size(), 1u) << line;
        std::size_t lit = 0;
        for (Draw const& d : canvas.of("fill"))
            lit += d.w == 78 && d.h == 31 && d.argb == PageCanvas::color("good");
        EXPECT_EQ(lit, c.truePeak > 0.5f ? 1u : 0u);
    }
}

}  // namespace
}  // namespace orvl::fx::test
