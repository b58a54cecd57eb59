// The instrument kit: the step correction and the envelope graph.

#include <gtest/gtest.h>

#include <cmath>

#include "OwnEffectKit.h"
#include "fx/instruments/Kit.h"

namespace orvl::fx::test {
namespace {

// Within one increment of the wrap the distance is x = t / dt after it, or (t - 1) / dt before it,
// and the correction falls from 1 in size at the wrap to 0 one increment away. The rows at 0.1 and
// 0.9 sit on those edges, where rounding may pick either branch; both come out near 0, hence the
// tolerance.
TEST(InstrumentKit, BlepSmoothsOnlyTheSampleEachSideOfTheWrap) {
    struct Case {
        float t, dt, want;
    } const cases[] = {
        {0.0f, 0.1f, -1.0f},    // at the wrap: the full step back
        {0.05f, 0.1f, -0.25f},  // x = 0.5: 1 - 0.25 - 1
        {0.1f, 0.1f, 0.0f},     // one increment past: nothing
        {0.5f, 0.1f, 0.0f},
        {0.95f, 0.1f, 0.25f},   // x = -0.5: 0.25 - 1 + 1
        {0.9f, 0.1f, 0.0f},
    };
    for (Case const& c : cases)
        EXPECT_NEAR(blep(c.t, c.dt), c.want, 1e-6f) << c.t;
}

ParamDef const kOne = pct("X", 0, 100, 0);

// def must stay declared before canvas, because members are initialised in declaration order and
// canvas is built from def.
struct Envelope {
    EffectDef def;
    PageCanvas canvas;
    Envelope() : def(make()), canvas(def) {}
    static EffectDef make() {
        EffectDef d;
        d.params = {kOne};
        return d;
    }
    // Clearing the draws first makes polys[0] this call's curve. With no polyline it returns an
    // empty vector, which the caller's size check catches.
    std::vector<float> points(float a, float d, float s, float r) {
        canvas.draws.clear();
        page::envelope(canvas.view, 10, 20, 200, 80, a, d, s, r, 2.0f, 4.0f, 8.0f);
        auto const polys = canvas.of("polyline");
        return polys.empty() ? std::vector<float>{} : polys[0].points;
    }
};

TEST(InstrumentKit, EnvelopeGraphSharesTheWidthAndClampsTimes) {
    Envelope e;
    // x 10, w 200: span 184, bottom 94, top 26.
    struct Case {
        char const* what;
        float a, d, s, r;
        // Five x, y pairs. The last row runs 18, +51.52 (28% of 184) to the peak, nothing for the
        // negative decay, +36.8 (20%) of sustain, +44.16 (24%) of release, ending at 150.48.
        std::vector<float> want;
    } const cases[] = {
        {"all times 0, sustain 1", 0, 0, 1, 0, {18, 94, 18, 26, 18, 26, 54.8f, 26, 54.8f, 94}},
        {"all at their maxima, sustain 0", 2, 4, 0, 8, {18, 94, 69.52f, 26, 121.04f, 94, 157.84f, 94, 202, 94}},
        {"beyond the maxima and below 0", 5, -1, 0.5f, 80, {18, 94, 69.52f, 26, 18 + 51.52f, 60, 106.32f, 60, 150.48f, 94}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> const p = e.points(c.a, c.d, c.s, c.r);
        // This has to stop the test on a mismatch, since the loop indexes both vectors.
        ASSERT_EQ(p.size(), c.want.size());
        for (std::size_t i = 0; i < p.size(); ++i)
            EXPECT_NEAR(p[i], c.want[i], 1e-3f) << i;
    }
    // Inset first, base line, the curve in accent, the frame last.
    ASSERT_EQ(e.canvas.draws.size(), 4u);
    EXPECT_EQ(e.canvas.draws[0].op, "fill");
    EXPECT_EQ(e.canvas.draws[0].argb, PageCanvas::color("inset"));
    EXPECT_EQ(e.canvas.draws[1].op, "line");
    EXPECT_FLOAT_EQ(e.canvas.draws[1].x, 14.0f);
    EXPECT_FLOAT_EQ(e.canvas.draws[1].w, 206.0f);
    EXPECT_EQ(e.canvas.draws[2].argb, PageCanvas::color("accent"));
    EXPECT_EQ(e.canvas.draws[3].op, "stroke");
}

}  // namespace
}  // namespace orvl::fx::test
