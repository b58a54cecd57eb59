// The page kit on a recording canvas: value texts for any index, the dial,
// the box, the field, the response curve, the faceplate and its layout.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "OwnEffectKit.h"
#include "StockKit.h"
#include "fx/EffectDef.h"
#include "fx/stock/Faceplate.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx::test {
namespace {

// The indices follow the order of the parameters in pageDef(); kParams is their count and also the
// first index off the list.
enum : int { kLevel, kSwitch, kMode, kFreq, kParams };

// One parameter of each kind the page kit shows differently: a level, a switch, a list and a
// frequency on a log curve. The default of FREQ, 632.456, is the square root of 20 x 20000, the
// middle of its log travel.
EffectDef pageDef() {
    EffectDef d;
    d.id = "test.stock-pages";
    d.name = "Page Kit";
    d.params = {stock::pPct("LEVEL", 0.5f), stock::pOnOff("SWITCH", 1.0f),
                stock::pList("MODE", 0.0f, {"Mono", "Stereo", "Wide"}), hz("FREQ", 20.0f, 20000.0f, 632.456f)};
    return d;
}

std::uint32_t role(char const* r) { return PageCanvas::color(r); }

// ---- Value texts ----

TEST(StockPageText, AnyIndexAskTheEffectFirst) {
    EffectDef def = pageDef();
    PageCanvas canvas(def);
    canvas.values[kLevel] = 0.25;
    EXPECT_EQ(page::valueText(canvas.view, kLevel), "25%");
    // The index kParams is one past the last parameter, and -1 lies before the first; both have to
    // give an empty text without reading out of bounds.
    EXPECT_EQ(page::valueText(canvas.view, kParams), "") << "no hook: nothing for an index off the list";
    EXPECT_EQ(page::valueText(canvas.view, -1), "");

    std::vector<int> asked;
    std::vector<float> seen;
    // The hook notes the index it was asked for and copies the values it was given, so the checks
    // below can see what the page kit passed. It has a text for index 7 and leaves the rest to the
    // parameters.
    def.textWith = [&](std::uint32_t i, float const* v) {
        asked.push_back(static_cast<int>(i));
        seen.assign(v, v + kParams);
        return i == 7 ? std::string("seven") : std::string();
    };
    // A list's value runs from 0 to 1 over its entries, so 1.7 has to arrive at the hook as 1.
    canvas.values[kMode] = 1.7;  // held to the range
    EXPECT_EQ(page::valueText(canvas.view, 7), "seven");
    EXPECT_EQ(page::valueText(canvas.view, kLevel), "25%") << "an empty text falls back to the parameter's";
    // The hook is asked for a real parameter as well, before the parameter's own text is used.
    EXPECT_EQ(asked, (std::vector<int>{7, kLevel}));
    EXPECT_EQ(seen[kMode], 1.0f);
    EXPECT_EQ(seen[kLevel], 0.25f);

    View bare;  // no canvas: the defaults
    bare.effect = &def;
    // The view has no canvas to read values from, so LEVEL shows its default of 50% and not the
    // 25% set on the canvas; the hook gets the default too.
    EXPECT_EQ(page::valueText(bare, kLevel), "50%");
    EXPECT_EQ(seen[kLevel], 0.5f);

    EffectDef empty;
    // The pointer starts out non-null, so finding it null at the end proves that the hook was
    // called and was given no values.
    float const* got = &seen[0];
    empty.textWith = [&](std::uint32_t, float const* v) {
        got = v;
        return std::string();
    };
    View none;
    none.effect = &empty;
    EXPECT_EQ(page::valueText(none, 0), "");
    EXPECT_EQ(got, nullptr) << "no parameters: no values";
}

// ---- Dial ----

TEST(StockDial, GeometryOfTheCell) {
    EffectDef const def = pageDef();
    struct Case {
        // The radius shrinks with the cell, and the label gets half the cell's height less one
        // pixel: 32.5 / 2 - 1 = 15.25.
        float h, r, textH;
    } const cases[] = {{32.5f, 12.0f, 15.25f}, {20.0f, 7.0f, 9.0f}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.h);
        PageCanvas canvas(def);
        page::dial(canvas.view, 4, 28, 152, c.h, kLevel, "");
        std::vector<Draw> const poly = canvas.of("polyline");
        ASSERT_GE(poly.size(), 1u);
        ASSERT_EQ(poly[0].points.size(), 48u) << "a track of 24 points";
        // The dial's left edge is 10 pixels inside the cell and its centre is halfway down, so at
        // the full radius of 12 the centre lies at 26, 44.25.
        float const cx = 4 + 10 + c.r, cy = 28 + c.h / 2;
        // The track sweeps 270 degrees, from 135 to 405. As y grows downwards, it starts at the
        // lower left and runs over the top to the lower right. Index 46 is the x of the last of
        // the 24 points.
        EXPECT_NEAR(poly[0].points[0], cx + c.r * std::cos(135 * 3.1415927f / 180), 1e-4);
        EXPECT_NEAR(poly[0].points[1], cy + c.r * std::sin(135 * 3.1415927f / 180), 1e-4);
        EXPECT_NEAR(poly[0].points[46], cx + c.r * std::cos(405 * 3.1415927f / 180), 1e-4);
        std::vector<Draw> const texts = canvas.of("text");
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].text, "LEVEL");
        EXPECT_FLOAT_EQ(texts[0].x, cx + c.r + 8);
        EXPECT_FLOAT_EQ(texts[0].y, 29);
        // The text runs to two pixels before the cell's right edge: with the radius of 12 it
        // starts at 46 and is 156 - 46 - 2 = 108 wide.
        EXPECT_FLOAT_EQ(texts[0].w, 4 + 152 - (cx + c.r + 8) - 2);
        EXPECT_FLOAT_EQ(texts[0].h, c.textH);
        EXPECT_EQ(texts[0].size, 16u);
        EXPECT_EQ(texts[1].text, "50%");
        EXPECT_FLOAT_EQ(texts[1].y, cy) << "the value starts at the middle";
        EXPECT_EQ(texts[1].size, 18u);
    }
    PageCanvas canvas(def);
    // dialRow() takes just a position; the numbers below are those of a cell 152 wide and 32.5
    // high at the same place.
    page::dialRow(canvas.view, kLevel, "", 4, 28);
    std::vector<Draw> const texts = canvas.of("text");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_FLOAT_EQ(texts[0].x, 46) << "a row's texts start 42 right of it, 108 wide";
    EXPECT_FLOAT_EQ(texts[0].w, 108);
    std::vector<Draw> const needle = canvas.of("line");
    ASSERT_EQ(needle.size(), 1u);
    EXPECT_FLOAT_EQ(needle[0].x, 26) << "centre 22 right of the row";
    EXPECT_FLOAT_EQ(needle[0].y, 44.25f);
}

// The needle stands at 135 + 270 x the value's place in its range, and the lit arc grows with it
// from the track's start: no arc at 0, 13 points at one half, all 24 at the maximum. Focus and
// editing change the colours and the highlight, but leave the geometry alone.
TEST(StockDial, ArcNeedleAndColours) {
    EffectDef const def = pageDef();
    struct Case {
        char const* name;
        double value;
        int index, cursor;
        bool editing;
        std::size_t arcPoints;  // 0: none
        float needleDegrees;
        std::string label, value_;
        std::uint32_t track, arc, needle, labelColor, valueColor;
        // A focused dial gets a strip 4 wide, an edited one a highlight over the whole cell width
        // of 152.
        int highlightWidth;  // 0: none
    };
    std::uint32_t const on = role("on-accent");
    // Editing recolours a dial just when the cursor is on it, as the row edited elsewhere shows.
    // The log row puts 632.456 Hz at half travel, 270 degrees, straight up. An index off the list
    // still draws its track and its needle at the minimum, with the label it was given and no
    // value.
    Case const cases[] = {
        {"at the minimum", 0.0, kLevel, -1, false, 0, 135, "LEVEL", "0%", role("line"), 0, role("text"),
         role("text-dim"), role("text"), 0},
        {"just above 0.002", 0.0021, kLevel, -1, false, 3, 135 + 270 * 0.0021f, "LEVEL", "0%", role("line"),
         role("accent"), role("text"), role("text-dim"), role("text"), 0},
        {"at the maximum", 1.0, kLevel, -1, false, 24, 405, "LEVEL", "100%", role("line"), role("accent"),
         role("text"), role("text-dim"), role("text"), 0},
        {"focused", 0.5, kLevel, kLevel, false, 13, 270, "LEVEL", "50%", role("line"), role("accent"), role("text"),
         role("text-dim"), role("accent"), 4},
        {"edited", 0.5, kLevel, kLevel, true, 13, 270, "LEVEL", "50%", withAlpha(on, 0.35), on, on,
         withAlpha(on, 0.7), on, 152},
        {"edited elsewhere", 0.5, kLevel, kMode, true, 13, 270, "LEVEL", "50%", role("line"), role("accent"),
         role("text"), role("text-dim"), role("text"), 0},
        {"on a log curve", 632.456, kFreq, -1, false, 13, 270, "FREQ", "632 Hz", role("line"), role("accent"),
         role("text"), role("text-dim"), role("text"), 0},
        {"no such parameter", 0.0, 9, -1, false, 0, 135, "GONE", "", role("line"), 0, role("text"), role("text-dim"),
         role("text"), 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        PageCanvas canvas(def);
        // Index 9 has no slot among the values, so nothing is stored for it.
        if (c.index < kParams)
            canvas.values[static_cast<std::size_t>(c.index)] = c.value;
        canvas.view.cursor = c.cursor;
        canvas.view.editing = c.editing;
        // An empty label stands for the parameter's own name; index 9 has none to fall back on, so
        // it is given one.
        page::dial(canvas.view, 4, 28, 152, 32.5f, c.index, c.index == 9 ? "GONE" : "");
        std::vector<Draw> const fills = canvas.of("fill");
        if (c.highlightWidth) {
            ASSERT_EQ(fills.size(), 1u);
            EXPECT_FLOAT_EQ(fills[0].w, static_cast<float>(c.highlightWidth));
            // The highlight leaves a pixel free above and below: 28 + 1, and 32.5 - 2 = 30.5 high.
            EXPECT_FLOAT_EQ(fills[0].y, 29);
            EXPECT_FLOAT_EQ(fills[0].h, 30.5f);
            EXPECT_EQ(fills[0].argb, role("accent"));
        } else {
            EXPECT_TRUE(fills.empty());
        }
        std::vector<Draw> const poly = canvas.of("polyline");
        ASSERT_EQ(poly.size(), c.arcPoints ? 2u : 1u);
        EXPECT_EQ(poly[0].argb, c.track);
        if (c.arcPoints) {
            EXPECT_EQ(poly[1].points.size(), 2 * c.arcPoints);
            EXPECT_EQ(poly[1].argb, c.arc);
        }
        std::vector<Draw> const needle = canvas.of("line");
        ASSERT_EQ(needle.size(), 1u);
        float const a = c.needleDegrees * 3.1415927f / 180;
        // For a line, w and h record its end point, not its size. The needle is 10 long, two short
        // of the radius: at 270 degrees it ends at 26, 34.25.
        EXPECT_NEAR(needle[0].w, 26 + 10 * std::cos(a), 1e-3);
        EXPECT_NEAR(needle[0].h, 44.25f + 10 * std::sin(a), 1e-3);
        EXPECT_EQ(needle[0].argb, c.needle);
        std::vector<Draw> const texts = canvas.of("text");
        ASSERT_EQ(texts.size(), c.value_.empty() ? 1u : 2u) << "an empty text is not drawn";
        EXPECT_EQ(texts[0].text, c.label);
        EXPECT_EQ(texts[0].argb, c.labelColor);
        if (!c.value_.empty()) {
            EXPECT_EQ(texts[1].text, c.value_);
            EXPECT_EQ(texts[1].argb, c.valueColor);
        }
    }
}

// Each drawing call of the kit has to return early when the view has no canvas.
TEST(StockDial, NothingWithoutACanvas) {
    EffectDef const def = pageDef();
    PageCanvas canvas(def);
    View none;
    // The recording canvas is still the view's host and the cursor is on LEVEL, so the calls get a
    // view that is complete but for the canvas.
    none.host = &canvas;
    none.effect = &def;
    none.cursor = kLevel;
    page::dial(none, 4, 28, 152, 32.5f, kLevel, "");
    page::box(none, 4, 28, 108, 33, kLevel, "", false);
    page::field(none, 4, 28, 108, 33, kLevel, "", false);
    page::curve(none, 4, 28, 100, 60, [](float) { return 0.0f; }, -24, 24);
    page::faceplate(none, {{0, 1}}, {}, 152, "info");
    EXPECT_TRUE(canvas.draws.empty());
}

// ---- Box and field ----

TEST(StockBox, BackgroundTextsAndLevelBar) {
    EffectDef const def = pageDef();
    std::uint32_t const on = role("on-accent");
    struct Case {
        char const* name;
        int index;
        double value;
        int cursor;
        bool editing, dim;
        // The order matters, as the checks go by index: the highlight lies over the background and
        // under the bar, and the bar's track and the bar come last.
        std::vector<std::uint32_t> fills;  // in order: background, highlight, bar track, bar
        std::vector<float> fillWidths;
        std::string valueText;
        std::uint32_t labelColor, valueColor;
        float barHeight;  // -1: no bar
    };
    // A switch that is on fills its box with the good colour and keeps its dark texts even when
    // focused and dimmed. Elsewhere focus wins over dimming for the value's colour. Values beyond
    // the range are held to it: MODE at 2 reads as its last entry, LEVEL at 1.7 as 100% with a
    // full bar.
    Case const cases[] = {
        {"a switch that is on", kSwitch, 1, -1, false, false, {role("good")}, {108}, "On",
         withAlpha(role("base"), 0.75), role("base"), -1},
        {"a switch that is on, focused", kSwitch, 1, kSwitch, false, true, {role("good"), role("accent")}, {108, 4},
         "On", withAlpha(role("base"), 0.75), role("base"), -1},
        {"a switch that is off", kSwitch, 0, -1, false, false, {role("inset")}, {108}, "Off", role("text-dim"),
         role("text"), -1},
        {"a list", kMode, 2, -1, false, false, {role("inset")}, {108}, "Wide", role("text-dim"), role("text"), -1},
        {"a level at 0", kLevel, 0, -1, false, false,
         {role("inset"), withAlpha(role("line"), 0.8), role("accent")}, {108, 3, 3}, "0%", role("text-dim"),
         role("text"), 0},
        {"a level beyond 1", kLevel, 1.7, -1, false, false,
         {role("inset"), withAlpha(role("line"), 0.8), role("accent")}, {108, 3, 3}, "100%", role("text-dim"),
         role("text"), 25},
        {"dimmed", kLevel, 0.5, -1, false, true,
         {role("inset"), withAlpha(role("line"), 0.8), role("accent")}, {108, 3, 3}, "50%", role("text-dim"),
         role("text-dim"), 12.5f},
        {"dimmed but focused", kLevel, 0.5, kLevel, false, true,
         {role("inset"), role("accent"), withAlpha(role("line"), 0.8), role("accent")}, {108, 4, 3, 3}, "50%",
         role("text-dim"), role("accent"), 12.5f},
        {"edited", kLevel, 0.5, kLevel, true, false,
         {role("inset"), role("accent"), withAlpha(role("line"), 0.8), on}, {108, 108, 3, 3}, "50%",
         withAlpha(on, 0.7), on, 12.5f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        PageCanvas canvas(def);
        canvas.values[static_cast<std::size_t>(c.index)] = c.value;
        canvas.view.cursor = c.cursor;
        canvas.view.editing = c.editing;
        page::box(canvas.view, 4, 28, 108, 33, c.index, "", c.dim);
        std::vector<Draw> const fills = canvas.of("fill");
        ASSERT_EQ(fills.size(), c.fills.size());
        for (std::size_t i = 0; i < fills.size(); ++i) {
            EXPECT_EQ(fills[i].argb, c.fills[i]) << i;
            EXPECT_FLOAT_EQ(fills[i].w, c.fillWidths[i]) << i;
        }
        // The background keeps a pixel free above and below: 28 + 1, and 33 - 2 = 31.
        EXPECT_FLOAT_EQ(fills[0].y, 29);
        EXPECT_FLOAT_EQ(fills[0].h, 31);
        // A highlight may come before them, so the track and the bar are found from the end of the
        // list.
        if (c.barHeight >= 0) {
            Draw const& track = fills[fills.size() - 2];
            Draw const& bar = fills.back();
            // The track ends three pixels inside the box's right edge: 106 + 3 + 3 = 4 + 108.
            EXPECT_FLOAT_EQ(track.x, 106);
            EXPECT_FLOAT_EQ(track.y, 32);
            EXPECT_FLOAT_EQ(track.h, 25);
            EXPECT_FLOAT_EQ(bar.h, c.barHeight);
            // The track's foot is 32 + 25 = 57; at 50% the bar is 12.5 high, so its top is at
            // 44.5.
            EXPECT_FLOAT_EQ(bar.y + bar.h, 57) << "the bar rises from the bottom";
        }
        std::vector<Draw> const texts = canvas.of("text");
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].text, def.params[static_cast<std::size_t>(c.index)].name);
        EXPECT_FLOAT_EQ(texts[0].x, 12);
        EXPECT_FLOAT_EQ(texts[0].y, 29);
        // The texts end at 12 + 90 = 102, clear of the level bar at 106.
        EXPECT_FLOAT_EQ(texts[0].w, 90);
        EXPECT_FLOAT_EQ(texts[0].h, 15.5f);
        EXPECT_EQ(texts[0].argb, c.labelColor);
        EXPECT_EQ(texts[1].text, c.valueText);
        // Label and value share the background's height equally: 29 + 31 / 2 = 44.5.
        EXPECT_FLOAT_EQ(texts[1].y, 44.5f);
        EXPECT_EQ(texts[1].argb, c.valueColor);
    }
}

// Unlike a box, a field has no background of its own, so a plain or dimmed one draws nothing but
// its two texts.
TEST(StockField, LabelOverValue) {
    EffectDef const def = pageDef();
    std::uint32_t const on = role("on-accent");
    struct Case {
        char const* name;
        int cursor;
        bool editing, dim;
        float highlight;  // width, 0: none
        std::uint32_t labelColor, valueColor;
    } const cases[] = {
        {"plain", -1, false, false, 0, role("text-dim"), role("text")},
        {"dimmed", -1, false, true, 0, role("text-dim"), role("text-dim")},
        {"focused", kMode, false, true, 4, role("text-dim"), role("accent")},
        {"edited", kMode, true, false, 99, withAlpha(on, 0.7), on},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        PageCanvas canvas(def);
        // Three entries spread over 0 to 1 put the second, Stereo, at 0.5.
        canvas.values[kMode] = 0.5;
        canvas.view.cursor = c.cursor;
        canvas.view.editing = c.editing;
        page::field(canvas.view, 118, 94, 99, 33, kMode, "WIDTH", c.dim);
        std::vector<Draw> const fills = canvas.of("fill");
        ASSERT_EQ(fills.size(), c.highlight > 0 ? 1u : 0u);
        if (!fills.empty()) {
            EXPECT_FLOAT_EQ(fills[0].w, c.highlight);
            // The highlight is inset by two pixels here, not one as in a box: 94 + 2, and 33 - 4 =
            // 29 high.
            EXPECT_FLOAT_EQ(fills[0].y, 96);
            EXPECT_FLOAT_EQ(fills[0].h, 29);
        }
        std::vector<Draw> const texts = canvas.of("text");
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].text, "WIDTH");
        EXPECT_FLOAT_EQ(texts[0].x, 126);
        EXPECT_FLOAT_EQ(texts[0].y, 96);
        EXPECT_FLOAT_EQ(texts[0].w, 89);
        EXPECT_FLOAT_EQ(texts[0].h, 14.5f);
        EXPECT_EQ(texts[0].argb, c.labelColor);
        EXPECT_EQ(texts[1].text, "Stereo");
        // The value starts halfway down the inset height: 96 + 29 / 2 = 110.5.
        EXPECT_FLOAT_EQ(texts[1].y, 110.5f);
        EXPECT_EQ(texts[1].argb, c.valueColor);
    }
}

// ---- Curve ----

TEST(StockCurve, GridZeroLineAndPoints) {
    EffectDef const def = pageDef();
    struct Case {
        char const* name;
        float w, lo, hi, level;
        std::size_t points;
        // The 0 dB line lies at 20 + 60 x hi / (hi - lo): for -36 to 24 dB that is 20 + 60 x 0.4 =
        // 44. It is left out when 0 dB is an end of the range.
        float zeroY;  // -1: none
        // A level outside the range is held to its edge, 20 at the top or 80 at the bottom, and
        // NaN is drawn at the bottom.
        float pointY;
    } const cases[] = {
        {"100 wide", 100, -36, 24, 0, 51, 20 + 60 * 0.4f, 20 + 60 * 0.4f},
        {"constant at the top", 100, -36, 24, 24, 51, 44, 20},
        {"below the floor", 100, -36, 24, -50, 51, 44, 80},
        {"not a number", 100, -36, 24, NAN, 51, 44, 80},
        {"all above 0 dB", 152, 0, 24, 6, 77, -1, 20 + 60 * 0.75f},
        {"all below 0 dB", 97, -48, 0, 6, 49, -1, 20},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        PageCanvas canvas(def);
        std::vector<float> asked;
        // The callback notes each frequency it is asked for, which shows both the number of calls
        // and the spacing from 20 Hz to 20 kHz.
        page::curve(canvas.view, 10, 20, c.w, 60, [&](float hz) {
            asked.push_back(hz);
            return c.level;
        }, c.lo, c.hi);
        EXPECT_EQ(asked.size(), c.points) << "called once a point";
        EXPECT_NEAR(asked.front(), 20, 1e-3);
        EXPECT_NEAR(asked.back(), 20000, 0.1);
        for (std::size_t i = 1; i < asked.size(); ++i)
            EXPECT_GT(asked[i], asked[i - 1]);
        std::vector<Draw> const lines = canvas.of("line");
        // Three upright lines come first, then the 0 dB line if there is one.
        ASSERT_EQ(lines.size(), c.zeroY >= 0 ? 4u : 3u);
        if (c.w == 100) {
            // On the log axis 100 Hz lies at log10(100 / 20) / 3 = 0.233 of the width; 1 kHz and
            // 10 kHz follow at 0.566 and 0.900.
            EXPECT_NEAR(lines[0].x, 10 + 23.299, 1e-3);
            EXPECT_NEAR(lines[1].x, 10 + 56.63, 1e-2);
            EXPECT_NEAR(lines[2].x, 10 + 89.97, 1e-2);
        }
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(lines[i].y, 20);
            // The h of a line is the y of its end, 20 + 60, not its length.
            EXPECT_FLOAT_EQ(lines[i].h, 80) << "from the top to the bottom";
            EXPECT_EQ(lines[i].argb, role("line"));
        }
        if (c.zeroY >= 0) {
            EXPECT_NEAR(lines[3].y, c.zeroY, 1e-4);
            EXPECT_EQ(lines[3].argb, role("text-dim"));
        }
        std::vector<Draw> const poly = canvas.of("polyline");
        ASSERT_EQ(poly.size(), 1u);
        ASSERT_EQ(poly[0].points.size(), 2 * c.points);
        EXPECT_FLOAT_EQ(poly[0].points[0], 10);
        // The number of segments is half the width, rounded down: 97 gives 48, so the points are
        // 2.02 apart and the last still meets the right edge.
        EXPECT_FLOAT_EQ(poly[0].points[2], 10 + c.w / static_cast<float>(c.points - 1)) << "about two pixels apart";
        EXPECT_FLOAT_EQ(poly[0].points[2 * c.points - 2], 10 + c.w);
        EXPECT_NEAR(poly[0].points[1], c.pointY, 1e-4);
        EXPECT_EQ(poly[0].argb, role("accent"));
        // The ground has to come first and the border last, or the ground would cover the curve
        // and the curve would cross the border.
        ASSERT_EQ(canvas.draws.front().op, "fill");
        EXPECT_EQ(canvas.draws.front().argb, role("inset"));
        EXPECT_EQ(canvas.draws.back().op, "stroke");
        EXPECT_EQ(canvas.draws.back().argb, role("line"));
    }
}

// ---- Faceplate ----

TEST(StockFaceplate, LayoutGivesPagesAndCursor) {
    using acvplate::Section;
    // The cursor follows the rows as read. The page's items keep that order up to six; with seven
    // or eight, the first three of each row come first and the fourth column follows, so {0, 1, 2,
    // 3}, {4, 5, 6} becomes 0, 1, 2, 4, 5, 6, 3. A third row is missing from the items but the
    // cursor still reaches it.
    struct Case {
        char const* name;
        std::vector<std::vector<std::int32_t>> rows;
        std::vector<std::uint32_t> items, cursor;
    } const cases[] = {
        {"two rows of four", {{0, 1, 2, 3}, {4, 5, 6, 7}}, {0, 1, 2, 4, 5, 6, 3, 7}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"four and two", {{0, 1, 2, 3}, {4, 5}}, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},
        {"four and three", {{0, 1, 2, 3}, {4, 5, 6}}, {0, 1, 2, 4, 5, 6, 3}, {0, 1, 2, 3, 4, 5, 6}},
        {"three and three", {{0, 1, 2}, {3, 4, 5}}, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},
        {"two and four", {{0, 1}, {2, 3, 4, 5}}, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},
        {"one row", {{8}}, {8}, {8}},
        {"one row of five", {{0, 1, 2, 3, 4}}, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}},
        {"a third row stays off the page", {{0, 1, 2}, {3, 4}, {5, 6}}, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4, 5, 6}},
        {"no rows", {}, {}, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EffectDef def = pageDef();
        // Old pages and an old cursor are set beforehand, so a layout that added to them would
        // show.
        def.pages = {{"old", {9}}};
        def.cursor = {9, 9};
        acvplate::layout(def, {Section{"Delay", c.rows}});
        ASSERT_EQ(def.pages.size(), 1u);
        EXPECT_EQ(def.pages[0].name, "Delay");
        EXPECT_EQ(def.pages[0].params, c.items);
        EXPECT_EQ(def.cursor, c.cursor) << "replaced, never appended to";
        EXPECT_EQ(def.params.size(), 4u) << "the rest of the description stays";
    }
    // Each section becomes a page of its own, and the cursor runs through all of them in order.
    EffectDef def = pageDef();
    acvplate::layout(def, {Section{"A", {{0, 1, 2, 3}}}, Section{"B", {{4, 5, 6, 7}}}, Section{"C", {{8}}}});
    EXPECT_EQ(def.cursor, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(def.pages.size(), 3u);
}

TEST(StockFaceplate, TitleBandAndColumnsOfDials) {
    struct Case {
        char const* name;
        // The info is shown when an estimated width by bytes fits. The name of 20 bytes and eight
        // bytes of info end at 312, the right edge of the title (8 + 304); a ninth byte would end
        // at 321, so the whole info is dropped, not shortened.
        std::string effect, info;
        bool infoShown;
    } const cases[] = {
        {"fits", "Classic Reverb Large", "4.5 s", true},
        {"fits exactly", "Classic Reverb Large", "12345678", true},  // 8 + 11 x 20 + 12 + 9 x 8 = 312
        {"one byte more", "Classic Reverb Large", "123456789", false},
        {"no info", "Classic Reverb Large", "", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EffectDef def = pageDef();
        def.name = c.effect;
        PageCanvas canvas(def);
        // The fifth entry of the first bank repeats LEVEL and has to be cut, as a bank holds four
        // cells. The pair gives parameter 2 the label TYPE in place of its own name.
        page::faceplate(canvas.view, {{0, 1, 2, 3, 0}, {3}}, {{2, "TYPE"}}, 102, c.info);
        std::vector<Draw> const texts = canvas.of("text");
        ASSERT_GE(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, c.effect);
        EXPECT_FLOAT_EQ(texts[0].x, 8);
        EXPECT_FLOAT_EQ(texts[0].w, 304);
        EXPECT_EQ(texts[0].size, 22u);
        // Without the info the second text is the first dial's label, so the text itself is
        // compared and not just the count.
        bool const shown = texts.size() > 1 && texts[1].text == c.info;
        EXPECT_EQ(shown, c.infoShown);
        if (shown) {
            EXPECT_FLOAT_EQ(texts[1].x, 160);
            EXPECT_EQ(texts[1].align, 2u);
            EXPECT_EQ(texts[1].argb, role("text-dim"));
        }
        std::vector<Draw> const needles = canvas.of("line");
        // Each dial draws one line, its needle, so the lines count the cells and give their
        // centres.
        ASSERT_EQ(needles.size(), 5u) << "four cells of the first bank, one of the second";
        // The rows are 32.5 apart from y 28, and a needle starts at the middle of its row, 16.25
        // further down.
        float const ys[] = {28, 60.5f, 93, 125.5f};
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(needles[static_cast<std::size_t>(i)].y, ys[i] + 16.25f) << i;
        EXPECT_FLOAT_EQ(needles[0].x, 26);
        // The second bank starts 106 to the right of the first, the cell width of 102 and a gap of
        // 4; its dial's centre is 22 further in, as in any row.
        EXPECT_FLOAT_EQ(needles[4].x, 110 + 22) << "the second bank at x 110";
        EXPECT_EQ(canvas.texts("TYPE").size(), 1u) << "the label override";
        EXPECT_EQ(canvas.texts("MODE").size(), 0u);
    }
}

}  // namespace
}  // namespace orvl::fx::test
