// The electric piano's description, presets, state and pages: its golden
// text, presets through the plug-in, the tone response's corner and the
// tremolo graph's channels and cycles.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "InstrumentKit.h"
#include "WrapperHarness.h"
#include "fx/Entries.h"
#include "fx/Registry.h"
#include "fx/ValueText.h"
#include "fx/instruments/Tines.h"
#include "stock/DescriptionGolden.h"
#include "stock/StockKit.h"

namespace orvl::fx::test {
namespace {

using namespace tines;

EffectDef const& def() { return *orvl_effect_tines(); }

TEST(TinesDescription, MatchesItsGoldenInItsRegistryRow) {
    EXPECT_TRUE(matchesDescription(def(), ORVL_INSTRUMENT_GOLDEN_DIR));
    EXPECT_EQ(orvl_effect_tines(), &def()) << "built once";
    // The row's position is part of the test: inserting or moving entries ahead of it in the
    // registry makes it fail.
    EffectEntry const& row = effectEntries()[113];
    EXPECT_STREQ(row.name, "orvl_effect_tines");
    // Must hold before the call through row.get below.
    ASSERT_TRUE(row.get);
    EXPECT_EQ(row.get(), &def());
    // The id derived from the entry's name has to agree with the one in the description.
    EXPECT_EQ(idForEntry(row.name), def().id);
}

TEST(TinesDescription, PresetsLoadOverTheDefaultsThroughThePlugin) {
    Instance fx(def());
    auto const* load = fx.ext<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
    ASSERT_NE(load, nullptr);
    // These are moved off first, so the loads below have something to undo.
    fx.setValue(kVolume, 0);
    fx.setValue(kDecay, 5);
    fx.setValue(kRelease, 1000);
    // The cases share one instance and run in this order, so each load must also undo the one
    // before. Key 6 leaves DEPTH at 45 and the tremolo mode at 0; key 4 must then read 0 and 1.
    struct Case {
        char const* key;
        std::vector<std::pair<int, double>> want;
    } const cases[] = {
        {"6", {{kBark, 50}, {kRate, 5.5}, {kDepth, 45}, {kTremolo, 0}, {kDecay, 50}, {kRelease, 150}, {kVolume, -6}}},
        {"4", {{kRelease, 400}, {kBell, 90}, {kTremolo, 1}, {kDepth, 0}}},  // Bell
        {"0", {}},  // Init: every default
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(load->from_location(fx.plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, c.key));
        for (auto const& [index, value] : c.want)
            EXPECT_FLOAT_EQ(static_cast<float>(fx.value(static_cast<clap_id>(index))), static_cast<float>(value))
                << def().params[index].name;
    }
    // The last case loaded was key 0, so the whole set of values has to equal the defaults,
    // including those changed by hand and by the earlier presets.
    std::vector<double> defaults;
    for (ParamDef const& p : def().params)
        defaults.push_back(p.def);
    EXPECT_EQ(fx.values(), defaults);
}

TEST(TinesDescription, StateRoundTripsAndNotesPlay) {
    Instance a(def(), 48000.0);
    a.setValue(kBark, 77);
    a.setValue(kTremolo, 0);
    a.setValue(kRate, 7.25);
    std::string const saved = a.save();
    // rfind with position 0 can match only at the very start, so this tests for the prefix.
    ASSERT_EQ(saved.rfind("ORVL1\n", 0), 0u);
    Instance b(def(), 48000.0);
    ASSERT_TRUE(b.load(saved.c_str()));
    EXPECT_EQ(b.values(), a.values());

    th_events ev;
    th_events_init(&ev);
    th_events_note(&ev, CLAP_EVENT_NOTE_ON, 64, 60, 1.0);
    Stereo out(512);
    // The note sits at frame 64, so the first 64 frames must stay at exactly 0.
    b.run(out, 512, &ev);
    EXPECT_EQ(peakOf(out.l, 0, 64), 0.0f);
    EXPECT_GT(peakOf(out.l), 0.01f);
    EXPECT_EQ(out.l, out.r) << "no tremolo at DEPTH 0";
}

// ---- Pages ----

struct Page : InstrumentPage {
    Page() : InstrumentPage(def()) {}
    std::vector<Draw> polys() const { return canvas.of("polyline"); }
};

TEST(TinesPage, SectionOneIsTheTremoloAndAnyOtherTheTone) {
    struct Case {
        int section;
        char const* title;
    } const cases[] = {{-1, "TONE"}, {0, "TONE"}, {1, "TREMOLO"}, {2, "TONE"}, {9, "TONE"}};
    for (Case const& c : cases) {
        Page p;
        p.draw(c.section);
        EXPECT_EQ(p.subtitle(), c.title) << c.section;
        EXPECT_EQ(p.canvas.texts("OrvelinTines").size(), 1u);
    }
    Page p;
    // Without the canvas's function table, both pages have to return before they draw.
    p.canvas.view.fns = nullptr;
    for (int section : {0, 1})
        p.draw(section);
    EXPECT_TRUE(p.canvas.draws.empty()) << "nothing without a canvas";
}

// The corner rises four octaves over the range of TONE: 900 * 2^(4 * 60 / 100) is about 4750 Hz,
// and 100 gives 14400 Hz.
TEST(TinesPage, TheToneResponseLoses3DbAtItsCorner) {
    struct Case {
        float tone;
        double corner;
    } const cases[] = {{0, 900}, {60, 900 * std::pow(2.0, 2.4)}, {100, 14400}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.tone);
        Page p;
        p.canvas.values[kTone] = c.tone;
        p.draw(0);
        std::vector<Draw> const curves = p.polys();
        ASSERT_EQ(curves.size(), 1u);
        std::vector<float> const& xy = curves[0].points;
        // The graph puts +12 dB at y = 29 and -36 dB at y = 126, so -3 dB, 15 dB below the top,
        // lies at about 59.3.
        float const y3 = 29 + 97 * 15.0f / 48;  // -3 dB on +12 .. -36
        // Stays negative if the curve never crosses -3 dB, which then fails the ratio check.
        double at = -1;
        for (std::size_t i = 2; i < xy.size(); i += 2) {
            // y grows downwards, so a falling response crosses the level from a smaller y to a
            // larger one. The points alternate x and y: i - 1 is the height of the previous point
            // and i + 1 that of the current one.
            if (xy[i - 1] < y3 && xy[i + 1] >= y3) {
                // Interpolates between the two points, as the corner rarely falls on one. The next
                // line turns x back into Hz: 110 is 20 Hz and 316 is 20 kHz.
                double const x = xy[i - 2] + (xy[i] - xy[i - 2]) * (y3 - xy[i - 1]) / (xy[i + 1] - xy[i - 1]);
                at = 20 * std::pow(1000.0, (x - 110) / 206);
                break;
            }
        }
        EXPECT_NEAR(at / c.corner, 1.0, 0.02);
    }
}

TEST(TinesPage, TheTremoloGraphShowsEachChannelsGainOverTwoSeconds) {
    // The graph spans two seconds, so it shows twice the rate in cycles: 4.5 Hz gives 9 and 10 Hz
    // gives 20. At depth 0 the curve is flat and none are counted.
    struct Case {
        char const* what;
        float rate, depth, mode;
        int cycles;
    } const cases[] = {
        {"off in Pan mode", 4.5f, 0, 1, 0},  {"off in Volume mode", 4.5f, 0, 0, 0},
        {"slowest, Pan", 0.5f, 100, 1, 1},   {"fastest, Volume", 10, 60, 0, 20},
        {"default rate, Pan", 4.5f, 30, 1, 9},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Page p;
        p.canvas.values[kRate] = c.rate;
        p.canvas.values[kDepth] = c.depth;
        p.canvas.values[kTremolo] = c.mode;
        p.draw(1);
        std::vector<Draw> const curves = p.polys();
        bool const pan = c.mode >= 0.5f;
        ASSERT_EQ(curves.size(), pan ? 2u : 1u);
        // The left channel is drawn last, over the right one, so back() finds it in both modes.
        Draw const& left = curves.back();
        EXPECT_EQ(left.argb, PageCanvas::color("accent"));
        if (pan) {
            EXPECT_EQ(curves[0].argb, PageCanvas::color("text-dim")) << "the right channel first";
        }
        // 104 points of x and y, 2 apart from x = 110 to x = 316.
        ASSERT_EQ(left.points.size(), 208u);
        EXPECT_FLOAT_EQ(left.points[0], 110.0f);
        EXPECT_FLOAT_EQ(left.points[206], 316.0f);
        float const d = c.depth / 100;
        // Full gain lies at y = 35 and silence at 153, so the curve swings over 118 * d and its
        // middle is 59 * d below the top. At depth 60 it runs from 35 to 105.8 around 70.4.
        float const mid = 35 + 59 * d;
        int cycles = 0;
        for (std::size_t i = 3; i + 1 < left.points.size() - 2; i += 2) {
            float const y = left.points[i];
            float const x = pan ? curves[0].points[i] : 0;
            EXPECT_GE(y, 35 - 1e-3f);
            EXPECT_LE(y, 35 + 118 * d + 1e-3f);
            if (pan) {
                // What one channel loses the other gains, so the two distances from the top add up
                // to the full swing at each point.
                EXPECT_NEAR((y - 35) + (x - 35), 118 * d, 1e-3f) << "opposite phase";
            }
            // A smaller y is a higher gain, so a step from below the middle to above it on screen
            // counts one cycle. Both comparisons are strict, which keeps the flat curve at depth 0
            // from counting.
            cycles += (left.points[i - 2] > mid && y < mid) ? 1 : 0;  // the left gain rising through half
        }
        EXPECT_EQ(cycles, c.cycles);
        if (c.depth == 0) {
            for (Draw const& curve : curves)
                for (std::size_t i = 1; i < curve.points.size(); i += 2)
                    EXPECT_EQ(curve.points[i], 35.0f);
        }
    }
}

}  // namespace
}  // namespace orvl::fx::test
