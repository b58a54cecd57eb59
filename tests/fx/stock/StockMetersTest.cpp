// The dynamics meters: feeding on the audio side, the strip with its peak
// holds (on a manual clock) and the transfer graph.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "OwnEffectKit.h"
#include "fx/stock/Meters.h"
#include "fx/stock/Params.h"

namespace orvl::fx::test {
namespace {

using dyn::Meters;
using namespace std::chrono_literals;

std::uint32_t role(char const* r) { return PageCanvas::color(r); }

// The strip and graph tests need an EffectDef to build a PageCanvas and a View; the single MIX
// parameter is enough for that.
EffectDef meterDef() {
    EffectDef d;
    d.id = "test.meters";
    d.params = {stock::pPct("MIX", 1.0f)};
    return d;
}

// The decay is e^(-n/2205) per block at 44.1 kHz, so it depends on the frames fed and not on how
// they are split into blocks.
TEST(StockMeters, PeaksFallByOneOverEIn50Ms) {
    Meters m;
    std::vector<float> loud(64, 0.0f), quiet(49, 0.0f);
    // The negative sample shows that the meter takes the magnitude: the peak reads +1, and the 53
    // frames after it in the same block do not lower it.
    loud[10] = -1.0f;
    std::vector<float> const right(64, 0.25f);
    m.input(loud.data(), right.data(), 64);
    EXPECT_EQ(m.inLeft.read(), 1.0f);
    EXPECT_EQ(m.inRight.read(), 0.25f);
    for (int k = 0; k < 45; ++k)  // 45 x 49 = 2205 frames, 50 ms at 44.1 kHz
        m.input(quiet.data(), quiet.data(), 49);
    EXPECT_NEAR(m.inLeft.read(), std::exp(-1.0), 1e-4);
    EXPECT_NEAR(m.inLeft.read(), 0.37f, 0.005f);
    EXPECT_EQ(m.inLeft.read(), m.inLeft.level) << "the shown copy is the level";
    EXPECT_EQ(m.outLeft.read(), 0.0f) << "output apart from input";

    // The right pointer holds a full-scale sample, so a reading of 0 shows that the count of 0
    // keeps the data from being looked at.
    m.output(quiet.data(), loud.data(), 0);
    EXPECT_EQ(m.outRight.read(), 0.0f) << "an empty block has no peak";
    float const kept = m.inLeft.read();
    // Null pointers have to be accepted when the count is 0.
    m.input(nullptr, nullptr, 0);
    EXPECT_EQ(m.inLeft.read(), kept) << "an empty block does not decay";

    m.rate = 88200.0f;
    Meters fast;
    fast.rate = 88200.0f;
    fast.input(loud.data(), loud.data(), 64);
    // At 88.2 kHz 50 ms is 4410 frames, so it takes 90 blocks of 49 instead of 45 to reach the
    // same 1/e.
    for (int k = 0; k < 90; ++k)
        fast.input(quiet.data(), quiet.data(), 49);
    EXPECT_NEAR(fast.inLeft.read(), std::exp(-1.0), 1e-4) << "the decay follows the rate";
}

// The result is the larger of the block's reduction, held to 0 to 200 dB with NaN taken as 0, and
// the old level after its decay over n frames. In the last row 10 dB falls to 10/e, about 3.68,
// which still beats the new 1 dB. With n at 0 nothing decays, but a larger value is still taken.
TEST(StockMeters, ReductionTakesTheBlocksLargest) {
    struct Case {
        float blockMax;
        int n;
        float before, shown;
    } const cases[] = {
        {12.0f, 64, 0.0f, 12.0f},
        {250.0f, 64, 0.0f, 200.0f},
        {-3.0f, 64, 0.0f, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 64, 0.0f, 0.0f},
        {6.0f, 0, 3.0f, 6.0f},
        {1.0f, 0, 3.0f, 3.0f},
        {1.0f, 2205, 10.0f, 10.0f * std::exp(-1.0f)},
    };
    for (Case const& c : cases) {
        Meters m;
        // Only the running level is preset; the expected value is read through the shown copy, so
        // reduction() has to publish its result.
        m.gr.level = c.before;
        m.reduction(c.blockMax, c.n);
        EXPECT_NEAR(m.gr.read(), c.shown, 1e-4) << c.blockMax << " over " << c.n;
    }
}

// The scale is linear in pieces of 22 pixels: 0 to -6, -6 to -12, -12 to -24 and -24 to -40 dB.
// Below that -50 dB lies at 129, on a line that would reach 140 at -60, but the result stops at
// 138. Levels over 0 dB stay at the top, 30.
TEST(StockMeters, StripScale) {
    struct Case {
        float db, y;
    } const cases[] = {
        {0, 30},     {-6, 52},   {-12, 74}, {-24, 96},   {-40, 118},      {-60, 138},
        {-80, 138},  {3, 30},    {-3, 41},  {-50, 129},  {-130, 138},     {-std::numeric_limits<float>::infinity(), 138},
    };
    for (Case const& c : cases)
        EXPECT_NEAR(dyn::stripY(c.db), c.y, 1e-3) << c.db;
}

TEST(StockMeters, StripLayout) {
    EffectDef const def = meterDef();
    Meters m;
    // The strip reads the shown copies, so the test writes these directly and skips the audio
    // side.
    m.inLeft.shown = 0.5f;
    m.outRight.shown = 0.25f;
    m.gr.shown = 12.0f;
    PageCanvas canvas(def);
    // The NaN leaves out the second threshold mark, which is why one mark is expected below.
    dyn::strip(canvas.view, m, -6.0f, std::numeric_limits<float>::quiet_NaN());
    std::vector<Draw> const meters = canvas.of("meter");
    ASSERT_EQ(meters.size(), 4u);
    float const xs[] = {3, 11, 34, 42};
    float const levels[] = {0.5f, 0, 0, 0.25f};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(meters[i].x, xs[i]);
        EXPECT_FLOAT_EQ(meters[i].y, 30);
        EXPECT_FLOAT_EQ(meters[i].w, 7);
        EXPECT_FLOAT_EQ(meters[i].h, 110);
        // Each meter gets its level and its peak hold; on the first draw the hold starts at the
        // level, so both are equal.
        EXPECT_EQ(meters[i].points, (std::vector<float>{levels[i], levels[i]}));
        EXPECT_TRUE(meters[i].vertical);
    }
    std::vector<Draw> const fills = canvas.of("fill");
    ASSERT_EQ(fills.size(), 3u) << "the bar's ground, its reduction, one mark";
    EXPECT_EQ(fills[0].argb, role("inset"));
    EXPECT_FLOAT_EQ(fills[0].h, 110);
    EXPECT_EQ(fills[1].argb, role("warn"));
    EXPECT_FLOAT_EQ(fills[1].x, 22);
    EXPECT_FLOAT_EQ(fills[1].y, 30);
    EXPECT_FLOAT_EQ(fills[1].h, 55) << "12 dB fills half of the bar";
    EXPECT_EQ(fills[2].argb, role("accent"));
    EXPECT_FLOAT_EQ(fills[2].x, 1);
    // The mark sits at stripY(-6), which is 52.
    EXPECT_NEAR(fills[2].y, 52, 1e-3);
    EXPECT_FLOAT_EQ(fills[2].w, 19);
    std::vector<Draw> const texts = canvas.of("text");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "IN");
    EXPECT_FLOAT_EQ(texts[0].y, 141);
    EXPECT_EQ(texts[0].align, 1u);
    EXPECT_EQ(texts[1].text, "OUT");
    EXPECT_FLOAT_EQ(texts[1].x, 29);
    EXPECT_EQ(texts[1].argb, role("text-dim"));

    // The bar is linear, 110 pixels for 24 dB, and full beyond that. At 0.01 dB it is left out, at
    // 0.02 dB it is drawn.
    struct Case {
        float reduction, barHeight;  // -1: no bar
    } const bars[] = {{0.01f, -1}, {0.02f, 0.02f / 24 * 110}, {24, 110}, {60, 110}};
    for (auto const& c : bars) {
        PageCanvas other(def);
        m.gr.shown = c.reduction;
        dyn::strip(other.view, m, -6.0f, -12.0f);
        std::vector<Draw> const f = other.of("fill");
        // Both thresholds are finite here, so the ground and two marks make three fills, and the
        // reduction bar, when drawn, comes second as the fourth.
        ASSERT_EQ(f.size(), c.barHeight < 0 ? 3u : 4u) << c.reduction;
        if (c.barHeight >= 0) {
            EXPECT_NEAR(f[1].h, c.barHeight, 1e-4);
        }
        EXPECT_FLOAT_EQ(f.back().x, 32) << "mark B";
        EXPECT_NEAR(f.back().y, 74, 1e-3);
    }
}

TEST(StockMeters, HoldLastsFourTenthsThenFalls) {
    EffectDef const def = meterDef();
    Meters m;
    std::vector<float> full(64, 1.0f), silent(64, 0.0f);
    // The time is made up and handed to strip(), so the holds can be checked without waiting.
    Meters::Clock::time_point const t0 = Meters::Clock::time_point{} + 1000s;
    m.input(full.data(), full.data(), 64);
    struct Step {
        std::chrono::milliseconds at;
        // After 0.4 s the hold shrinks by a factor of 0.02 per second: at 500 ms it is 0.02^0.1,
        // about 0.68, and at 1400 ms 0.02.
        float held;
    } const steps[] = {{0ms, 1.0f}, {300ms, 1.0f}, {400ms, 1.0f}, {500ms, static_cast<float>(std::pow(0.02, 0.1))}, {1400ms, 0.02f}};
    for (Step const& s : steps) {
        PageCanvas canvas(def);
        dyn::strip(canvas.view, m, NAN, NAN, t0 + s.at);
        std::vector<Draw> const meters = canvas.of("meter");
        ASSERT_EQ(meters.size(), 4u);
        // The hold does not sink under the live level. At 500 ms it is 0.68 over a level of 0.65;
        // at 1400 ms the level is still e^(-1280/2205), about 0.56, so that is expected and not
        // 0.02.
        EXPECT_NEAR(meters[0].points[1], std::max(s.held, meters[0].points[0]), 1e-4) << s.at.count() << " ms";
        for (int k = 0; k < 5; ++k)
            m.input(silent.data(), silent.data(), 64);
    }
    // A louder block takes the hold at once.
    m.input(full.data(), full.data(), 64);
    View none;
    none.effect = &def;
    dyn::strip(none, m, NAN, NAN, t0 + 2000ms);
    EXPECT_EQ(m.holds[0].peak, 1.0f) << "without a canvas the holds still move";
    EXPECT_EQ(m.holds[0].time, t0 + 2000ms);
    EXPECT_EQ(m.holds[2].peak, 0.0f) << "the output never rose";
}

TEST(StockMeters, TransferGraph) {
    EffectDef const def = meterDef();
    // A 4:1 compressor above -24 dB: 0 dB in gives -18 dB out.
    auto const curve = [](float db) { return db > -24.0f ? -24.0f + (db + 24.0f) / 4.0f : db; };
    // X and Y map -60 to 0 dB onto the 76 pixels and hold higher levels at the edge.
    auto const X = [](float db) { return 10 + 76 * (std::min(db, 0.0f) + 60) / 60; };
    auto const Y = [](float db) { return 20 + 76 - 76 * (std::min(db, 0.0f) + 60) / 60; };
    struct Case {
        char const* name;
        float level, threshold;
        bool dot;
    } const cases[] = {
        {"a level on the curve", 0.1f, -24, true},
        {"silence", 0.0f, -24, false},
        {"not a number", NAN, NAN, false},
        {"above 0 dB", 2.0f, -24, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        PageCanvas canvas(def);
        dyn::transfer(canvas.view, 10, 20, 76, -60, 12, c.threshold, c.level, curve);
        std::vector<Draw> const lines = canvas.of("line");
        bool const mark = std::isfinite(c.threshold);
        // The order is fixed: a vertical and a horizontal line for each grid level, then the
        // diagonal, then the threshold if it is finite.
        ASSERT_EQ(lines.size(), 8u + 1u + (mark ? 1u : 0u)) << "grid at -12, -24, -36 and -48, the diagonal";
        float const gx[] = {-12, -24, -36, -48};
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(lines[2 * static_cast<std::size_t>(k)].x, 10 + 76 * (60 + gx[k]) / 60, 1e-3);
            EXPECT_NEAR(lines[2 * static_cast<std::size_t>(k) + 1].y, 20 + 76 - 76 * (60 + gx[k]) / 60, 1e-3);
        }
        EXPECT_FLOAT_EQ(lines[8].x, 10);
        EXPECT_FLOAT_EQ(lines[8].y, 96);
        if (mark) {
            EXPECT_NEAR(lines[9].x, 10 + 76 * 36.0f / 60, 1e-3);
            EXPECT_EQ(lines[9].argb, role("text-dim"));
        }
        std::vector<Draw> const poly = canvas.of("polyline");
        ASSERT_EQ(poly.size(), 1u);
        // The curve has a point every two pixels: 38 segments, so the last point's x is at index
        // 76.
        EXPECT_EQ(poly[0].points.size(), 2u * 39) << "39 points at size 76";
        EXPECT_FLOAT_EQ(poly[0].points[0], 10);
        EXPECT_FLOAT_EQ(poly[0].points[1], 96);
        EXPECT_NEAR(poly[0].points[76], 86, 1e-4);
        EXPECT_NEAR(poly[0].points[77], 20 + 76 - 76 * (60 - 24 + 6) / 60.0f, 1e-3);
        std::vector<Draw> const fills = canvas.of("fill");
        ASSERT_EQ(fills.size(), c.dot ? 2u : 1u);
        EXPECT_EQ(fills[0].argb, role("inset"));
        if (c.dot) {
            float const k = 20 * std::log10(c.level);
            EXPECT_NEAR(fills[1].x, X(k) - 3, 1e-3);
            // The curve is asked for the level as it is, not held to 0 dB: a level of 2 is +6 dB,
            // so the dot lies at the right edge, at the height of about -16.5 dB.
            EXPECT_NEAR(fills[1].y, Y(curve(k)) - 3, 1e-3);
            EXPECT_FLOAT_EQ(fills[1].w, 6);
            EXPECT_EQ(fills[1].argb, role("text"));
        }
        EXPECT_EQ(canvas.of("stroke").size(), 1u);
    }
    PageCanvas small(def);
    dyn::transfer(small.view, 0, 0, 10, -60, 12, NAN, 0.5f, curve);
    // Two pixels a segment would give five at size 10, so the minimum of eight applies.
    EXPECT_EQ(small.of("polyline")[0].points.size(), 2u * 9) << "at least eight segments";
}

}  // namespace
}  // namespace orvl::fx::test
