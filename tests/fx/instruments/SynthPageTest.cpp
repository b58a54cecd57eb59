// The polyphonic synthesizer's description, presets and page: its golden
// text, presets through the plug-in, the filter page's reach line and the
// amplifier envelope.

#include <gtest/gtest.h>

#include <cmath>

#include "InstrumentKit.h"
#include "WrapperHarness.h"
#include "fx/Entries.h"
#include "fx/instruments/Synth.h"
#include "stock/DescriptionGolden.h"
#include "stock/StockKit.h"

namespace orvl::fx::test {
namespace {

using namespace synth;

EffectDef const& def() { return *orvl_effect_orvelinpoly(); }

TEST(SynthDescription, MatchesItsGolden) {
    EXPECT_TRUE(matchesDescription(def(), ORVL_INSTRUMENT_GOLDEN_DIR));
    // def() goes through the same entry function, so this compares the results of two separate
    // calls: the entry must keep returning one and the same object.
    EXPECT_EQ(orvl_effect_orvelinpoly(), &def());
}

TEST(SynthDescription, PresetsLoadOverTheDefaults) {
    Instance fx(def());
    auto const* load = fx.ext<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
    ASSERT_NE(load, nullptr);
    // Both parameters are moved off first, so a load that left them alone would still read 60 and
    // 4 below.
    fx.setValue(kSub, 60);
    fx.setValue(kVolume, 4);
    ASSERT_TRUE(load->from_location(fx.plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "3"));  // Pluck
    EXPECT_EQ(fx.value(kSub), 0.0);
    EXPECT_EQ(fx.value(kVolume), -3.0);
    EXPECT_EQ(fx.value(kSustain), 0.0);
    EXPECT_EQ(fx.value(kAttack), 1.0);
}

TEST(SynthDescription, StateRoundTripsAndNotesPlay) {
    Instance a(def(), 48000.0);
    a.setValue(kWave, 2);
    a.setValue(kCutoff, 812);
    // The second instance is fresh, so its values can match only if the saved text carried them
    // over.
    Instance b(def(), 48000.0);
    ASSERT_TRUE(b.load(a.save().c_str()));
    EXPECT_EQ(b.values(), a.values());

    th_events ev;
    th_events_init(&ev);
    // The note starts at frame 64 of the block, so the 64 frames before it must be exactly silent.
    th_events_note(&ev, CLAP_EVENT_NOTE_ON, 64, 60, 1.0);
    Stereo out(512);
    b.run(out, 512, &ev);
    EXPECT_EQ(peakOf(out.l, 0, 64), 0.0f);
    EXPECT_GT(peakOf(out.l), 0.01f);
    EXPECT_EQ(out.l, out.r);
}

struct Page : InstrumentPage {
    Page() : InstrumentPage(def()) {}
    // Keeps the order of drawing, so front() is the first dash and back() the last. For a line, w
    // and h hold the end point, not a size.
    std::vector<Draw> dashes() const {
        std::vector<Draw> out;
        for (Draw const& d : canvas.of("line"))
            if (d.argb == PageCanvas::color("good"))
                out.push_back(d);
        return out;
    }
};

// Logarithmic frequency axis, 206 wide: 20 Hz lies at 110, 20 kHz at 316, and 2 kHz two thirds
// along at about 247.3.
float axis(float hz) { return 110.0f + 206.0f * std::log(hz / 20.0f) / std::log(1000.0f); }

TEST(SynthPage, TheReachLineRunsFromTheCutoffToTheModulatedCutoff) {
    // The amount moves the 2 kHz cutoff by 6 octaves at 100, so 40 gives 2.4 octaves up. The line
    // starts at the lower frequency, which for a negative amount is the modulated one. At 100 the
    // result would be 128 kHz, so it stops at the axis end.
    struct Case {
        float amount;
        float from, to;  // Hz; 0: no line
    } const cases[] = {
        {40, 2000, 2000 * std::exp2(2.4f)},  // about 10.6 kHz
        {-50, 2000 * std::exp2(-3.0f), 2000},
        {0.4f, 0, 0},
        {-0.4f, 0, 0},
        {100, 2000, 20000},  // clamped
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.amount);
        Page p;
        p.canvas.values[kEnvAmount] = c.amount;
        p.draw(0);
        std::vector<Draw> const d = p.dashes();
        if (c.from == 0) {
            EXPECT_TRUE(d.empty());
            continue;
        }
        // Must stop the test here, since front() and back() on an empty vector are undefined.
        ASSERT_FALSE(d.empty());
        EXPECT_NEAR(d.front().x, axis(c.from), 1e-3f);
        EXPECT_NEAR(d.back().w, axis(c.to), 1e-3f) << "the last dash ends at the reach";
        for (Draw const& dash : d) {
            EXPECT_EQ(dash.y, 86.0f);
            EXPECT_LE(dash.w - dash.x, 3.0f + 1e-4f);
        }
        // Checks the table's own formula against a plain number: 2000 * 2^2.4 is about 10556.
        if (c.amount == 40) {
            EXPECT_NEAR(c.to, 10556.0f, 5.0f);
        }
    }
}

TEST(SynthPage, TheAmpEnvelopeEndsShortOfTheBaseLine) {
    Page p;
    p.canvas.values[kAttack] = 4000;
    p.canvas.values[kDecay] = 4000;
    p.canvas.values[kRelease] = 8000;
    p.canvas.values[kSustain] = 0;
    p.draw(1);
    std::vector<Draw> const polys = p.canvas.of("polyline");
    ASSERT_EQ(polys.size(), 1u);
    std::vector<float> const& e = polys[0].points;
    // Five x, y pairs: e[8] is the last point's x, while e[5] and e[7] are the heights of the
    // third and fourth points.
    ASSERT_EQ(e.size(), 10u);
    EXPECT_NEAR(e[8], 308.0f, 1e-3f);
    EXPECT_FLOAT_EQ(e[5], 153.0f) << "sustain 0 lies on the base line";
    EXPECT_FLOAT_EQ(e[7], 153.0f);
    EXPECT_EQ(p.canvas.texts("AMP").size(), 1u);
    bool baseLine = false;
    for (Draw const& d : p.canvas.of("line"))
        baseLine = baseLine || (d.x == 114 && d.y == 153 && d.w == 312 && d.h == 153);
    EXPECT_TRUE(baseLine);
}

TEST(SynthPage, EveryOtherSectionDrawsTheFilterPage) {
    // Section 1 is the amplifier page; a negative or too large number must fall back to the filter
    // page as well.
    for (int section : {-1, 0, 2, 9}) {
        Page p;
        p.draw(section);
        EXPECT_EQ(p.canvas.texts("OSC / FILTER").size(), 1u) << section;
        for (Draw const& d : p.canvas.draws)
            EXPECT_TRUE(onPage(d)) << d.op << " at " << d.x << ", " << d.y;
    }
}

}  // namespace
}  // namespace orvl::fx::test
