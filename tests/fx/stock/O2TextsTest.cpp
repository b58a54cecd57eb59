// The O2 modulation effects' value texts, summaries and the talk box's
// text hook, and the rate laws behind the texts.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "OwnEffectKit.h"
#include "fx/Entries.h"
#include "fx/ValueText.h"
#include "fx/stock/O2Chorus.h"
#include "fx/stock/O2MultiChorus.h"
#include "fx/stock/Pages.h"

namespace orvl::fx::test {
namespace {

// Puts the defaults in the order of d.params, so an element's index is its parameter number. The
// summary and text hook tests below rely on that when they overwrite single entries or pass the
// array as a bare pointer.
std::vector<float> defaults(EffectDef const& d) {
    std::vector<float> v;
    for (ParamDef const& p : d.params)
        v.push_back(p.def);
    return v;
}

// Each row formats one control on its own, without the other parameters' values. Many rows sit in
// pairs either side of a step, so a change from rounding to truncation shows up: the talk box's
// parameter 0 at 0.077 x 12.9 = 0.993 is still OO, while 0.078 x 12.9 = 1.006 is OU.
TEST(O2Texts, ControlsShowTheirValues) {
    struct Case {
        EffectDef const* def;
        // Index into def->params. Reordering an effect's parameters makes these rows test the
        // wrong control.
        int param;
        // The control's position from 0 to 1, not the value in Hz, ms or dB that the text shows.
        float value;
        char const* text;
    } const cases[] = {
        // The LFO rate law: linear to 1 Hz, then a cubic to 10 Hz; one
        // decimal only from 9.95 Hz.
        {orvl_effect_stock_ensemble(), 0, 0.0f, "0.01 Hz"},
        {orvl_effect_stock_ensemble(), 0, 0.2f, "0.41 Hz"},
        {orvl_effect_stock_ensemble(), 0, 0.5f, "1.00 Hz"},
        {orvl_effect_stock_ensemble(), 0, 0.9f, "5.89 Hz"},
        {orvl_effect_stock_ensemble(), 0, 0.998f, "9.90 Hz"},
        {orvl_effect_stock_ensemble(), 0, 1.0f, "10.0 Hz"},
        {orvl_effect_stock_multi_chorus(), 0, 1.0f, "10.0 Hz"},
        {orvl_effect_stock_talk_box(), 3, 0.5f, "1.00 Hz"},
        // Square-law milliseconds.
        {orvl_effect_stock_ensemble(), 1, 0.5f, "6.0 ms"},
        {orvl_effect_stock_ensemble(), 1, 0.7f, "12 ms"},
        {orvl_effect_stock_ensemble(), 2, 1.0f, "24 ms"},
        // LOW CUT: 20 x 50^v between 101 points.
        {orvl_effect_stock_multi_chorus(), 4, 0.0f, "20 Hz"},
        {orvl_effect_stock_multi_chorus(), 4, 0.25f, "53 Hz"},
        {orvl_effect_stock_multi_chorus(), 4, 0.5f, "141 Hz"},
        {orvl_effect_stock_multi_chorus(), 4, 0.99f, "962 Hz"},
        {orvl_effect_stock_multi_chorus(), 4, 1.0f, "1.00 kHz"},
        {orvl_effect_stock_multi_chorus(), 5, 0.24f, "3"},
        {orvl_effect_stock_multi_chorus(), 5, 0.25f, "4"},
        {orvl_effect_stock_multi_chorus(), 5, 0.75f, "6"},
        // The O2 Flanger's RATE: three decimals below 0.1 Hz, one from 9.95 Hz.
        {orvl_effect_stock_flanger(), 0, 0.0f, "0.016 Hz"},
        {orvl_effect_stock_flanger(), 0, 0.28f, "0.097 Hz"},
        {orvl_effect_stock_flanger(), 0, 0.29f, "0.10 Hz"},
        {orvl_effect_stock_flanger(), 0, 0.5f, "0.40 Hz"},
        {orvl_effect_stock_flanger(), 0, 0.999f, "9.94 Hz"},
        {orvl_effect_stock_flanger(), 0, 1.0f, "10.0 Hz"},
        {orvl_effect_stock_flanger(), 3, 0.0f, "-20.0 dB"},
        {orvl_effect_stock_flanger(), 3, 0.5f, "-10.0 dB"},
        {orvl_effect_stock_flanger(), 3, 1.0f, "0.0 dB"},
        // The O2 Phaser.
        {orvl_effect_stock_phaser(), 0, 0.0f, "0.10 Hz"},
        {orvl_effect_stock_phaser(), 0, 0.5f, "1.00 Hz"},
        {orvl_effect_stock_phaser(), 0, 1.0f, "10.0 Hz"},
        {orvl_effect_stock_phaser(), 3, 0.5f, "0 deg"},
        {orvl_effect_stock_phaser(), 3, 1.0f, "+180 deg"},
        {orvl_effect_stock_phaser(), 3, 0.0f, "-180 deg"},
        {orvl_effect_stock_phaser(), 3, 0.75f, "+90 deg"},
        {orvl_effect_stock_phaser(), 5, 0.67f, "Ninety"},
        {orvl_effect_stock_phaser(), 5, 0.16f, "Vibe"},
        {orvl_effect_stock_phaser(), 5, 0.17f, "Stone"},
        // The shifters.
        {orvl_effect_stock_freq_shift(), 0, 2.0f / 3.0f, "Up & Down"},
        {orvl_effect_stock_freq_shift(), 1, 0.0f, "0.01 Hz"},
        {orvl_effect_stock_freq_shift(), 1, 0.25f, "0.32 Hz"},
        {orvl_effect_stock_freq_shift(), 1, 0.6f, "39.8 Hz"},
        {orvl_effect_stock_freq_shift(), 1, 0.75f, "316 Hz"},
        {orvl_effect_stock_freq_shift(), 1, 1.0f, "10.00 kHz"},
        {orvl_effect_stock_freq_shifter_classic(), 1, 0.0f, "-1000"},
        // 0 is a bin twice as wide as the others: v x 2001 in (999, 1001).
        {orvl_effect_stock_freq_shifter_classic(), 1, 999.1f / 2001.0f, "0"},
        {orvl_effect_stock_freq_shifter_classic(), 1, 1000.9f / 2001.0f, "0"},
        {orvl_effect_stock_freq_shifter_classic(), 1, 1001.6f / 2001.0f, "1"},
        {orvl_effect_stock_freq_shifter_classic(), 1, 2000.1f / 2001.0f, "1000"},
        {orvl_effect_stock_pitch_shifter(), 0, 0.5f, "0"},
        {orvl_effect_stock_pitch_shifter(), 0, 0.6f, "+4.80"},
        {orvl_effect_stock_pitch_shifter(), 0, 0.1f, "-19.20"},
        {orvl_effect_stock_pitch_shifter(), 0, 0.75f, "+12"},
        {orvl_effect_stock_pitch_shifter(), 0, 0.0f, "-24"},
        {orvl_effect_stock_pitch_shifter(), 0, 1.0f, "+24"},
        {orvl_effect_stock_pitch_shifter(), 1, 1.0f, "Textures"},
        // The talk box: VOWEL 1 sits at 12.9, nine tenths past OO, yet reads OO.
        {orvl_effect_stock_talk_box(), 0, 0.0f, "OO"},
        {orvl_effect_stock_talk_box(), 0, 0.077f, "OO"},
        {orvl_effect_stock_talk_box(), 0, 0.078f, "OU"},
        {orvl_effect_stock_talk_box(), 0, 0.3f, "AH"},
        {orvl_effect_stock_talk_box(), 0, 0.93f, "OH"},
        {orvl_effect_stock_talk_box(), 0, 1.0f, "OO"},
        {orvl_effect_stock_talk_box(), 1, 0.5f, "0"},
        {orvl_effect_stock_talk_box(), 1, 0.52f, "0"},
        {orvl_effect_stock_talk_box(), 1, 0.521f, "+1"},
        {orvl_effect_stock_talk_box(), 1, 0.0f, "-12"},
        {orvl_effect_stock_talk_box(), 1, 1.0f, "+12"},
        {orvl_effect_stock_talk_box(), 5, 0.5f, "0%"},
        {orvl_effect_stock_talk_box(), 5, 0.0f, "-100%"},
        {orvl_effect_stock_talk_box(), 6, 0.5f, "-30.0 dB"},
        {orvl_effect_stock_talk_box(), 6, 0.9995f, "0.0 dB"},
        {orvl_effect_stock_talk_box(), 7, 0.33f, "0.457 s"},
        {orvl_effect_stock_talk_box(), 8, 1.0f, "10.000 s"},
        // The half speed.
        {orvl_effect_stock_half_speed(), 1, 0.77f, "1 Bar"},
        {orvl_effect_stock_half_speed(), 5, 0.0f, "1.0 ms"},
        {orvl_effect_stock_half_speed(), 5, 0.3f, "4.9 ms"},
        {orvl_effect_stock_half_speed(), 5, 0.5f, "14 ms"},
        {orvl_effect_stock_half_speed(), 5, 1.0f, "200 ms"},
        {orvl_effect_stock_half_speed(), 6, 0.0f, "Off"},
        {orvl_effect_stock_half_speed(), 6, 0.01f, "21 Hz"},
        {orvl_effect_stock_half_speed(), 6, 0.5f, "632 Hz"},
        {orvl_effect_stock_half_speed(), 6, 1.0f, "20.00 kHz"},
        {orvl_effect_stock_half_speed(), 7, 0.0f, "20 Hz"},
        {orvl_effect_stock_half_speed(), 7, 0.9f, "10.02 kHz"},
        {orvl_effect_stock_half_speed(), 7, 1.0f, "Off"},
    };
    // EXPECT rather than ASSERT, so one wrong text does not hide the rows after it; the message
    // gives the effect, parameter and position, since the rows have no names.
    for (Case const& c : cases)
        EXPECT_EQ(text(c.def->params[static_cast<std::size_t>(c.param)], c.value), c.text)
            << c.def->id << " parameter " << c.param << " at " << c.value;
}

// Checks the law at five points, then finds where it crosses 9.95 Hz from a second copy of the
// formula, and checks that the text changes its precision around that point.
TEST(O2Texts, TheLfoRateLaw) {
    struct Case {
        float value, hz;
    } const cases[] = {{0.0f, 0.01f}, {0.25f, 0.505f}, {0.5f, 1.0f}, {0.75f, 2.4962f}, {1.0f, 10.0f}};
    // The tolerance covers the rounded table entry: at 0.75 the law gives 1 + 0.25 x (1.98 + 64.08
    // x 0.0625) = 2.49625, listed as 2.4962.
    for (Case const& c : cases)
        EXPECT_NEAR(o2::lfoRate(c.value), c.hz, 1e-4f) << c.value;
    // The text drops to one decimal where the rate reaches 9.95 Hz, at
    // about 0.999.
    auto const law = [](double x) {
        // Distance from the middle of the control, where the two pieces of the law meet.
        double const a = x - 0.5;
        // Both pieces give 1 Hz with slope 1.98 at a = 0, so the join has neither a step nor a
        // kink. At the top, a = 0.5 gives 1 + 0.5 x (1.98 + 16.02) = 10 Hz.
        return x < 0.5 ? 1.0 + 1.98 * a : 1.0 + a * (1.98 + 64.08 * a * a);
    };
    // The bracket must hold the crossing: the law gives about 9.51 Hz at 0.99 and 10 Hz at 1.
    double lo = 0.99, hi = 1.0;
    // Bisection: the conditional picks which end the midpoint replaces, keeping law(lo) below 9.95
    // and law(hi) at or above it. The first midpoint, 0.995, gives about 9.75 Hz, so lo moves up.
    // Sixty halvings of 0.01 exhaust the precision of a double.
    for (int i = 0; i < 60; ++i)
        (law((lo + hi) / 2) < 9.95 ? lo : hi) = (lo + hi) / 2;
    EXPECT_NEAR(lo, 0.999, 5e-4);
    // Counts the characters between the dot and the space, so the text needs both: "9.90 Hz" gives
    // 4 - 1 - 1 = 2. The result is unsigned, hence 2u and 1u below.
    auto const decimals = [](std::string const& t) { return t.find(' ') - t.find('.') - 1; };
    // A step of 1e-4 is far wider than float rounding near 1, yet moves the rate by only about
    // 0.005 Hz: roughly 9.945 Hz here and 9.955 Hz on the next line.
    EXPECT_EQ(decimals(o2::fmtLfoRate(static_cast<float>(lo - 1e-4))), 2u);
    EXPECT_EQ(decimals(o2::fmtLfoRate(static_cast<float>(hi + 1e-4))), 1u);
}

// A summary is made from the effect's whole value array, unlike the single control texts above.
// The two can differ: the classic frequency shifter's summary puts a plus on 250, while its
// control shows a plain 1 or 1000.
TEST(O2Texts, Summaries) {
    struct Case {
        EffectDef const* def;
        // Pairs of parameter index and position laid over the defaults; an empty list tests the
        // effect as it first loads.
        std::vector<std::pair<int, float>> values;
        char const* text;
    } const cases[] = {
        {orvl_effect_stock_ensemble(), {}, "1.00 Hz"},
        {orvl_effect_stock_ensemble(), {{0, 1.0f}}, "10.0 Hz"},
        {orvl_effect_stock_multi_chorus(), {}, "4 voices"},
        {orvl_effect_stock_multi_chorus(), {{5, 0.0f}}, "3 voices"},
        {orvl_effect_stock_multi_chorus(), {{5, 1.0f}}, "6 voices"},
        {orvl_effect_stock_flanger(), {}, "0.40 Hz"},
        {orvl_effect_stock_phaser(), {}, "Ninety"},
        {orvl_effect_stock_phaser(), {{5, 1.0f}}, "Tron"},
        {orvl_effect_stock_freq_shift(), {}, "Up 0.32 Hz"},
        {orvl_effect_stock_freq_shift(), {{0, 1.0f}, {1, 1.0f}}, "Stereo 10.00 kHz"},
        {orvl_effect_stock_freq_shifter_classic(), {}, "0"},
        {orvl_effect_stock_freq_shifter_classic(), {{1, 1250.5f / 2001.0f}}, "+250"},
        {orvl_effect_stock_freq_shifter_classic(), {{1, 749.5f / 2001.0f}}, "-250"},
        {orvl_effect_stock_pitch_shifter(), {}, "0"},
        {orvl_effect_stock_pitch_shifter(), {{0, 0.25f}}, "-12"},
        {orvl_effect_stock_talk_box(), {}, "AH"},
        {orvl_effect_stock_half_speed(), {}, "*2 1 Bar"},
        {orvl_effect_stock_half_speed(), {{1, 0.0f}, {2, 1.0f}}, "*4 1/16"},
    };
    for (Case const& c : cases) {
        // A new copy for each case, so no override carries over into the next.
        std::vector<float> v = defaults(*c.def);
        for (auto const& [i, value] : c.values)
            v[static_cast<std::size_t>(i)] = value;
        // summary gets only a pointer and no length, so the array must cover all the effect's
        // parameters even where a case changes one.
        EXPECT_EQ(c.def->summary(v.data()), c.text) << c.def->id;
    }
}

// The text of parameter 3 depends on parameter 2, so this goes through a page's view, which holds
// all the values, instead of formatting one value alone.
TEST(O2Texts, TheTalkBoxNamesADivisionOnlyWhileSynced) {
    EffectDef const& def = *orvl_effect_stock_talk_box();
    struct Case {
        // Sync counts as on only above 0.5, so the rows include 0.5 itself and 0.6. Rates 0, 0.5
        // and 1 appear under both states, to show the same position read as Hz and as a division.
        float sync, rate;
        char const* text;
    } const cases[] = {
        {0.0f, 0.0f, "0.01 Hz"}, {0.0f, 1.0f, "10.0 Hz"}, {0.5f, 0.5f, "1.00 Hz"},  // 0.5 is still off
        {1.0f, 0.0f, "8/4"},     {1.0f, 0.5f, "2T"},      {1.0f, 1.0f, "16"},
        {0.6f, 0.7f, "4T"},
    };
    for (Case const& c : cases) {
        PageCanvas canvas(def);
        // Set after the view was made, so the view has to read the canvas's current values.
        canvas.values[2] = c.sync;
        canvas.values[3] = c.rate;
        EXPECT_EQ(page::valueText(canvas.view, 3), c.text) << c.sync << " " << c.rate;
        // The other parameters keep their own texts.
        EXPECT_EQ(page::valueText(canvas.view, 0), "AH");
        // Uses the same strict comparison as the table: at exactly 0.5 the switch must read Off
        // while the rate still shows Hz.
        EXPECT_EQ(page::valueText(canvas.view, 2), c.sync > 0.5f ? "On" : "Off");
    }
    std::vector<float> v = defaults(def);
    // Calls the hook directly, without a page: first for a parameter whose text does not depend on
    // the sync, then for the rate with no value array to look the sync up in.
    EXPECT_EQ(def.textWith(0, v.data()), "");
    EXPECT_EQ(def.textWith(3, nullptr), "");
}

}  // namespace
}  // namespace orvl::fx::test
