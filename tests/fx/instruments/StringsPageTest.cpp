// The string ensemble's description, presets, state and page: its golden
// text, the phaser's text, presets through the plug-in, the register bars
// under the cursor and while edited, and the ensemble and phaser pictures.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AllocGuard.h"
#include "InstrumentKit.h"
#include "WrapperHarness.h"
#include "fx/Entries.h"
#include "fx/Registry.h"
#include "fx/ValueText.h"
#include "fx/instruments/Strings.h"
#include "stock/DescriptionGolden.h"
#include "stock/StockKit.h"

namespace orvl::fx::test {
namespace {

using namespace strings;

EffectDef const& def() { return *orvl_effect_strings(); }

TEST(StringsDescription, MatchesItsGoldenInItsRegistryRow) {
    EXPECT_TRUE(matchesDescription(def(), ORVL_INSTRUMENT_GOLDEN_DIR));
    EXPECT_EQ(orvl_effect_strings(), &def()) << "built once";
    // The row is fixed by its index, so an entry added or removed ahead of it makes this test fail
    // until the index is changed too.
    EffectEntry const& row = effectEntries()[112];
    EXPECT_STREQ(row.name, "orvl_effect_strings");
    ASSERT_TRUE(row.get);
    EXPECT_EQ(row.get(), &def());
    EXPECT_EQ(idForEntry(row.name), def().id);
}

TEST(StringsDescription, ThePhaserReadsOffBelowHalfAPercent) {
    // Halves round up, so 0.5 reads 1% and 1.5 reads 2%. Anything below 0.5 would round to 0% and
    // reads Off instead.
    struct Case {
        float value;
        char const* text;
    } const cases[] = {{0, "Off"}, {0.4f, "Off"}, {0.5f, "1%"}, {1.5f, "2%"}, {70, "70%"}, {100, "100%"}};
    for (Case const& c : cases)
        EXPECT_EQ(text(def().params[kPhaser], c.value), c.text) << c.value;
}

TEST(StringsDescription, PresetsLoadOverTheDefaultsThroughThePlugin) {
    Instance fx(def());
    auto const* load = fx.ext<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
    ASSERT_NE(load, nullptr);
    // None of these values is one that the presets below expect, so each has to be overwritten by
    // the load.
    fx.setValue(kPhaser, 50);
    fx.setValue(kPhRate, 3);
    fx.setValue(kVolume, 2);
    struct Case {
        char const* key;
        std::vector<std::pair<int, double>> want;
    } const cases[] = {
        {"3", {{kVolume, -4}, {kPhaser, 0}, {kPhRate, 0.35f}, {kContrabass, 55}, {kViolin, 0}, {kEnsemble, 1}}},
        {"8", {{kVolume, -6}, {kPhaser, 45}, {kPhRate, 0.12f}, {kRelease, 6000}, {kEnsemble, 2}}},  // Space Pad
        {"0", {}},  // Init: every default
    };
    // The presets load one after another into the same instance, so each also has to clear what
    // the one before it set. Init must stay the last case, because the check after the loop
    // compares every value with its default.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(load->from_location(fx.plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, c.key));
        // The index serves both as the parameter's id in the plug-in and as its place in params,
        // so the two must agree. The comparison is made in float because values such as 0.35f are
        // not the same number as the double 0.35.
        for (auto const& [index, value] : c.want)
            EXPECT_FLOAT_EQ(static_cast<float>(fx.value(static_cast<clap_id>(index))), static_cast<float>(value))
                << def().params[index].name;
    }
    std::vector<double> defaults;
    for (ParamDef const& p : def().params)
        defaults.push_back(p.def);
    EXPECT_EQ(fx.values(), defaults);
}

TEST(StringsDescription, StateRoundTripsAndChordsSpreadAcrossTheChannels) {
    Instance a(def(), 48000.0);
    a.setValue(kContrabass, 37);
    a.setValue(kEnsemble, 2);
    a.setValue(kPhRate, 1.25);
    std::string const saved = a.save();
    // rfind with position 0 looks only at the start of the string, so this checks that the saved
    // state opens with its header line.
    ASSERT_EQ(saved.rfind("ORVL1\n", 0), 0u);
    Instance b(def(), 48000.0);
    ASSERT_TRUE(b.load(saved.c_str()));
    EXPECT_EQ(b.values(), a.values());

    th_events ev;
    th_events_init(&ev);
    // Two keys at frame 64 make a chord. The first 64 samples must be exactly zero, and afterwards
    // the channels must differ.
    th_events_note(&ev, CLAP_EVENT_NOTE_ON, 64, 48, 1.0);
    th_events_note(&ev, CLAP_EVENT_NOTE_ON, 64, 55, 1.0);
    Stereo out(1024);
    b.run(out, 1024, &ev);
    EXPECT_EQ(peakOf(out.l, 0, 64), 0.0f);
    EXPECT_GT(peakOf(out.l), 1e-3f);
    EXPECT_NE(out.l, out.r) << "the ensemble's taps";
}

TEST(StringsDescription, APluginResetOnTheAudioThreadAllocatesNothingAndSilences) {
    Instance fx(def(), 48000.0);
    th_events ev;
    th_events_init(&ev);
    th_events_note(&ev, CLAP_EVENT_NOTE_ON, 0, 60, 1.0);
    Stereo out(256);
    fx.run(out, 256, &ev);
    fx.run(out, 256);
    ASSERT_GT(peakOf(out.l), 1e-3f);
    {
        // The guard lives in its own block so that it counts only the reset, not the run and the
        // checks that follow.
        orvl::test::AllocGuard guard;
        fx.plugin()->reset(fx.plugin());
        EXPECT_EQ(guard.count(), 0u) << "the delay line is kept";
    }
    // No note-off was sent, so exact zeros here mean that the reset dropped the held voice as well
    // as what was left of its sound.
    fx.run(out, 256);
    EXPECT_EQ(peakOf(out.l), 0.0f);
    EXPECT_EQ(peakOf(out.r), 0.0f);
}

// ---- Page ----

struct Page : InstrumentPage {
    Page() : InstrumentPage(def()) {}
    // Drawing calls inside a rectangle.
    std::vector<Draw> within(std::string const& op, float x0, float y0, float x1, float y1) const {
        std::vector<Draw> out;
        for (Draw const& d : canvas.of(op)) {
            // A polyline is placed by its first point, other calls by their x and y. The bounds
            // are inclusive, so passing the same corner twice picks out the calls that start
            // exactly there.
            float const x = op == "polyline" ? d.points[0] : d.x, y = op == "polyline" ? d.points[1] : d.y;
            if (x >= x0 && x <= x1 && y >= y0 && y <= y1)
                out.push_back(d);
        }
        return out;
    }
};

TEST(StringsPage, SectionOneIsTheEnsembleAndAnyOtherTheRegisters) {
    struct Case {
        // Sections are not clamped here: 2 and 9 fall back to the registers just as -1 does, and
        // only 1 shows the ensemble.
        int section;
        char const* title;
    } const cases[] = {{-1, "REGISTERS"}, {0, "REGISTERS"}, {1, "ENSEMBLE"}, {2, "REGISTERS"}, {9, "REGISTERS"}};
    for (Case const& c : cases) {
        Page p;
        p.draw(c.section);
        EXPECT_EQ(p.subtitle(), c.title) << c.section;
        EXPECT_EQ(p.canvas.texts("OrvelinStrings").size(), 1u);
    }
    Page p;
    p.draw(0);
    for (char const* label : {"VIOLIN 8'", "VIOLA 8'+4'", "CELLO 16'", "CONTRABASS 32'"})
        EXPECT_EQ(p.canvas.texts(label).size(), 1u) << label;
}

// VIOLA is bar 1. The cursor alone gives it a strip 4 wide; editing fills its whole width of 200
// and switches its text and level to the colours meant for an accent ground. Editing another bar
// leaves VIOLA as plain as when the cursor is elsewhere.
TEST(StringsPage, ARegisterBarUnderTheCursorAndWhileEdited) {
    std::uint32_t const accent = PageCanvas::color("accent"), onAccent = PageCanvas::color("on-accent");
    struct Case {
        char const* what;
        int cursor;
        bool editing;
        float markWidth;  // the accent fill behind VIOLA's bar; 0: none
        std::uint32_t value, label, level;
    } const cases[] = {
        {"elsewhere", 5, false, 0, PageCanvas::color("text"), PageCanvas::color("text-dim"), accent},
        {"under the cursor", 1, false, 4, accent, PageCanvas::color("text-dim"), accent},
        {"edited", 1, true, 200, onAccent, withAlpha(onAccent, 0.7), onAccent},
        {"another edited", 2, true, 0, PageCanvas::color("text"), PageCanvas::color("text-dim"), accent},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Page p;
        p.canvas.view.cursor = c.cursor;
        p.canvas.view.editing = c.editing;
        p.draw(0);
        // VIOLA's bar: y 61 .. 94.
        std::vector<Draw> marks;
        // The mark is inset by one from the bar's top, so it starts at y 62 and is 33 - 2 = 31
        // high. Fills of another colour starting at the same corner do not count.
        for (Draw const& d : p.within("fill", 4, 62, 4, 62))
            if (d.argb == accent)
                marks.push_back(d);
        if (c.markWidth == 0) {
            EXPECT_TRUE(marks.empty());
        } else {
            ASSERT_EQ(marks.size(), 1u);
            EXPECT_EQ(marks[0].w, c.markWidth);
            EXPECT_EQ(marks[0].h, 31.0f);
        }
        // VIOLA's value is found by its text alone, which works only while no other register on
        // the page also reads 40%.
        std::vector<Draw> const value = p.canvas.texts("40%");
        ASSERT_EQ(value.size(), 1u);
        EXPECT_EQ(value[0].argb, c.value);
        EXPECT_EQ(value[0].x, 144.0f);
        EXPECT_EQ(value[0].align, 2u);
        std::vector<Draw> const label = p.canvas.texts("VIOLA 8'+4'");
        ASSERT_EQ(label.size(), 1u);
        EXPECT_EQ(label[0].argb, c.label);
        EXPECT_EQ(label[0].size, 14u);
        // The level sits 21 below the top of the bar, 61 + 21 = 82. The track is drawn first and
        // the level over it, so index 1 is the level: 184 * 0.4 = 73.6 wide.
        std::vector<Draw> const level = p.within("fill", 12, 82, 12, 82);
        ASSERT_EQ(level.size(), 2u) << "track and level";
        EXPECT_FLOAT_EQ(level[1].w, 184.0f * 0.4f);
        EXPECT_EQ(level[1].argb, c.level);
    }
}

TEST(StringsPage, TheLevelBarsFollowTheRegistersWithTicksAtTheQuarters) {
    Page p;
    // Replaces the whole value list, which is in parameter order. The first four are the registers
    // from the top bar down, so 25 gives 184 * 0.25 = 46.
    p.canvas.values = {100, 0, 25, 55, 60, 120, 800, -6, 1, 70, 0, 0.35};
    p.draw(0);
    float const want[4] = {184, 0, 46, 184 * 0.55f};
    for (int i = 0; i < 4; ++i) {
        // Bars start at y 28 and repeat every 33, so the levels lie at 49, 82, 115 and 148.
        float const y = 28 + 33.0f * static_cast<float>(i) + 21;
        std::vector<Draw> const level = p.within("fill", 12, y, 12, y);
        // A register at 0 still draws its level, with width 0, so two fills are expected in each
        // bar.
        ASSERT_EQ(level.size(), 2u) << i;
        EXPECT_FLOAT_EQ(level[0].w, 184.0f);
        EXPECT_FLOAT_EQ(level[1].w, want[i]) << i;
        std::vector<Draw> const ticks = p.within("line", 12, y + 7, 200, y + 7);
        ASSERT_EQ(ticks.size(), 3u) << i;
        // A quarter of 184 is 46, which puts the ticks at x 58, 104 and 150, with none at either
        // end.
        for (int j = 0; j < 3; ++j)
            EXPECT_FLOAT_EQ(ticks[j].x, 12 + 46.0f * static_cast<float>(j + 1));
    }
}

TEST(StringsPage, TheEnsemblePanelDrawsThreeTapsOrAFlatLine) {
    struct Case {
        float mode, depth;
        bool taps;
        float swing;  // the farthest a tap strays from the centre line
    } const cases[] = {
        {1, 70, true, 28 * 0.7f}, {2, 100, true, 28 * 2.25f / 2.7f}, {0, 70, false, 0}, {1, 0, false, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " at " << c.depth);
        Page p;
        p.canvas.values[kEnsemble] = c.mode;
        p.canvas.values[kDepth] = c.depth;
        p.draw(1);
        std::vector<Draw> const taps = p.within("polyline", 110, 29, 316, 93);
        std::vector<Draw> flat;
        // Other lines may start at this point, so the flat one is told apart by its colour and its
        // w of 314.
        for (Draw const& d : p.within("line", 112, 61, 112, 61))
            if (d.argb == PageCanvas::color("text-dim") && d.w == 314)
                flat.push_back(d);
        if (!c.taps) {
            EXPECT_TRUE(taps.empty());
            EXPECT_EQ(flat.size(), 1u);
            continue;
        }
        EXPECT_TRUE(flat.empty());
        ASSERT_EQ(taps.size(), 3u);
        char const* const roles[3] = {"accent", "good", "wave"};
        float far = 0;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(taps[k].argb, PageCanvas::color(roles[k]));
            // One point for each x from 110 to 316 makes 207 points, stored as x, y pairs. Index
            // 412 is therefore the last point's x, and the odd indices are the y values.
            ASSERT_EQ(taps[k].points.size(), 2u * 207);
            EXPECT_EQ(taps[k].points[412], 316.0f);
            for (std::size_t i = 1; i < taps[k].points.size(); i += 2)
                far = std::max(far, std::fabs(taps[k].points[i] - 61));
        }
        EXPECT_LE(far, c.swing + 1e-3f);
        // The curves need not touch their limit within the panel's width, so three quarters of it
        // is enough. This bound catches a picture that is drawn too flat.
        EXPECT_GT(far, 0.75f * c.swing);
        EXPECT_FLOAT_EQ(taps[0].points[1], 61.0f) << "the first tap starts at phase 0";
    }
}

TEST(StringsPage, ThePhaserPanelShowsBothSidesSweepsOrOff) {
    // The opacity grows with the amount: 0.4 + 0.6 * 0.7 = 0.82 at 70%, and 0.4 + 0.6 * 0.01 =
    // 0.406 at 1%. Even the weakest phaser stays visible, and only 0 removes the sweeps.
    struct Case {
        float amount, rate;
        double alpha;
    } const cases[] = {{0, 0.35f, 0}, {70, 0.25f, 0.82}, {1, 5, 0.406}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.amount);
        Page p;
        p.canvas.values[kPhaser] = c.amount;
        p.canvas.values[kPhRate] = c.rate;
        p.draw(1);
        std::vector<Draw> const sweeps = p.within("polyline", 110, 95, 316, 159);
        if (c.amount == 0) {
            EXPECT_TRUE(sweeps.empty());
            EXPECT_EQ(p.within("line", 112, 127, 112, 127).size(), 1u);
            EXPECT_EQ(p.canvas.texts("Off").size(), 1u) << "the box reads Off";
            continue;
        }
        ASSERT_EQ(sweeps.size(), 2u);
        // The order of drawing is part of the check: the accent sweep comes second and so lies on
        // top where the two cross.
        EXPECT_EQ(sweeps[0].argb, withAlpha(PageCanvas::color("text-dim"), c.alpha)) << "the right side first";
        EXPECT_EQ(sweeps[1].argb, withAlpha(PageCanvas::color("accent"), c.alpha));
        // The centre line is y 127 and y grows downwards, so 99 is the top of a swing of 28, a
        // quarter turn on from the centre where the other sweep starts.
        EXPECT_FLOAT_EQ(sweeps[0].points[1], 99.0f) << "a quarter turn ahead";
        EXPECT_FLOAT_EQ(sweeps[1].points[1], 127.0f);
        // Cycles over the four seconds: one per 1 / rate s.
        int peaks = 0;
        std::vector<float> const& y = sweeps[1].points;
        // A top is a y smaller than the one before it and no larger than the one after it. Being
        // strict on one side only, the test counts a top spread over two equal points once. The
        // rates 0.25 and 5 must give 1 and 20 tops in four seconds.
        for (std::size_t i = 3; i + 2 < y.size(); i += 2)
            peaks += (y[i] < y[i - 2] && y[i] <= y[i + 2]) ? 1 : 0;
        EXPECT_EQ(peaks, static_cast<int>(std::lround(4 * c.rate))) << "sweep tops";
    }
}

}  // namespace
}  // namespace orvl::fx::test
