// The own filters and equalisers: cutoff and Q rules, band switching, the
// parametric EQ's page.

#include <gtest/gtest.h>

#include <cmath>

#include "OwnEffectKit.h"
#include "fx/DspKit.h"
#include "fx/Entries.h"
#include "fx/Equalizers.h"
#include "fx/Filters.h"

namespace orvl::fx::test {
namespace {

// The steady gain of an effect at `hz`, in dB, from a sine through it.
double gainDb(Fx& fx, double hz) {
    auto const n = static_cast<std::size_t>(fx.ctx.sr);  // one second
    std::vector<float> const in = sine(hz, fx.ctx.sr, n, 0.01);
    std::vector<float> const out = fx.run(in);
    // The ratio cancels the test level, so only the effect's gain is left: an output twice as
    // strong gives 20 x log10(2), about 6.02 dB.
    return 20.0 * std::log10(rms(out, n / 2) / rms(in, n / 2));
}

// The expected values fit 0.7071 x 17^(resonance / 100), with 0.5 added for the band pass: at 50
// the factor is sqrt(17), about 4.123, giving 2.9154 and 3.4154. The entries at -20 and 140 give
// the same Q as 0 and 100, so resonance is held to 0..100 first.
TEST(OwnFilters, QFromResonanceAndTheCutoffLimits) {
    struct Case {
        EffectDef const& (*entry)();
        float resonance;
        double q;
    } const cases[] = {
        {orvl_effect_low_pass, 0, 0.7071},    {orvl_effect_low_pass, 50, 2.9154},
        {orvl_effect_low_pass, 100, 12.0207}, {orvl_effect_high_pass, -20, 0.7071},
        {orvl_effect_high_pass, 140, 12.0207}, {orvl_effect_band_pass, 0, 1.2071},
        {orvl_effect_band_pass, 50, 3.4154},  {orvl_effect_band_pass, 100, 12.5207},
    };
    for (Case const& c : cases) {
        Fx fx(c.entry());
        fx.set(1, c.resonance);
        EXPECT_NEAR(fx.as<FilterDsp>().cachedQ, c.q, 1e-4) << fx.def.id << " " << c.resonance;
    }

    // Cutoffs outside 10 Hz .. 0.49 x the rate are filtered at the limit.
    struct Limit {
        // The upper limit follows the sample rate: 0.49 x 32000 = 15680 and 0.49 x 44100 = 21609.
        // The lower one is 10 Hz.
        float sr, cutoff, used;
    } const limits[] = {{32000, 20000, 15680}, {44100, 5, 10}, {44100, 30000, 21609}};
    for (Limit const& l : limits) {
        Fx a(orvl_effect_low_pass(), l.sr), b(orvl_effect_low_pass(), l.sr);
        a.set(0, l.cutoff);
        b.set(0, l.used);
        FilterDsp const& fa = a.as<FilterDsp>();
        FilterDsp const& fb = b.as<FilterDsp>();
        // Exact equality is right here: both filters must be designed from the same limited
        // number, so no rounding difference can arise.
        EXPECT_EQ(fa.coef.b0, fb.coef.b0) << l.cutoff;
        EXPECT_EQ(fa.coef.a1, fb.coef.a1) << l.cutoff;
        EXPECT_EQ(fa.coef.a2, fb.coef.a2) << l.cutoff;
        EXPECT_EQ(fa.cachedCutoff, l.cutoff) << "the raw value is cached";
    }
}

TEST(OwnFilters, ResponsesOfTheThreeModes) {
    struct Case {
        EffectDef const& (*entry)();
        double hz;
        // At the cutoff the low and high pass gain equals Q, and 20 x log10(0.7071) is about -3
        // dB. A second-order slope of 12 dB per octave puts the high pass near -40 dB a decade
        // below it. The band pass is 0 dB at its centre.
        double lo, hi;  // dB at 1 kHz cutoff, resonance 0
    } const cases[] = {
        {orvl_effect_low_pass, 100, -0.1, 0.1},    {orvl_effect_low_pass, 1000, -3.3, -2.7},
        {orvl_effect_low_pass, 8000, -40, -30},    {orvl_effect_high_pass, 8000, -0.2, 0.1},
        {orvl_effect_high_pass, 1000, -3.3, -2.7}, {orvl_effect_high_pass, 100, -42, -38},
        {orvl_effect_band_pass, 1000, -0.05, 0.05}, {orvl_effect_band_pass, 100, -25, -15},
    };
    for (Case const& c : cases) {
        Fx fx(c.entry());
        fx.set(0, 1000.0f).set(1, 0.0f);
        double const g = gainDb(fx, c.hz);
        EXPECT_GE(g, c.lo) << fx.def.id << " at " << c.hz;
        EXPECT_LE(g, c.hi) << fx.def.id << " at " << c.hz;
    }
}

TEST(OwnFilters, SameValuesLeaveTheFilterAloneAndPrepareForcesADesign) {
    Fx fx(orvl_effect_low_pass());
    fx.set(0, 500.0f);
    std::vector<float> L = sine(300, 44100, 100), R = L;
    fx.process(L, R);
    FilterDsp& f = fx.as<FilterDsp>();
    // Taken after audio has run, so that a reset by the next apply would show as a difference.
    kit::BiquadState const before = f.left;
    f.coef.b0 = 0.5f;  // planted: a redesign would overwrite it
    fx.apply();
    EXPECT_EQ(f.coef.b0, 0.5f);
    EXPECT_EQ(f.left.z1, before.z1);
    // Prepare clears the state at once, but the planted coefficient goes only with the next apply.
    // That apply has unchanged values, so it redesigns only because prepare made the cached ones
    // invalid.
    fx.dsp->prepare(44100.0f);
    EXPECT_EQ(f.left.z1, 0.0f);
    fx.apply();
    EXPECT_NE(f.coef.b0, 0.5f);
}

TEST(OwnEqualizers, BandsSwitchOnAndOffByTheirGain) {
    Fx fx(orvl_effect_para_eq());
    ParaEq& eq = fx.as<ParaEq>();
    // Parameters come three to a band, frequency first and gain second, so band 1 has its gain at
    // 3 x 1 + 1 = 4.
    fx.set(4, 6.0f);  // Lo-Mid on
    EXPECT_FALSE(eq.bands[0].active);
    EXPECT_TRUE(eq.bands[1].active);
    // The frequency is left at its default, and the narrow tolerance relies on that default lying
    // at or very near 500 Hz.
    EXPECT_NEAR(gainDb(fx, 500), 6.0, 0.05);
    // The later checks for kept and cleared state would prove nothing if this were already zero.
    EXPECT_NE(eq.bands[1].left.z1, 0.0f);
    fx.set(4, 0.005f);  // within 0.01 dB: bypassed, state kept
    float const kept = eq.bands[1].left.z1;
    std::vector<float> L = sine(500, 44100, 64), R = L;
    std::vector<float> const in = L;
    fx.process(L, R);
    // Bypass must be exact: even 0.005 dB would scale the samples by about 1.0006 and break the
    // equality.
    EXPECT_EQ(L, in);
    EXPECT_EQ(eq.bands[1].left.z1, kept);
    fx.set(4, -6.0f);  // back on: from silence
    // Checked before any audio runs, so the clearing has to happen when the band switches on, not
    // in the next block. Old state would otherwise sound in the new signal.
    EXPECT_EQ(eq.bands[1].left.z1, 0.0f);
    EXPECT_NEAR(gainDb(fx, 500), -6.0, 0.05);

    // The same for the shelves.
    Fx shelf(orvl_effect_shelf_eq());
    shelf.set(1, 9.0f).set(3, -9.0f);
    // A shelf only approaches its full gain away from its corner frequency, so the probes sit near
    // the ends of the spectrum and the tolerances are wider than for the bands.
    EXPECT_NEAR(gainDb(shelf, 30), 9.0, 0.3);
    EXPECT_NEAR(gainDb(shelf, 18000), -9.0, 0.5);
    EXPECT_NEAR(gainDb(shelf, 1000), 0.0, 0.6);
}

TEST(OwnEqualizers, FrequencyLimits) {
    struct Case {
        float sr, freq, used;
    } const cases[] = {{44100, 5, 10}, {44100, 30000, 21609}, {32000, 20000, 15680}};
    for (Case const& c : cases) {
        Fx a(orvl_effect_para_eq(), c.sr), b(orvl_effect_para_eq(), c.sr);
        // The gain must be well away from 0 dB, since a bypassed band could leave both
        // coefficients untouched and equal.
        a.set(0, c.freq).set(1, 6.0f);
        b.set(0, c.used).set(1, 6.0f);
        EXPECT_EQ(a.as<ParaEq>().bands[0].coef.a1, b.as<ParaEq>().bands[0].coef.a1) << c.freq;
        Fx s(orvl_effect_shelf_eq(), c.sr), t(orvl_effect_shelf_eq(), c.sr);
        s.set(2, c.freq).set(3, 6.0f);
        t.set(2, c.used).set(3, 6.0f);
        EXPECT_EQ(s.as<ShelfEq>().bands[1].coef.a1, t.as<ShelfEq>().bands[1].coef.a1) << c.freq;
    }
}

// The equaliser here is never prepared, set or run: the curves come from the parameter values held
// by the canvas, which a test changes before it calls draw.
struct EqPage {
    PageCanvas canvas{orvl_effect_para_eq()};
    ParaEq eq;
    void draw(int section) {
        // Without this, lines() would also count the curves of an earlier draw.
        canvas.draws.clear();
        canvas.view.section = section;
        eq.draw(canvas.view);
    }
    std::vector<Draw> lines() const { return canvas.of("polyline"); }
};

TEST(OwnEqualizers, PageFlatAtZeroGains) {
    EqPage p;
    p.draw(0);
    std::vector<Draw> const lines = p.lines();
    ASSERT_EQ(lines.size(), 1u) << "no band line while no band counts";
    // Points are stored as x, y pairs. 153 of them from x = 8 to x = 312 make steps of 2, and the
    // flat line keeps them all.
    ASSERT_EQ(lines[0].points.size(), 153u * 2);
    EXPECT_FLOAT_EQ(lines[0].points[0], 8.0f);
    EXPECT_NEAR(lines[0].points[2 * 152], 312.0f, 1e-3);
    // Odd indices are the y values; 74 is the height of 0 dB.
    for (std::size_t i = 1; i < lines[0].points.size(); i += 2)
        EXPECT_FLOAT_EQ(lines[0].points[i], 74.0f);
    EXPECT_EQ(lines[0].argb, PageCanvas::color("text"));
    EXPECT_EQ(p.canvas.texts("Low").size(), 1u);
    ASSERT_EQ(p.canvas.texts("FREQ").size(), 1u);
    EXPECT_FLOAT_EQ(p.canvas.texts("FREQ")[0].x, 12.0f);
}

TEST(OwnEqualizers, PageShownBandSectionClampAndScaleEdges) {
    struct Case {
        int section;
        char const* name;
    } const cases[] = {{-3, "Low"}, {0, "Low"}, {1, "Lo-Mid"}, {3, "High"}, {9, "High"}};
    // Sections outside the four bands fall to the nearest one, so -3 shows the first band and 9
    // the last.
    for (Case const& c : cases) {
        EqPage p;
        p.draw(c.section);
        EXPECT_EQ(p.canvas.texts(c.name).size(), 1u) << c.section;
    }

    EqPage p;
    // Both bands share 8000 Hz so that their peaks add to +36 dB. At 42 units per 18 dB that would
    // be y = 74 - 84 = -10, which is held at 32.
    p.canvas.values[9] = 8000;
    p.canvas.values[10] = 18;  // High +18 dB
    p.canvas.values[7] = 18;   // Hi-Mid +18 dB: together past the scale
    p.canvas.values[6] = 8000;
    p.draw(3);
    std::vector<Draw> const lines = p.lines();
    ASSERT_EQ(lines.size(), 2u);
    // The order matters: the shown band's own curve is drawn first and the sum over it.
    Draw const& own = lines[0];
    Draw const& sum = lines[1];
    EXPECT_EQ(own.argb, withAlpha(PageCanvas::color("accent"), 0.6));
    // y grows downwards, so the highest point of a curve is its smallest y.
    float top = 1e9f, ownTop = 1e9f;
    for (std::size_t i = 1; i < sum.points.size(); i += 2)
        top = std::fmin(top, sum.points[i]);
    for (std::size_t i = 1; i < own.points.size(); i += 2)
        ownTop = std::fmin(ownTop, own.points[i]);
    EXPECT_FLOAT_EQ(top, 32.0f) << "flat at the top of the scale";
    EXPECT_NEAR(ownTop, 74.0f - 18.0f * 42.0f / 18.0f, 0.2) << "one band reaches about +18";
    EXPECT_LT(own.points.size(), sum.points.size()) << "points within 0.1 dB are left out";

    // The shown band's marker is drawn last, filled with the accent.
    std::vector<Draw> const fourth = p.canvas.texts("4");
    ASSERT_EQ(fourth.size(), 1u);
    EXPECT_EQ(fourth[0].argb, PageCanvas::color("on-accent"));
    EXPECT_EQ(p.canvas.texts("1")[0].argb, PageCanvas::color("text-dim"));
}

}  // namespace
}  // namespace orvl::fx::test
