// The Classic effects' pages on the recording canvas: the drive page with
// and without its extra row, the EQ page, the transfer plot, the hold
// preview, and the modulation frame's cells, LFO panel and curves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/stock/ClassicCustom.h"
#include "fx/stock/ClassicDrivePage.h"
#include "fx/stock/ClassicFuzz.h"

namespace orvl::fx::test {
namespace {

// The effect's page drawn at `values` (index, value) over the defaults.
struct Drawn {
    std::unique_ptr<Dsp> dsp;
    PageCanvas canvas;
    // The engine is only prepared and asked to draw, and no parameters are set on it, so the page
    // has to take its values from the view. Values and section must be in place before draw, since
    // the canvas records what is drawn at that moment.
    Drawn(EffectDef const& def, Values const& values, int section = 0, float rate = 44100.0f)
        : dsp(def.make()), canvas(def) {
        dsp->prepare(rate);
        for (auto const& [i, v] : values)
            canvas.values[i] = v;
        canvas.view.section = section;
        dsp->draw(canvas.view);
    }
    std::vector<Draw> polylines() const { return canvas.of("polyline"); }
    // Positions are compared exactly, so a caller must pass the very floats that the page
    // computes.
    bool filled(float x, float y, float w, float h, char const* role) const {
        for (Draw const& d : canvas.of("fill"))
            if (d.x == x && d.y == y && d.w == w && d.h == h && d.argb == PageCanvas::color(role))
                return true;
        return false;
    }
    // The dial rows' pointers: a line from a centre (x + 22, y + 16.25).
    std::vector<std::pair<float, float>> dialCentres() const { return test::dialCentres(canvas); }
};

using Centres = std::vector<std::pair<float, float>>;

TEST(ClassicPages, TheDrivePageWithItsExtraRow) {
    Drawn const amp(*orvl_effect_stock_dist_amp(), {});
    EXPECT_EQ(amp.canvas.texts("Classic Distortion Amp").size(), 1u);
    EXPECT_EQ(amp.dialCentres(), (Centres{{26, 44.25f}, {26, 76.75f}, {26, 109.25f}, {26, 141.75f}, {186, 44.25f}}));
    EXPECT_TRUE(amp.filled(193.25f, 62.5f, 93.5f, 93.5f, "inset")) << "the plot under OUTPUT's row";
    // Points are stored as x, y pairs. The plot takes one step per whole pixel plus the end point:
    // 93.5 gives 94 points, and 126 gives 127.
    ASSERT_EQ(amp.polylines().back().points.size(), 2u * 94);

    Drawn const od(*orvl_effect_stock_dist_overdrive(), {});
    EXPECT_EQ(od.dialCentres(), (Centres{{26, 44.25f}, {26, 76.75f}, {26, 109.25f}, {26, 141.75f}}));
    EXPECT_TRUE(od.filled(177, 30, 126, 126, "inset")) << "no extra row: the plot takes the height";
    ASSERT_EQ(od.polylines().back().points.size(), 2u * 127);
}

TEST(ClassicPages, TheTransferPlot) {
    // Fuzz at DRIVE 0, OUTPUT 50, DRYWET 100: 0 in gives 0, 1 gives
    // 0.5 x 0.66221 (the shaper is held there).
    Drawn const fuzz(*orvl_effect_stock_dist_fuzz(), {{1, 0.0}});
    Draw const curve = fuzz.polylines().back();
    // The plot is 98 wide, so 99 points carry the input from -1 to 1 and point 49 is input 0. Up
    // is a smaller y: an output of 0.3311 sits at 30 + 49 x 0.6689, about 62.8.
    ASSERT_EQ(curve.points.size(), 2u * 99);
    EXPECT_FLOAT_EQ(curve.points[2 * 49], 218 + 49);
    EXPECT_NEAR(curve.points[2 * 49 + 1], 30 + 49, 1e-4f) << "input 0";
    EXPECT_FLOAT_EQ(curve.points[2 * 98], 316);
    EXPECT_NEAR(curve.points[2 * 98 + 1], 30 + 49 * (1 - 0.3311f), 1e-2f) << "input 1";
    EXPECT_EQ(fuzz.dialCentres().size(), 7u);

    // Size 0: the square, its lines and frame, no curve.
    PageCanvas canvas(*orvl_effect_stock_dist_fuzz());
    int calls = 0;
    // The counter proves that the curve function isn't called at all for an empty plot, so a page
    // squeezed to nothing does no needless work or division by its size.
    acvpage::transfer(canvas.view, 10, 20, 0, [&](float x) {
        ++calls;
        return x;
    });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(canvas.of("polyline").size(), 0u);
    EXPECT_EQ(canvas.of("fill").size(), 1u);
    EXPECT_EQ(canvas.of("line").size(), 3u);
    EXPECT_EQ(canvas.of("stroke").size(), 1u);
    // A curve beyond +-1 is held to the square.
    PageCanvas wild(*orvl_effect_stock_dist_fuzz());
    // At input 1 this returns 5, far above the square, and the odd entries checked below are the y
    // values.
    acvpage::transfer(wild.view, 0, 0, 10, [](float x) { return 5 * x; });
    for (std::size_t i = 1; i < wild.of("polyline")[0].points.size(); i += 2) {
        EXPECT_GE(wild.of("polyline")[0].points[i], 0.0f);
        EXPECT_LE(wild.of("polyline")[0].points[i], 10.0f);
    }
}

TEST(ClassicPages, CustomsEqPage) {
    Drawn const flat(*orvl_effect_stock_dist_custom(), {}, 1);
    EXPECT_EQ(flat.dialCentres(), (Centres{{26, 44.25f}, {26, 76.75f}, {26, 109.25f}, {26, 141.75f}}));
    Draw const curve = flat.polylines().back();
    // 76 steps give 77 points. The plot spans +-24 dB over 126 pixels from y = 30, so 0 dB is at
    // 30 + 63 = 93.
    ASSERT_EQ(curve.points.size(), 2u * 77);
    for (std::size_t i = 1; i < curve.points.size(); i += 2)
        ASSERT_NEAR(curve.points[i], 93.0f, 1e-3f) << "0 dB at the defaults";

    // HIGH at -18 dB on an instance running at 22.05 kHz: the page still
    // plots the 44.1 kHz design.
    Drawn const cut(*orvl_effect_stock_dist_custom(), {{StockDistCustom::kHigh, 0.0}}, 1, 22050.0f);
    Draw const shelf = cut.polylines().back();
    // The reference is designed at 44100 as well. At the instance's own 22050 the plot's upper
    // end, 20 kHz, would lie above half the rate.
    Coeffs const want = rbj::highShelf(4000, 0.7071, -18, 44100);
    // The points are spaced evenly in octaves from 20 Hz to 20 kHz, so k = 38 is about 632 Hz. A
    // level of -18 dB is drawn at 30 + 126 x 42 / 48 = 140.25.
    for (std::size_t k = 0; k <= 76; ++k) {
        double const hz = 20 * std::pow(1000.0, static_cast<double>(k) / 76);
        double const db = std::clamp(responseDb({want}, hz, 44100), -24.0, 24.0);
        EXPECT_NEAR(shelf.points[2 * k + 1], 30 + 126 * (24 - db) / 48, 0.05) << hz << " Hz";
    }
    // Page 0 and any other number show the shape.
    for (int section : {0, 2, -1}) {
        Drawn const shape(*orvl_effect_stock_dist_custom(), {}, section);
        EXPECT_EQ(shape.dialCentres().size(), 6u) << section;
        EXPECT_TRUE(shape.filled(218, 30, 98, 98, "inset")) << section;
    }
}

TEST(ClassicPages, TheHoldPreviews) {
    for (EffectDef const* def : {orvl_effect_stock_decimator_classic(), orvl_effect_stock_resampler()}) {
        SCOPED_TRACE(def->id);
        Drawn const d(*def, {{1, 0.3}, {2, 0.6}});
        std::vector<Draw> const lines = d.polylines();
        // The sine is drawn second to last and the held curve last. This check must come first,
        // because size() - 2 would wrap round on a shorter list.
        ASSERT_GE(lines.size(), 2u);
        Draw const& sine = lines[lines.size() - 2];
        Draw const& held = lines.back();
        ASSERT_EQ(sine.points.size(), 2u * 152);
        ASSERT_EQ(held.points.size(), 2u * 152);
        EXPECT_EQ(sine.argb, PageCanvas::color("text-dim"));
        EXPECT_EQ(held.argb, PageCanvas::color("accent"));
        // Two periods over 152 points make 76 points each, so the first top is a quarter of that
        // in, at point 19. The sine's height is 0.9 of the half height of 63.
        EXPECT_FLOAT_EQ(sine.points[2 * 19 + 1], 30 + 63 * (1 - 0.9f)) << "the sine's top, two periods";
        EXPECT_EQ(d.dialCentres(), (Centres{{26, 44.25f}, {26, 76.75f}, {26, 109.25f}}));
        EXPECT_TRUE(d.filled(164, 30, 152, 126, "inset"));
    }
    // DECIM 0 takes every frame from the second on: the result is the sine.
    Drawn const dry(*orvl_effect_stock_decimator_classic(), {});
    std::vector<Draw> const lines = dry.polylines();
    Draw const& sine = lines[lines.size() - 2];
    EXPECT_FLOAT_EQ(lines.back().points[1], 93) << "the first frame holds 0";
    // The loop skips point 0, which shows the cleared value just as the engine's first frame does.
    for (std::size_t i = 1; i < 152; ++i)
        ASSERT_FLOAT_EQ(lines.back().points[2 * i + 1], sine.points[2 * i + 1]) << i;
}

// The counts fit 24 steps a cycle: 20 Hz gives 480 steps, and 1/16 over four beats is 16 cycles or
// 384 steps. 1/32 would need 768 and is held to 600, while slow rates are raised to 76. One more
// point closes each curve. Every dial row in the right column pushes the panel's top down.
TEST(ClassicPages, TheLfoPanelsCurves) {
    struct Case {
        EffectDef const* def;
        Values values;
        float top;           // the panel's top
        std::size_t curves;  // drawn in the panel
        std::size_t points;  // of the last one
        bool halfFirst;      // the first curve at half alpha
    } const cases[] = {
        {orvl_effect_stock_tremolo(), {{1, 0.0}}, 30, 1, 77, false},  // 0.02 Hz: at least 76 steps
        {orvl_effect_stock_tremolo(), {{1, 1.0}}, 30, 1, 481, false},  // 20 Hz
        {orvl_effect_stock_autopan_sync(), {{1, 1.0}}, 30, 1, 601, false},  // 1/32 over four beats: at most 600
        {orvl_effect_stock_autopan_sync(), {{1, 0.0}}, 30, 1, 77, false},
        {orvl_effect_stock_chorus4(), {}, 97, 4, 77, true},
        {orvl_effect_stock_chorus2(), {}, 97, 2, 77, true},
        {orvl_effect_stock_flanger2(), {}, 64.5f, 2, 77, true},
        {orvl_effect_stock_flanger_classic(), {}, 64.5f, 1, 77, false},
        {orvl_effect_stock_phaser2(), {}, 30, 2, 77, true},
        {orvl_effect_stock_tremolo_sync(), {{1, 0.875}}, 30, 1, 385, false},  // 1/16 over four beats
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.def->id);
        Drawn const d(*c.def, c.values);
        EXPECT_TRUE(d.filled(164, c.top, 152, 156 - c.top, "inset"));
        std::vector<Draw> const lines = d.polylines();
        std::vector<Draw> curves;
        // Other parts of the page may draw polylines too. The panel's curves are told apart by
        // starting at x = 166, two pixels inside the panel, and by having more than 24 points.
        for (Draw const& l : lines)
            if (l.points.size() > 2 * 24 && l.points[0] == 166.0f)
                curves.push_back(l);
        ASSERT_EQ(curves.size(), c.curves);
        EXPECT_EQ(curves.back().points.size(), 2 * c.points);
        EXPECT_EQ(curves.back().argb, PageCanvas::color("accent"));
        // Where several voices are drawn, the first is faded and the last has the full accent
        // colour, so the drawing order matters here.
        if (c.halfFirst) {
            EXPECT_EQ(curves.front().argb, withAlpha(PageCanvas::color("accent"), 0.5));
        }
        // The curves keep 4 pixels clear of the panel's top and bottom. With a top of 97 the
        // centre is 126.5 and the half height 25.5.
        float const half = (156 - c.top) / 2 - 4, centre = c.top + (156 - c.top) / 2;
        for (Draw const& curve : curves) {
            EXPECT_FLOAT_EQ(curve.points[curve.points.size() - 2], 314);
            for (std::size_t i = 1; i < curve.points.size(); i += 2) {
                ASSERT_GE(curve.points[i], centre - half - 1e-3f);
                ASSERT_LE(curve.points[i], centre + half + 1e-3f);
            }
        }
    }
}

// Dials fill the left column first, four rows at most, and the rest go on in the right one from
// its top: six for the chorus split 4 and 2, five for the flanger split 4 and 1.
TEST(ClassicPages, TheModulationCells) {
    struct Case {
        EffectDef const* def;
        Centres centres;
    } const cases[] = {
        {orvl_effect_stock_autopan(), {{26, 44.25f}, {26, 76.75f}}},
        {orvl_effect_stock_tremolo_sync(), {{26, 44.25f}, {26, 76.75f}, {26, 109.25f}}},
        {orvl_effect_stock_chorus2(),
         {{26, 44.25f}, {26, 76.75f}, {26, 109.25f}, {26, 141.75f}, {182, 44.25f}, {182, 76.75f}}},
        {orvl_effect_stock_flanger_sync(), {{26, 44.25f}, {26, 76.75f}, {26, 109.25f}, {26, 141.75f}, {182, 44.25f}}},
        {orvl_effect_stock_phaser1(), {{26, 44.25f}, {26, 76.75f}}},
    };
    for (Case const& c : cases) {
        Drawn const d(*c.def, {});
        EXPECT_EQ(d.dialCentres(), c.centres) << c.def->id;
        EXPECT_EQ(d.canvas.texts(c.def->name).size(), 1u) << c.def->id;
    }
    // An AMOUNT of 0 draws each voice flat on the panel's floor.
    Drawn const flat(*orvl_effect_stock_chorus4(), {{2, 0.0}});
    // The count makes sure that four curves were really checked, since the filter below would
    // otherwise let a page without curves pass. The floor is y = 152, the centre plus the half
    // height, as y grows downwards.
    int flats = 0;
    for (Draw const& l : flat.polylines()) {
        if (l.points.size() <= 2 * 24 || l.points[0] != 166.0f)
            continue;
        ++flats;
        for (std::size_t i = 1; i < l.points.size(); i += 2)
            ASSERT_FLOAT_EQ(l.points[i], 97 + 29.5f + 25.5f);
    }
    EXPECT_EQ(flats, 4);
}

}  // namespace
}  // namespace orvl::fx::test
