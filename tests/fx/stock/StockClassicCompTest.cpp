// The Classic compressors: the shared engine (its soft ceiling, saturation,
// knee, fast logarithm and power of two, feedback detector and mix), the
// whole numbers set derives and caches, the tails, the summaries, the value
// texts and the shared page at both cell widths.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "OwnEffectKit.h"
#include "fx/Entries.h"
#include "fx/ValueText.h"
#include "fx/stock/Blocks.h"
#include "fx/stock/ClassicCompressors.h"
#include "fx/stock/Params.h"

namespace orvl::fx::test {
namespace {

using acvdyn::Comp;
using acvdyn::CompFx;

// An engine at 44.1 kHz with its three groups set.
Comp engine(int mode, float thresholdDb, int ratio, float kneeDb, float attackMs = 1.0f, float releaseMs = 100.0f) {
    Comp c;
    c.mode = mode;
    // The rate has to be known before the times are set, because a time coefficient is exp(-1 /
    // (seconds * rate)): 1 ms at 44.1 kHz is 44.1 samples, which gives about 0.9776.
    c.prepare(44100.0f);
    c.setTimes(attackMs, releaseMs);
    c.setCurve(thresholdDb, ratio, kneeDb);
    // With all three levels at 1 there is no gain on either side and no dry signal, so a test sees
    // just the curve, the saturation and the ceiling.
    c.setLevels(1.0f, 1.0f, 1.0f);
    return c;
}

// Runs the same signal through both channels in place and returns the left one. The engine comes
// by reference, so the caller can read the state it settled on, such as gr, afterwards.
std::vector<float> through(Comp& c, std::vector<float> l) {
    std::vector<float> r = l;
    c.process(l.data(), r.data(), static_cast<int>(l.size()));
    return l;
}

TEST(StockClassicComp, FastLogarithmAndPowerOfTwo) {
    // The approximations miss the exact 0 and 1 slightly even at these plain points. Pinning the
    // error itself makes a changed coefficient show, which the wider bounds below could let
    // through.
    EXPECT_NEAR(acvdyn::log2Approx(1.0f), 0.00020361f, 1e-7f);
    EXPECT_NEAR(acvdyn::exp2Approx(0.0f), 0.9998122f, 1e-7f);
    for (float u : {1e-30f, 0.001f, 0.3f, 1.0f, 1.7f, 8.0f, 1000.0f})
        EXPECT_NEAR(acvdyn::log2Approx(u), std::log2(u), 2.5e-4f) << u;
    // The error is taken as a ratio here: 2^-20 is about 1e-6, so an absolute bound of 2.5e-4
    // would accept even 0.
    for (float t : {-20.0f, -3.3f, -0.5f, 0.25f, 2.0f, 7.9f})
        EXPECT_NEAR(acvdyn::exp2Approx(t) / std::exp2(t), 1.0f, 2.5e-4f) << t;
    EXPECT_EQ(acvdyn::exp2Approx(500.0f), acvdyn::exp2Approx(126.0f)) << "held to 126";
    // 2^-500 is far too small for a float and would round to 0, so a result above 0 shows that the
    // exponent is bounded at the low end too.
    EXPECT_GT(acvdyn::exp2Approx(-500.0f), 0.0f);
}

// The wanted values fit a bend that starts at 4 and approaches 8: 4 + 4 t((|x| - 4) / 4), with
// t(x) = x (27 + x^2) / (27 + 9 x^2). An input of 6 gives t(0.5) = 0.46581 and so 5.8632; 16 gives
// t(3) = 1 and so 8, where larger inputs stay.
TEST(StockClassicComp, TheSoftCeiling) {
    struct Case {
        float in, out;
    } const cases[] = {{6.0f, 5.8632f}, {-6.0f, -5.8632f}, {16.0f, 8.0f}, {40.0f, 8.0f}, {4.0f, 4.0f}, {-3.0f, -3.0f}};
    for (Case const& c : cases) {
        Comp vca = engine(1, 0.0f, 1, 6.0f);  // 1:1, no saturation: only the ceiling
        EXPECT_NEAR(through(vca, {c.in})[0], c.out, 1e-4f) << c.in;
    }
}

TEST(StockClassicComp, VintageSaturatesEvenWithoutReduction) {
    // RATIO 1: no reduction, drive 0.25: sat(0.25 y) / 0.25.
    std::vector<float> const out = Fx(orvl_effect_stock_comp_vintage()).run({1.0f, 0.1f, -1.0f});
    // With the same rational tanh, sat(0.25) is 0.25 * 27.0625 / 27.5625 = 0.24547, and dividing
    // by 0.25 gives 0.98186. At 0.1 the argument is just 0.025, so the bend almost vanishes.
    EXPECT_NEAR(out[0], 0.98186f, 2e-5f);
    EXPECT_NEAR(out[1], 0.09998f, 2e-6f);
    EXPECT_NEAR(out[2], -0.98186f, 2e-5f);
    std::vector<float> const vca = Fx(orvl_effect_stock_comp_vca()).run({1.0f, 0.1f, -1.0f});
    EXPECT_EQ(vca, (std::vector<float>{1.0f, 0.1f, -1.0f})) << "1:1 without saturation passes the input";
}

// Within half a knee of the threshold the reduction is slope * (over + knee / 2)^2 / (2 * knee),
// and above that slope * over. At the threshold with 4:1 and a 6 dB knee that is 0.75 * 9 / 12 =
// 0.5625 dB; 4 dB below lies under the knee's foot at -3 dB and gives 0.
TEST(StockClassicComp, ALevelAtTheThresholdGetsTheKneesMiddle) {
    // The bus mode hears the unfiltered mean square, so a steady level is its
    // own detector level.
    struct Case {
        float db, threshold;
        int ratio;
        float knee, reduction;
    } const cases[] = {
        {-12.0f, -12.0f, 4, 6.0f, 0.75f * 9.0f / 12.0f},
        {-6.0f, -12.0f, 4, 6.0f, 0.75f * 6.0f},
        {-16.0f, -12.0f, 4, 6.0f, 0.0f},
        {-12.0f, -12.0f, 1, 6.0f, 0.0f},
    };
    for (Case const& c : cases) {
        Comp bus = engine(3, c.threshold, c.ratio, c.knee);
        // One second of a constant level is long against the 1 ms attack, so gr has settled by the
        // time it is read.
        through(bus, std::vector<float>(44100, std::pow(10.0f, c.db / 20.0f)));
        EXPECT_NEAR(bus.gr, c.reduction, 3e-3f) << c.db << " dB";
    }
    // 0.5 is about -6 dB, below the knee's foot at -3 dB, so the detector asks for no reduction
    // and the planted gr is all there is. The fast power of two gives 0.99981 at 0, so a gain
    // taken from it would already move the sample and break the exact comparison.
    Comp gentle = engine(1, 0.0f, 4, 6.0f);
    gentle.gr = 0.0001f;
    EXPECT_EQ(through(gentle, {0.5f})[0], 0.5f) << "1e-4 dB or less applies no gain";
}

TEST(StockClassicComp, TheMixTakesTheRawInput) {
    Fx fx(orvl_effect_stock_comp_opto());
    // The wet path is pushed as far as it goes, with +18 dB in, 20:1 and a -50 dB threshold, so
    // that even a small leak into the dry signal would show.
    fx.set(CompFx::kDryWet, 0.0f).set(CompFx::kInput, 1.0f).set(CompFx::kRatio, 1.0f).set(CompFx::kThresh, 0.0f);
    // Made at these values (as an activation does), so nothing glides.
    fx.dsp->prepare(44100.0f);
    // prepare drops the cached whole numbers, so the values have to be handed over again before
    // the run.
    fx.apply();
    // An amplitude of 3.9 stays below 4, where the ceiling starts to bend, so the output can equal
    // the input exactly.
    std::vector<float> const in = noise(2048, 3, 3.9f);
    EXPECT_EQ(fx.run(in), in) << "DRYWET 0: not the input times its +18 dB";
    Fx bus(orvl_effect_stock_bus_comp());
    bus.set(StockBusComp::kDryWet, 0.0f).set(StockBusComp::kOutput, 1.0f).set(StockBusComp::kOldskool, 1.0f);
    bus.dsp->prepare(44100.0f);
    bus.apply();
    EXPECT_EQ(bus.run(in), in);
}

TEST(StockClassicComp, TheFeedbackDetectorHearsSilenceFirst) {
    auto const first = [](float oldskool) {
        Fx fx(orvl_effect_stock_bus_comp());
        fx.set(StockBusComp::kOldskool, oldskool).set(StockBusComp::kRatio, 1.0f).set(StockBusComp::kThresh, 0.0f);
        // The shortest attack lets the reduction move far enough within one sample for the
        // comparisons below to see it.
        fx.set(StockBusComp::kAttack, 0.0f);
        return fx.run({1.0f, 1.0f, 1.0f});
    };
    std::vector<float> const feedback = first(1.0f), forward = first(0.0f);
    EXPECT_FLOAT_EQ(feedback[0], stock::padeTanh(0.3f) * 3.3333333f) << "no reduction yet, only the saturation";
    EXPECT_LT(feedback[1], feedback[0]) << "the second sample hears the first";
    // The saturation alone leaves about 0.974 of a full-scale sample, so a value below 0.95 must
    // come from the reduction.
    EXPECT_LT(forward[0], 0.95f) << "feed-forward reduces the first sample already";
}

TEST(StockClassicComp, WholeNumbersOfTheValues) {
    // The wanted numbers fit lo + v * (hi - lo + 1), truncated towards zero and held to hi. INPUT
    // at 0.25 gives -6 + 6.25 = 0.25 and so 0 dB; THRESH at 1 gives 1 and is held to 0. KNEE
    // counts steps of 0.24 dB, and RATIO 20 gives the slope 1 - 1/20 = 0.95.
    struct Case {
        int param;
        float v;
        char const* text;
        // A pointer to member picks the engine field a case reads, so one loop covers the curve,
        // the gains and the mix.
        float Comp::*field;
        float want;
    } const cases[] = {
        {CompFx::kThresh, 0.01f, "-49", &Comp::threshold, -49.0f},  // -49.49 truncates towards zero
        {CompFx::kThresh, 0.0f, "-50", &Comp::threshold, -50.0f},
        {CompFx::kThresh, 1.0f, "0", &Comp::threshold, 0.0f},
        {CompFx::kKnee, 0.0f, "1", &Comp::knee, 0.24f},
        {CompFx::kKnee, 1.0f, "100", &Comp::knee, 24.0f},
        {CompFx::kRatio, 0.0f, "1", &Comp::slope, 0.0f},
        {CompFx::kRatio, 1.0f, "20", &Comp::slope, 0.95f},
        {CompFx::kOutput, 0.0f, "-6 dB", &Comp::outGainTarget, std::pow(10.0f, -6.0f / 20.0f)},
        {CompFx::kOutput, 1.0f, "24 dB", &Comp::outGainTarget, std::pow(10.0f, 24.0f / 20.0f)},
        {CompFx::kInput, 0.25f, "0 dB", &Comp::inGainTarget, 1.0f},
        {CompFx::kInput, 1.0f, "18 dB", &Comp::inGainTarget, std::pow(10.0f, 18.0f / 20.0f)},
        {CompFx::kDryWet, 0.5f, "50%", &Comp::mixTarget, 0.5f},
    };
    EffectDef const& def = orvl_effect_stock_comp_vca();
    for (Case const& c : cases) {
        Fx fx(def);
        fx.set(static_cast<std::size_t>(c.param), c.v);
        // The text and the engine's field are checked for the same value, so what the user reads
        // and what the engine applies cannot drift apart.
        EXPECT_EQ(text(def.params[static_cast<std::size_t>(c.param)], c.v), c.text);
        EXPECT_NEAR(fx.as<CompFx>().engine.*c.field, c.want, 1e-5f) << c.text;
    }
}

TEST(StockClassicComp, UnchangedWholeNumbersRecomputeNothing) {
    Fx fx(orvl_effect_stock_comp_opto());
    Comp& e = fx.as<CompFx>().engine;
    // Marks in each group's coefficients: a group that recomputes wipes its mark.
    e.attackCoef = -1.0f;
    // No recomputation can produce these marks: THRESH spans -50 to 0, and both a time coefficient
    // and a gain are above 0.
    e.threshold = -99.0f;
    e.outGainTarget = -1.0f;
    fx.set(CompFx::kAttack, 0.503f).set(CompFx::kThresh, 0.995f).set(CompFx::kOutput, 0.21f);  // 50, 0, 0 dB still
    EXPECT_EQ(e.attackCoef, -1.0f);
    EXPECT_EQ(e.threshold, -99.0f);
    EXPECT_EQ(e.outGainTarget, -1.0f);
    // 0.51 * 101 = 51.51 crosses to the whole number 51, where 0.503 still gave 50. The
    // coefficient follows from 51 / 100: 100^0.51 is about 10.47 ms, or 462 samples at 44.1 kHz.
    fx.set(CompFx::kAttack, 0.51f);
    EXPECT_NEAR(e.attackCoef, std::exp(-1.0f / (std::pow(100.0f, 0.51f) * 0.001f * 44100.0f)), 1e-6f);
    EXPECT_EQ(e.threshold, -99.0f) << "only the time group";
    // Knee and threshold belong to one group, so a new KNEE rewrites the threshold as well, while
    // the level group keeps its mark.
    fx.set(CompFx::kKnee, 0.5f);
    EXPECT_EQ(e.threshold, 0.0f);
    EXPECT_EQ(e.outGainTarget, -1.0f);

    // prepare forgets every number: the next set recomputes all three groups.
    e.attackCoef = e.threshold = e.outGainTarget = -1.0f;
    // The whole numbers stay the same here but the rate changes. If the cache survived prepare,
    // the attack would keep the coefficient made for 44.1 kHz.
    fx.dsp->prepare(48000.0f);
    fx.apply();
    EXPECT_NEAR(e.attackCoef, std::exp(-1.0f / (std::pow(100.0f, 0.51f) * 0.001f * 48000.0f)), 1e-6f);
    EXPECT_EQ(e.threshold, 0.0f);
    EXPECT_EQ(e.outGainTarget, 1.0f);
}

TEST(StockClassicComp, TailsAndSummaries) {
    struct Case {
        EffectDef const& def;
        double tail;
    } const cases[] = {
        {orvl_effect_stock_comp_opto(), 12.23},  // the slow stage: six times 282.8 ms
        {orvl_effect_stock_comp_vca(), 1.05},
        {orvl_effect_stock_comp_vintage(), 2.06},
        {orvl_effect_stock_bus_comp(), 2.27},
    };
    for (Case const& c : cases) {
        // A processor straight from make has had no set, and all four kinds then report the same
        // 0.7 s.
        EXPECT_NEAR(c.def.make()->tail(), 0.7, 1e-6) << c.def.name << " before its first set";
        EXPECT_NEAR(Fx(c.def).dsp->tail(), c.tail, 0.005) << c.def.name;
        std::vector<float> v;
        for (ParamDef const& p : c.def.params)
            v.push_back(p.def);
        EXPECT_EQ(c.def.summary(v.data()), "1:1 0 dB") << c.def.name;
    }
    EffectDef const& bus = orvl_effect_stock_bus_comp();
    // THRESH at 0.5 gives -50 + 25.5 = -24.5, which truncates to -24. In the second list RATIO at
    // 0.5 gives 1 + 10 = 11.
    std::vector<float> v{1.0f, 0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 0.2f};
    EXPECT_EQ(bus.summary(v.data()), "20:1 -24 dB");
    EffectDef const& vca = orvl_effect_stock_comp_vca();
    std::vector<float> w{1.0f, 0.25f, 0.5f, 0.5f, 0.01f, 0.5f, 0.0f, 0.2f};
    EXPECT_EQ(vca.summary(w.data()), "11:1 -49 dB");
}

TEST(StockClassicComp, ValueTexts) {
    EXPECT_EQ(stock::fmtAcvDb(-6), "-6 dB");
    EXPECT_EQ(stock::fmtAcvDb(24), "24 dB");
    EXPECT_EQ(acvdyn::fmtMix(100), "100%");
    EXPECT_EQ(acvdyn::fmtOnOff(0), "Off");
    EXPECT_EQ(acvdyn::fmtOnOff(2), "On");
    ParamDef const& oldskool = orvl_effect_stock_bus_comp().params[StockBusComp::kOldskool];
    // The switch fits the same rule over 0 to 1: 0.49 * 2 = 0.98 truncates to 0, and 0.5 * 2
    // reaches 1.
    EXPECT_EQ(text(oldskool, 0.49f), "Off");
    EXPECT_EQ(text(oldskool, 0.5f), "On");
}

TEST(StockClassicComp, ThePageAtBothCellWidths) {
    struct Case {
        EffectDef const& def;
        // Both graphs end at the same right edge, 218 + 98 = 226 + 90 = 316, so wider cells are
        // paid for by a smaller square.
        float column2, square, size;
        std::size_t dials;
    } const cases[] = {
        {orvl_effect_stock_comp_vca(), 110.0f, 218.0f, 98.0f, 8},
        {orvl_effect_stock_bus_comp(), 114.0f, 226.0f, 90.0f, 7},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.def.name);
        std::unique_ptr<Dsp> dsp = c.def.make();
        PageCanvas canvas(c.def);
        dsp->draw(canvas.view);
        std::vector<Draw> const title = canvas.texts(c.def.name);
        ASSERT_EQ(title.size(), 1u);
        EXPECT_EQ(title[0].x, 8.0f);
        EXPECT_EQ(title[0].size, 22u);
        // One dial track (a polyline of 24 points) per parameter.
        std::vector<float> xs, ys;
        for (Draw const& d : canvas.of("polyline"))
            if (d.points.size() == 48 && d.argb == PageCanvas::color("line")) {
                xs.push_back(d.points[0]);
                ys.push_back(d.points[1]);
            }
        ASSERT_EQ(xs.size(), c.dials);
        float const r = 12.0f, cos135 = -0.70710678f;
        // A track starts at 135 degrees, at the lower left of its dial: the centre is at 4 + 10 +
        // 12 = 26 and the first point at 26 - 8.485 = 17.515. In y the same offset is subtracted
        // with its negative sign, which moves the point down the page.
        EXPECT_NEAR(xs[0], 4.0f + 10.0f + r + r * cos135, 1e-3f);
        // The fifth dial opens the second column, so the dials run down a column of four before
        // moving right.
        EXPECT_NEAR(xs[4], c.column2 + 10.0f + r + r * cos135, 1e-3f);
        EXPECT_NEAR(ys[3], 125.5f + 16.25f - r * cos135, 1e-3f);
        // The graph's square, the reduction bar and its texts under it.
        std::vector<Draw> const fills = canvas.of("fill");
        bool square = false, bar = false;
        for (Draw const& d : fills) {
            square |= d.x == c.square && d.y == 30.0f && d.w == c.size && d.h == c.size;
            bar |= d.x == c.square && d.y == 34.0f + c.size && d.w == c.size && d.h == 8.0f;
        }
        EXPECT_TRUE(square);
        EXPECT_TRUE(bar);
        std::vector<Draw> const gr = canvas.texts("GR");
        ASSERT_EQ(gr.size(), 1u);
        EXPECT_EQ(gr[0].y, 43.0f + c.size);
        EXPECT_EQ(canvas.texts("0.0 dB").size(), 1u);
        EXPECT_TRUE(canvas.of("polyline").back().points.size() == 122) << "the curve's 61 points come last";
    }
}

TEST(StockClassicComp, ThePagesMarksAndDot) {
    EffectDef const& def = orvl_effect_stock_comp_vca();
    // One processor serves all the cases and is never set: the values come from the canvas and the
    // meter is written by hand before each draw.
    StockCompVca dsp;
    struct Case {
        float input, thresh;  // values
        float peak;
        bool line, dot;
        float lineX;
    } const cases[] = {
        {1.0f, 1.0f, 0.0f, true, false, 218.0f + 42.0f * 98.0f / 60.0f},  // 0 dB - 18 dB: at -18
        {0.25f, 1.0f, 0.5f, false, true, 0.0f},                            // at the input gain: none
        {0.25f, 0.5f, 0.0005f, true, false, 218.0f + 36.0f * 98.0f / 60.0f},  // -24 dB; -66 dB: no dot
    };
    for (Case const& c : cases) {
        PageCanvas canvas(def);
        canvas.values[CompFx::kInput] = c.input;
        canvas.values[CompFx::kThresh] = c.thresh;
        dsp.meter.peak = c.peak;
        dsp.meter.reduction = 12.0f;
        dsp.draw(canvas.view);
        std::vector<Draw> marks;
        for (Draw const& d : canvas.of("line"))
            if (d.argb == PageCanvas::color("text-dim"))
                marks.push_back(d);
        // The count is asserted first, so marks[0] is read only when a line exists.
        ASSERT_EQ(marks.size(), c.line ? 1u : 0u);
        if (c.line) {
            EXPECT_NEAR(marks[0].x, c.lineX, 1e-3f);
        }
        bool dot = false, half = false;
        for (Draw const& d : canvas.of("fill")) {
            dot |= d.w == 6.0f && d.h == 6.0f && d.argb == PageCanvas::color("text");
            // The bar is full at 24 dB, so 12 dB covers 12 / 24 * 98 = 49 units.
            half |= d.argb == PageCanvas::color("warn") && d.w == 49.0f;
        }
        EXPECT_EQ(dot, c.dot);
        EXPECT_TRUE(half) << "12 dB fills half the bar";
        EXPECT_EQ(canvas.texts("-12.0 dB").size(), 1u);
    }
}

}  // namespace
}  // namespace orvl::fx::test
