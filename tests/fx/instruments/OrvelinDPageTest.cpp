// The mono synthesizer's description, presets and pages: its golden text,
// presets through the plug-in, the titles and the envelope graphs' release.

#include <gtest/gtest.h>

#include "InstrumentKit.h"
#include "WrapperHarness.h"
#include "fx/Entries.h"
#include "fx/instruments/OrvelinD.h"
#include "stock/DescriptionGolden.h"
#include "stock/StockKit.h"

namespace orvl::fx::test {
namespace {

using namespace orvelind;

EffectDef const& def() { return *orvl_effect_orvelind(); }

TEST(OrvelinDDescription, MatchesItsGolden) {
    EXPECT_TRUE(matchesDescription(def(), ORVL_INSTRUMENT_GOLDEN_DIR));
    // A second call must hand back the same address, so the description is not built again for
    // each caller.
    EXPECT_EQ(orvl_effect_orvelind(), &def()) << "built once";
}

// Moves three parameters away from what the cases expect, loads one preset over them and reads the
// result. A load that wrote only the values a preset lists would leave 5, 3 and 500 standing.
TEST(OrvelinDDescription, PresetsReturnUnlistedValuesToTheirDefaults) {
    Instance fx(def());
    auto const* load = fx.ext<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
    ASSERT_NE(load, nullptr);
    fx.setValue(kOsc2Range, 5);
    fx.setValue(kOsc2Freq, 3);
    fx.setValue(kGlide, 500);
    ASSERT_TRUE(load->from_location(fx.plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "7"));  // Sub
    struct Case {
        int index;
        double value;
    } const cases[] = {{kOsc2Range, 2}, {kOsc2Wave, 2}, {kOsc2Freq, 0}, {kOsc2Level, 0}, {kGlide, 0},
                       {kOsc1Range, 1}, {kOsc1Wave, 0}, {kVolume, -3}};
    for (Case const& c : cases)
        EXPECT_EQ(fx.value(static_cast<clap_id>(c.index)), c.value) << def().params[c.index].name;
}

TEST(OrvelinDDescription, StateRoundTripsAndNotesPlay) {
    Instance a(def(), 48000.0);
    a.setValue(kOsc3Wave, 1);
    a.setValue(kCutoff, 3210);
    Instance b(def(), 48000.0);
    ASSERT_TRUE(b.load(a.save().c_str()));
    EXPECT_EQ(b.values(), a.values());
    th_events ev;
    th_events_init(&ev);
    // The note starts at frame 32 of 512, so the first 32 samples must be exactly zero and the
    // sound must follow them.
    th_events_note(&ev, CLAP_EVENT_NOTE_ON, 32, 48, 1.0);
    Stereo out(512);
    b.run(out, 512, &ev);
    EXPECT_EQ(peakOf(out.l, 0, 32), 0.0f);
    EXPECT_GT(peakOf(out.l), 0.001f);
    // Compared sample for sample: the instrument is mono, so the two channels may not differ at
    // all.
    EXPECT_EQ(out.l, out.r);
}

struct Page : InstrumentPage {
    Page() : InstrumentPage(def()) {}
};

// Sections outside 0 to 4 draw the nearest end: -2 shows the title of 0, and 9 that of 4.
TEST(OrvelinDPage, TitlesFollowThePageClamped) {
    struct Case {
        int section;
        char const* title;
    } const cases[] = {{-2, "CONTROLLERS"}, {0, "CONTROLLERS"}, {1, "OSCILLATORS"}, {2, "MIXER"},
                       {3, "FILTER"},       {4, "LOUDNESS"},    {9, "LOUDNESS"}};
    Page p;
    for (Case const& c : cases) {
        p.draw(c.section);
        EXPECT_EQ(p.subtitle(), c.title) << c.section;
        for (Draw const& d : p.canvas.draws)
            EXPECT_TRUE(onPage(d)) << c.section << ": " << d.op << " at " << d.x << ", " << d.y;
    }
}

TEST(OrvelinDPage, OscillatorOneHasNoFreqField) {
    Page p;
    p.draw(1);
    // Two FREQ fields against three RANGE fields: one oscillator goes without.
    EXPECT_EQ(p.canvas.texts("FREQ").size(), 2u);
    EXPECT_EQ(p.canvas.texts("RANGE").size(), 3u);
    EXPECT_EQ(p.canvas.texts("OSC 1").size(), 1u);
    EXPECT_EQ(p.canvas.texts("OSC 3").size(), 1u);
}

TEST(OrvelinDPage, EnvelopeGraphsShowATenMsReleaseWithTheSwitchOff) {
    // The release segment is the last one of the polyline: 0.24 of the span
    // times the square root of its share of 10 s.
    struct Case {
        int section;
        float decaySwitch, decay;
        float release;  // ms
    } const cases[] = {{3, 0, 8000, 10}, {3, 1, 8000, 8000}, {4, 0, 400, 10}, {4, 1, 400, 400}};
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.section << " " << c.decaySwitch);
        Page p;
        p.canvas.values[kDecay] = c.decaySwitch;
        // Section 3 graphs the filter's decay and section 4 the loudness one. Both values must be
        // in place before draw() reads them.
        p.canvas.values[c.section == 3 ? kFDecay : kLDecay] = c.decay;
        p.draw(c.section);
        std::vector<Draw> const polys = p.canvas.of("polyline");
        ASSERT_FALSE(polys.empty());
        // Points are stored as x, y pairs, so ten floats are five points and e[8] - e[6] is the
        // width of the last segment. A release of 400 ms gives 45.6 * sqrt(0.04) = 9.12, one of 10
        // ms gives 1.44.
        std::vector<float> const& e = polys.back().points;
        ASSERT_EQ(e.size(), 10u);
        EXPECT_NEAR(e[8] - e[6], 0.24f * 190.0f * std::sqrt(c.release / 10000.0f), 1e-3f);
    }
}

}  // namespace
}  // namespace orvl::fx::test
