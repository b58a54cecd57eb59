// The acid bass line's description, presets and pages: its golden text,
// presets and state through the plug-in, the TUNE texts, the section
// titles and the four graphs.

#include <gtest/gtest.h>

#include <cmath>

#include "InstrumentKit.h"
#include "WrapperHarness.h"
#include "fx/Entries.h"
#include "fx/instruments/Acid.h"
#include "stock/DescriptionGolden.h"
#include "stock/StockKit.h"

namespace orvl::fx::test {
namespace {

using namespace acid;

// Checks the acid instrument from outside its audio engine, in two halves. The description tests
// use the definition directly or a live plug-in, setting values and loading presets or state
// through the CLAP extensions. The page tests put values into a recording canvas, draw a section
// or a single graph, and measure the recorded texts and polylines. Polyline points are stored as
// x, y pairs, so odd indices are heights, and y grows downward: a smaller y means a higher level
// or pitch.
EffectDef const& def() { return *orvl_effect_acid(); }

TEST(AcidDescription, MatchesItsGolden) {
    EXPECT_TRUE(matchesDescription(def(), ORVL_INSTRUMENT_GOLDEN_DIR));
    EXPECT_EQ(orvl_effect_acid(), &def()) << "built once";
}

TEST(AcidDescription, TuneTexts) {
    // Values are rounded to one decimal and limited to 12 semitones: 20 reads "+12.0 st" and -0.06
    // reads "-0.1 st". Whatever rounds to zero is shown without a sign, so -0.04 must not give
    // "-0.0 st".
    struct Case {
        float value;
        char const* text;
    } const cases[] = {{0, "0.0 st"}, {-0.04f, "0.0 st"}, {0.04f, "0.0 st"}, {1, "+1.0 st"},
                       {-0.06f, "-0.1 st"}, {-12, "-12.0 st"}, {20, "+12.0 st"}};
    for (Case const& c : cases)
        EXPECT_EQ(text(def().params[kTune], c.value), c.text) << c.value;
}

TEST(AcidDescription, PresetsReturnUnlistedValuesToTheirDefaults) {
    Instance fx(def());
    auto const* load = fx.ext<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
    ASSERT_NE(load, nullptr);
    // Three values are moved away first so that a load which left them alone would show: TUNE has
    // to go from 5 to 0, SLIDE from 300 to 60 and DRIVE from 20 to 75.
    fx.setValue(kTune, 5);
    fx.setValue(kSlide, 300);
    fx.setValue(kDrive, 20);
    // Presets inside the plug-in have no file, so the location is null and the load key alone
    // picks one.
    ASSERT_TRUE(load->from_location(fx.plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "7"));  // Distorted Acid
    struct Case {
        int index;
        double value;
    } const cases[] = {{kTune, 0}, {kSlide, 60}, {kDrive, 75}, {kVolume, -9}, {kCutoff, 400}, {kWave, 0}};
    for (Case const& c : cases)
        EXPECT_EQ(fx.value(static_cast<clap_id>(c.index)), c.value) << def().params[c.index].name;
    ASSERT_TRUE(load->from_location(fx.plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "0"));  // Init
    for (std::size_t i = 0; i < def().params.size(); ++i)
        EXPECT_EQ(fx.value(static_cast<clap_id>(i)), def().params[i].def) << def().params[i].name;
}

TEST(AcidDescription, StateRoundTripsAndNotesPlay) {
    Instance a(def(), 48000.0);
    a.setValue(kTune, -3.5);
    a.setValue(kWave, 1);
    a.setValue(kCutoff, 1234);
    // The second instance starts at the defaults and receives nothing but the saved text, so equal
    // values can only have come through the state.
    Instance b(def(), 48000.0);
    ASSERT_TRUE(b.load(a.save().c_str()));
    EXPECT_EQ(b.values(), a.values());
    th_events ev;
    th_events_init(&ev);
    th_events_note(&ev, CLAP_EVENT_NOTE_ON, 32, 36, 1.0);
    Stereo out(512);
    b.run(out, 512, &ev);
    // The note starts at frame 32 of the block, so the 32 frames before it must be exactly silent;
    // sound there would mean the event's time was ignored.
    EXPECT_EQ(peakOf(out.l, 0, 32), 0.0f);
    EXPECT_GT(peakOf(out.l), 0.001f);
    EXPECT_EQ(out.l, out.r);
}

struct Page : InstrumentPage {
    Page() : InstrumentPage(def()) {}
};

TEST(AcidPage, TitlesFollowTheSection) {
    // Only sections 0 and 1 have pages of their own. Any other number tried here, below or above,
    // shows the FILTER page rather than the nearest section.
    struct Case {
        int section;
        char const* title;
        std::size_t boxes;  // parameter names shown
    } const cases[] = {{0, "FILTER", 8}, {1, "OSC / SLIDE", 2}, {-1, "FILTER", 8}, {2, "FILTER", 8}, {7, "FILTER", 8}};
    Page p;
    for (Case const& c : cases) {
        p.draw(c.section);
        EXPECT_EQ(p.subtitle(), c.title) << c.section;
        EXPECT_EQ(p.canvas.texts("OrvelinAcid").size(), 1u);
        std::size_t names = 0;
        // Counts every text equal to a parameter name, so a name drawn twice or a box from the
        // wrong section changes the sum.
        for (ParamDef const& d : def().params)
            names += p.canvas.texts(d.name).size();
        EXPECT_EQ(names, c.boxes) << c.section;
    }
}

// The polylines of one graph drawn alone on a fresh canvas.
std::vector<Draw> graph(Page& p, void (*g)(View const&, float, float, float, float), float x, float y, float w, float h) {
    // Draws left by an earlier call would be counted with this graph's, so the list is emptied
    // first. The page's values stay as the test set them.
    p.canvas.draws.clear();
    g(p.canvas.view, x, y, w, h);
    return p.canvas.of("polyline");
}

TEST(AcidPage, TheResponseGraphShowsTheResonantPeak) {
    // The peak sits near 1.044 x the cutoff; a wide box with the cutoff
    // placed under its middle point samples it.
    struct Case {
        // At 100 the peak reaches the 24 dB top of the graph and is clipped there, which is why
        // both limits are 24.
        float resonance;
        double lo, hi;  // the curve's highest level, dB
    } const cases[] = {{100, 24, 24}, {50, 0.5, 1.5}, {0, -0.2, 0.01}};
    float const x = 10, y = 29, w = 606, h = 64;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.resonance);
        Page p;
        p.canvas.values[kResonance] = c.resonance;
        // 20 * 1000^0.5 is about 632 Hz, the middle of a logarithmic axis from 20 Hz to 20 kHz.
        // Dividing by 1.0442 sets the cutoff near 606 Hz, so the peak falls on point 303 of 0 to
        // 606.
        p.canvas.values[kCutoff] = 20.0 * std::pow(1000.0, 0.5) / 1.0442;
        std::vector<Draw> const lines = graph(p, &Acid::responseGraph, x, y, w, h);
        ASSERT_EQ(lines.size(), 1u);
        std::vector<float> const& pts = lines[0].points;
        ASSERT_EQ(pts.size(), 2u * 607u);
        // Starts at the bottom edge and keeps the smallest y, which is the curve's highest level.
        float top = y + h;
        int atTop = 0;
        for (std::size_t i = 1; i < pts.size(); i += 2) {
            top = std::min(top, pts[i]);
            atTop += pts[i] == y;
        }
        // Turns a height back into dB: the box spans 60 dB, from 24 at its top to -36 at its
        // bottom. A point 25.6 below the top of the 64 high box is at 24 - 25.6 * 60 / 64 = 0 dB.
        double const level = 24.0 - (top - y) * 60.0 / h;
        EXPECT_GE(level, c.lo);
        EXPECT_LE(level, c.hi);
        if (c.resonance == 100) {
            EXPECT_GE(atTop, 2) << "flat along the top";
        }
        EXPECT_EQ(pts.back(), y + h) << "clamped at -36 dB far above the cutoff";
    }
}

TEST(AcidPage, TheEnvelopeGraphDrawsTheAccentCurveOnlyWithAccent) {
    struct Case {
        float accent, envMod, decay;
        std::size_t curves;
        float firstLift;  // of the normal curve, in parts of the height above the base
        bool accentRunsAlongTheTop;
    } const cases[] = {
        {0, 50, 400, 1, 2.5f / 8, false},
        {1, 50, 400, 2, 2.5f / 8, false},
        {100, 100, 3000, 2, 5.0f / 8, true},
    };
    float const x = 215, y = 29, w = 101, h = 64;
    // The curves keep 4 units clear of the box, so base is 89 and top is 33. A first lift of 2.5 /
    // 8 of those 56 units is 17.5, which puts the first point at y = 71.5.
    float const base = y + h - 4, top = y + 4;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.accent);
        Page p;
        p.canvas.values[kAccent] = c.accent;
        p.canvas.values[kEnvMod] = c.envMod;
        p.canvas.values[kDecay] = c.decay;
        std::vector<Draw> const curves = graph(p, &Acid::envGraph, x, y, w, h);
        // The normal curve comes first; the accent curve is added from ACCENT 1 upward, even where
        // it barely differs.
        ASSERT_EQ(curves.size(), c.curves);
        EXPECT_EQ(curves[0].argb, PageCanvas::color("text-dim"));
        EXPECT_NEAR((base - curves[0].points[1]) / (base - top), c.firstLift, 1e-5f);
        EXPECT_EQ(curves[0].points.size(), 2u * 51u) << "half the width in points";
        if (c.curves == 2) {
            EXPECT_EQ(curves[1].argb, PageCanvas::color("accent"));
            int along = 0;
            // Exact equality works because a clipped point lies on top itself. A few touching
            // points are allowed; more than five count as running along it.
            for (std::size_t i = 1; i < curves[1].points.size(); i += 2)
                along += curves[1].points[i] == top;
            EXPECT_EQ(along > 5, c.accentRunsAlongTheTop);
        }
    }
}

TEST(AcidPage, TheWaveGraphFollowsWave) {
    Page p;
    std::vector<Draw> saw = graph(p, &Acid::waveGraph, 110, 29, 206, 62);
    ASSERT_EQ(saw.size(), 1u);
    EXPECT_EQ(saw[0].points.size(), 8u);
    // The box is inset by 8 on both sides, leaving 190 for two periods of 95. Index 2 is the x of
    // the second point.
    EXPECT_FLOAT_EQ(saw[0].points[2], 110 + 8 + 95);  // the drop after one period
    p.canvas.values[kWave] = 1;
    std::vector<Draw> const square = graph(p, &Acid::waveGraph, 110, 29, 206, 62);
    ASSERT_EQ(square.size(), 1u);
    EXPECT_EQ(square[0].points.size(), 18u);
    // The middle of the 62 high box is at 29 + 31 = 60, and the square starts 0.8 * 25 = 20 above
    // it, at 40.
    EXPECT_FLOAT_EQ(square[0].points[1], 29 + 31 - 0.8f * 25);
}

TEST(AcidPage, TheSlideGraphGlidesUpAndBack) {
    struct Case {
        float slide;
        float reachedAt500;  // of the 7-semitone step
    } const cases[] = {{10, 1.0f}, {500, 0.88f}};
    float const x = 110, y = 95, w = 206, h = 64;
    // The low pitch sits at 153 and the high one at 101, so H is the 52 units of the whole step.
    float const low = y + h - 6, H = low - (y + 6);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.slide);
        Page p;
        p.canvas.values[kSlide] = c.slide;
        std::vector<Draw> const lines = graph(p, &Acid::slideGraph, x, y, w, h);
        ASSERT_EQ(lines.size(), 1u);
        std::vector<float> const& pts = lines[0].points;
        ASSERT_EQ(pts.size(), 2u * 201u);
        EXPECT_EQ(pts[1], low);
        // Point 125 standing for 0.5 s means 4 ms per point, so the 201 points cover 0.8 s.
        float const at500 = (low - pts[2 * 125 + 1]) / H;  // t = 0.5 s
        EXPECT_NEAR(at500, c.reachedAt500, 0.02f);
        EXPECT_FLOAT_EQ(pts[2 * 200], x + 4 + w - 8);
        EXPECT_GT(pts.back(), pts[2 * 125 + 1]) << "on the way back down";
    }
}

TEST(AcidPage, WithoutAHostNothingIsDrawn) {
    View v;
    v.effect = &def();
    std::unique_ptr<Dsp> dsp = def().make();
    dsp->draw(v);  // must not touch anything
    EXPECT_EQ(v.value(kCutoff), 500.0f);
    // kCount is one past the last parameter, so it reads as 0, while the cutoff above falls back
    // to its default.
    EXPECT_EQ(v.value(kCount), 0.0f);
}

}  // namespace
}  // namespace orvl::fx::test
