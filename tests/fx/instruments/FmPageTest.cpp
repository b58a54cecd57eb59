// The FM synthesizer's description, presets, texts and page: its golden
// text, presets through the plug-in, the effective ratio texts, the
// sections, the algorithm diagram and the envelope graphs.

#include <gtest/gtest.h>

#include "InstrumentKit.h"
#include "WrapperHarness.h"
#include "fx/Entries.h"
#include "fx/ValueText.h"
#include "fx/instruments/Fm.h"
#include "stock/DescriptionGolden.h"
#include "stock/StockKit.h"

namespace orvl::fx::test {
namespace {

using namespace fm;

// Checks what a host and a user see of the FM synthesizer: parameter texts, presets, saved state
// and the drawn page. The description tests read the definition itself or run it as a CLAP plug-in
// through Instance. The page tests set values on a PageCanvas, draw a section and search the
// recorded draw calls by operation, colour and position. Some of those searches rely on the order
// of drawing, so reordering the page's shapes can break them without changing its look.
EffectDef const& def() { return *orvl_effect_fm(); }

TEST(FmDescription, MatchesItsGolden) {
    EXPECT_TRUE(matchesDescription(def(), ORVL_INSTRUMENT_GOLDEN_DIR));
    // The entry point has to return the same object on every call, as references to the definition
    // and its parameters are held across calls.
    EXPECT_EQ(orvl_effect_fm(), &def());
}

// The same parameter has two texts. fmTextWith sees all the values and multiplies the ratio by 1 +
// fine / 100, while text knows the fine value alone. Ratio index 0 means 0.5 and the other indices
// tested mean themselves: index 3 with 17 gives 3 x 1.17 = 3.51, index 0 with 50 gives 0.5 x 1.5 =
// 0.75.
TEST(FmDescription, FineReadsAsPercentAndAsTheEffectiveMultiple) {
    std::vector<float> values;
    for (ParamDef const& p : def().params)
        values.push_back(p.def);
    int const b2 = opBase(2);
    struct Case {
        int ratioIndex;
        float fine;
        char const* page;
        char const* own;
    } const cases[] = {{3, 17, "x3.51", "+17%"}, {0, 50, "x0.75", "+50%"}, {1, 0, "x1.00", "+0%"}, {16, 99, "x31.84", "+99%"}};
    for (Case const& c : cases) {
        values[b2 + kOpRatio] = static_cast<float>(c.ratioIndex);
        values[b2 + kOpFine] = c.fine;
        EXPECT_EQ(fmTextWith(static_cast<std::uint32_t>(b2 + kOpFine), values.data()), c.page);
        EXPECT_EQ(text(def().params[b2 + kOpFine], c.fine), c.own);
    }
    // For parameters whose text doesn't depend on another value the result is empty.
    for (std::uint32_t i : {0u, 4u, 5u, 6u, 8u, 36u})
        EXPECT_EQ(fmTextWith(i, values.data()), "") << i;
    EXPECT_EQ(text(def().params[opBase(1) + kOpRatio], 0), "0.5");
    EXPECT_EQ(text(def().params[opBase(1) + kOpRatio], 16), "16");
}

TEST(FmDescription, PresetsLoadOverTheDefaults) {
    Instance fx(def());
    auto const* load = fx.ext<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
    ASSERT_NE(load, nullptr);
    // These two edits must not survive the load: brightness has to go back from 50 to 0 and
    // release from 300 to 100. A load that merely wrote the preset's own differences onto the
    // current values could leave them behind.
    fx.setValue(kBrightness, 50);
    fx.setValue(kRelease, 300);
    ASSERT_TRUE(load->from_location(fx.plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "3"));  // Slap Bass
    EXPECT_EQ(fx.value(kVolume), -4.0);
    EXPECT_EQ(fx.value(kBrightness), 0.0);
    EXPECT_EQ(fx.value(kRelease), 100.0);
    EXPECT_EQ(fx.value(kAlgorithm), 2.0);
    EXPECT_EQ(fx.value(kFeedback), 45.0);
    // The value read back is the index of the choice, not the ratio, which is why the organ's 0.5
    // further down reads as 0.
    EXPECT_EQ(fx.value(static_cast<clap_id>(opBase(3) + kOpRatio)), 3.0);
    ASSERT_TRUE(load->from_location(fx.plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "8"));  // FM Organ
    EXPECT_EQ(fx.value(static_cast<clap_id>(opBase(4) + kOpRatio)), 0.0) << "ratio 0.5";
    // Preset 0 is the defaults themselves, so loading it after two other presets must restore
    // every parameter.
    ASSERT_TRUE(load->from_location(fx.plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "0"));
    std::vector<double> defaults;
    for (ParamDef const& p : def().params)
        defaults.push_back(p.def);
    EXPECT_EQ(fx.values(), defaults);
}

TEST(FmDescription, StateRoundTripsAndNotesPlay) {
    Instance a(def(), 48000.0);
    a.setValue(kAlgorithm, 5);
    a.setValue(static_cast<clap_id>(opBase(3) + kOpFine), 33);
    Instance b(def(), 48000.0);
    ASSERT_TRUE(b.load(a.save().c_str()));
    EXPECT_EQ(b.values(), a.values());
    th_events ev;
    th_events_init(&ev);
    // The note lies 40 frames into the block. Frames 0 to 39 must be exactly zero, which fails if
    // the note is applied at the start of the block.
    th_events_note(&ev, CLAP_EVENT_NOTE_ON, 40, 60, 1.0);
    Stereo out(512);
    b.run(out, 512, &ev);
    EXPECT_EQ(peakOf(out.l, 0, 40), 0.0f);
    EXPECT_GT(peakOf(out.l), 0.01f);
    EXPECT_EQ(out.l, out.r);
}

// A page drawn from the FM definition, with a way to pick the diagram's operator boxes out of the
// recorded draws. Accent is a fill colour used beyond the boxes, hence the extra limits on width
// and x position.
struct Page : InstrumentPage {
    Page() : InstrumentPage(def()) {}
    // The operator boxes of the diagram: fills in "surface" or "accent".
    std::vector<Draw> boxes() const {
        std::vector<Draw> out;
        for (Draw const& d : canvas.of("fill"))
            if (d.argb == PageCanvas::color("surface") ||
                (d.argb == PageCanvas::color("accent") && d.w < 30 && d.x > 200))
                out.push_back(d);
        return out;
    }
};

// Section numbers outside the range go to the nearest end: -1 draws the main section and 7 draws
// operator 4. The roles in the titles come from the default algorithm, where operator 1 is the
// carrier.
TEST(FmPage, SectionsAndTheirTitles) {
    struct Case {
        int section;
        char const* title;
    } const cases[] = {{-1, "MAIN"}, {0, "MAIN"}, {1, "OP 1  CARRIER"}, {2, "OP 2  MODULATOR"}, {7, "OP 4  MODULATOR"}};
    for (Case const& c : cases) {
        Page p;
        p.draw(c.section);
        EXPECT_EQ(p.subtitle(), c.title) << c.section;
        for (Draw const& d : p.canvas.draws)
            EXPECT_TRUE(onPage(d)) << c.section << ": " << d.op << " at " << d.x << ", " << d.y;
    }
}

TEST(FmPage, TheDiagramsBoxesFitTheirArea) {
    struct Case {
        int section;
        float height;
        int digits;
    } const cases[] = {{0, 15.375f, 4}, {1, 9.1875f, 0}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.section);
        Page p;
        p.draw(c.section);
        std::vector<Draw> const boxes = p.boxes();
        ASSERT_EQ(boxes.size(), 4u);
        for (Draw const& b : boxes)
            EXPECT_FLOAT_EQ(b.h, c.height);
        // A digit is recognised as a one-character text with align 1; longer labels are left out
        // of the count.
        int digits = 0;
        for (Draw const& t : p.canvas.of("text"))
            digits += (t.align == 1 && t.text.size() == 1) ? 1 : 0;
        EXPECT_EQ(digits, c.digits) << "digits only in boxes 14 or more high";
    }
}

// The limit itself does not light the loop: 0.5 still draws in "line" and 0.6 in "accent".
TEST(FmPage, TheFeedbackLoopLightsAboveHalfAPercent) {
    struct Case {
        float feedback;
        char const* role;
    } const cases[] = {{0, "line"}, {0.5f, "line"}, {0.6f, "accent"}, {100, "accent"}};
    for (Case const& c : cases) {
        Page p;
        p.canvas.values[kFeedback] = c.feedback;
        p.draw(0);
        // The loop is the only five-point polyline of the diagram drawn before its boxes.
        std::vector<Draw> const polys = p.canvas.of("polyline");
        ASSERT_FALSE(polys.empty());
        EXPECT_EQ(polys.front().argb, PageCanvas::color(c.role)) << c.feedback;
    }
}

// The graph is inset by 5 on both sides, so a width of 110 leaves H = 100 and a full envelope ends
// at 105. Widths grow with the square root of the time, which keeps short stages visible: an
// attack of 2 ms gets 24 x sqrt(2 / 5000) = 0.48, where a linear scale would give 0.01. The first
// row ends at 5 + 0.48 + 8.76 + 16 = 30.24.
TEST(FmPage, EnvelopeGraphs) {
    struct Case {
        char const* what;
        float attack, decay, sustain, release;
        std::size_t points;
        float endX;  // in a box at x 0, w 110: H 100
    } const cases[] = {
        {"sustain 0: no release", 2, 1500, 0, 300, 3, 5 + 0.24f * 100 * std::sqrt(2.0f / 5000) + 0.32f * 100 * std::sqrt(1500.0f / 20000) + 16},
        {"all at their maxima", 5000, 20000, 0.5f, 20000, 5, 105},
        {"a release past 20 s draws as 20 s", 5000, 20000, 1, 40000, 5, 105},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        PageCanvas canvas(def());
        Fm::drawEnvelope(canvas.view, 0, 40, 110, 50, c.attack, c.decay, c.sustain, c.release, 0xFF123456u);
        std::vector<Draw> const polys = canvas.of("polyline");
        ASSERT_EQ(polys.size(), 1u);
        // Points are stored flat as x, y pairs, so n points take 2n floats and the last x is at 2n
        // - 2.
        ASSERT_EQ(polys[0].points.size(), 2 * c.points);
        EXPECT_NEAR(polys[0].points[2 * c.points - 2], c.endX, 1e-3f);
        EXPECT_EQ(polys[0].argb, 0xFF123456u);
    }
    // On the main section an operator at LEVEL 0 draws in "line" whatever its role.
    Page p;
    p.draw(0);
    std::vector<Draw> const polys = p.canvas.of("polyline");
    // The feedback loop takes index 0, which shifts operator k's envelope to index k.
    ASSERT_EQ(polys.size(), 5u);  // the loop and four envelopes
    EXPECT_EQ(polys[1].argb, PageCanvas::color("accent")) << "operator 1, a carrier";
    EXPECT_EQ(polys[2].argb, PageCanvas::color("text-dim")) << "operator 2, a modulator";
    EXPECT_EQ(polys[3].argb, PageCanvas::color("line")) << "operator 3 at LEVEL 0";
}

}  // namespace
}  // namespace orvl::fx::test
