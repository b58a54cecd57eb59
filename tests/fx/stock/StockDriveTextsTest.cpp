// The O2 drive effects' value texts and summaries: each control's text at
// the values its range turns on, the list indices as the summaries and the
// processors decode them, the shared level and time texts, and the Lo-Fi's
// synced rate, which only its own text hook shows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/ValueText.h"
#include "fx/stock/AmpSim.h"
#include "fx/stock/Distortion.h"
#include "fx/stock/LoFi.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"
#include "fx/stock/SoftClipper.h"
#include "fx/stock/TubeDrive.h"

namespace orvl::fx {
namespace {

using test::defaultValues;

// The summary with one value changed from the defaults.
std::string summaryAt(EffectDef const& d, int index, float value) {
    // The index counts the effect's parameters in their declared order, the same plain numbers the
    // tables below use, so reordering an effect's parameters breaks these tests. The other values
    // stay at their defaults, which is why defaults show up in the expected summaries.
    std::vector<float> v = defaultValues(d);
    v[static_cast<std::size_t>(index)] = value;
    return d.summary(v.data());
}

// Pairs raw control values with the exact strings of their formatters. Neighbours such as 0.74 and
// 0.75 for Sine and Parabolic catch a moved switching point. A positive level carries a plus sign,
// but one that rounds to zero carries none: 0.51 on the tone stack gives 0.51 * 24 - 12 = 0.24,
// shown as +0.2 dB, while DRIVE's 0.024 dB shows as 0.0 dB.
TEST(StockDriveTexts, ControlsShowTheirUnits) {
    struct Case {
        EffectDef const* (*entry)();
        // Indexes the effect's params, so it must change together with their order.
        int param;
        float value;
        char const* text;
    } const cases[] = {
        // DRIVE is 60 v^2 dB: 0.02 is 0.024 dB.
        {orvl_effect_stock_distortion, 2, 0.0f, "0.0 dB"},
        {orvl_effect_stock_distortion, 2, 0.02f, "0.0 dB"},
        {orvl_effect_stock_distortion, 2, 0.5f, "+15.0 dB"},
        {orvl_effect_stock_distortion, 2, 1.0f, "+60.0 dB"},
        {orvl_effect_stock_distortion, 3, 0.0f, "-20.0 dB"},
        {orvl_effect_stock_distortion, 3, 1.0f, "0.0 dB"},
        {orvl_effect_stock_distortion, 1, 0.0f, "-100%"},
        {orvl_effect_stock_distortion, 5, 1.0f, "20.00 kHz"},
        {orvl_effect_stock_distortion, 5, 0.0f, "1.00 kHz"},
        // The tone stack's v 24 - 12 dB.
        {orvl_effect_stock_amp_sim, 4, 0.25f, "-6.0 dB"},
        {orvl_effect_stock_amp_sim, 5, 0.51f, "+0.2 dB"},
        {orvl_effect_stock_amp_sim, 8, 0.5f, "0.0 dB"},
        {orvl_effect_stock_amp_sim, 7, 1.0f, "+12.0 dB"},
        {orvl_effect_stock_amp_sim, 0, 0.5f, "5.5"},
        {orvl_effect_stock_amp_sim, 0, 1.0f, "11.0"},
        {orvl_effect_stock_amp_sim, 6, 0.1f, "330 Hz"},
        {orvl_effect_stock_amp_sim, 6, 0.9f, "3.03 kHz"},
        {orvl_effect_stock_amp_sim, 10, 0.49f, "Mono"},
        // LEVEL: 40 log10 v + 12 dB.
        {orvl_effect_stock_diode_clip, 7, 0.0f, "-Inf"},
        {orvl_effect_stock_diode_clip, 7, 0.1f, "-28.0 dB"},
        {orvl_effect_stock_diode_clip, 7, 0.5f, "0.0 dB"},
        {orvl_effect_stock_diode_clip, 7, 0.6f, "+3.1 dB"},
        {orvl_effect_stock_diode_clip, 7, 1.0f, "+12.0 dB"},
        {orvl_effect_stock_diode_clip, 0, 0.0f, "200 Hz"},
        {orvl_effect_stock_diode_clip, 0, 1.0f, "800 Hz"},
        {orvl_effect_stock_diode_clip, 2, 0.0f, "1.00 kHz"},
        {orvl_effect_stock_diode_clip, 3, 1.0f, "12.00 kHz"},
        {orvl_effect_stock_diode_clip, 6, 0.5f, "Off"},
        {orvl_effect_stock_soft_clipper, 0, 0.0f, "1.0%"},
        {orvl_effect_stock_soft_clipper, 0, 1.0f, "10000.0%"},
        {orvl_effect_stock_soft_clipper, 1, 0.74f, "Sine"},
        {orvl_effect_stock_soft_clipper, 1, 0.75f, "Parabolic"},
        {orvl_effect_stock_soft_clipper, 2, 0.5f, "-12.0 dB"},
        {orvl_effect_stock_soft_clipper, 4, 0.5f, "0.0 dB"},
        {orvl_effect_stock_soft_clipper, 4, 1.0f, "+12.0 dB"},
        {orvl_effect_stock_soft_clipper, 8, 0.35f, "12 ms"},
        {orvl_effect_stock_tube_drive, 1, 0.5f, "-15.0 dB"},
        {orvl_effect_stock_tube_drive, 1, 0.0f, "-30.0 dB"},
        {orvl_effect_stock_tube_drive, 3, 0.5f, "0.0 dB"},
        {orvl_effect_stock_tube_drive, 3, 1.0f, "+20.0 dB"},
        {orvl_effect_stock_tube_drive, 0, 0.333f, "33%"},
        // The Lo-Fi: v^2 15 + 1 bits, 0.125 16^v Fs, 100 100^v ms.
        {orvl_effect_stock_lofi, 0, 0.0f, "1.0 bit"},
        {orvl_effect_stock_lofi, 0, 0.6f, "6.4 bit"},
        {orvl_effect_stock_lofi, 0, 1.0f, "16.0 bit"},
        {orvl_effect_stock_lofi, 1, 1.0f, "+40.0 dB"},
        {orvl_effect_stock_lofi, 4, 0.0f, "500 Hz"},
        {orvl_effect_stock_lofi, 4, 0.9f, "31.55 kHz"},
        {orvl_effect_stock_lofi, 6, 0.5f, "0.50 Fs"},
        {orvl_effect_stock_lofi, 7, 1.0f, "2.00 Fs"},
        {orvl_effect_stock_lofi, 9, 0.0f, "0.01 Hz"},
        {orvl_effect_stock_lofi, 9, 0.5f, "1.00 Hz"},
        {orvl_effect_stock_lofi, 9, 0.25f, "0.50 Hz"},
        {orvl_effect_stock_lofi, 9, 1.0f, "10.0 Hz"},
        {orvl_effect_stock_lofi, 10, 0.08f, "Sine"},
        {orvl_effect_stock_lofi, 10, 0.09f, "Tri"},
        {orvl_effect_stock_lofi, 10, 0.75f, "S&H"},
        {orvl_effect_stock_lofi, 10, 1.0f, "Random"},
        {orvl_effect_stock_lofi, 11, 0.0f, "-100%"},
        {orvl_effect_stock_lofi, 12, 0.0f, "100 ms"},
        {orvl_effect_stock_lofi, 12, 0.5f, "1.00 s"},
        {orvl_effect_stock_lofi, 13, 1.0f, "10.00 s"},
    };
    for (Case const& c : cases) {
        EffectDef const& d = *c.entry();
        EXPECT_EQ(text(d.params[static_cast<std::size_t>(c.param)], c.value), c.text)
            << d.id << " parameter " << c.param << " at " << c.value;
    }
}

TEST(StockDriveTexts, TheSharedLevelAndTimeTexts) {
    // The level is 40 log10 v plus the offset. At v = 0.5 that is -12.04 dB, and an offset of 12
    // leaves -0.04, which must not print as -0.0 dB. A v of 0.01 still shows its -80 dB, while
    // 0.001 would be -120 dB and already reads -Inf.
    struct Level {
        float v, offset;
        char const* text;
    } const levels[] = {
        {1.0f, 0.0f, "0.0 dB"},      {0.5f, 0.0f, "-12.0 dB"},  {0.5f, 12.0f, "0.0 dB"},  // -0.04 dB
        {0.01f, 0.0f, "-80.0 dB"},   {0.001f, 0.0f, "-Inf"},    {1e-21f, 12.0f, "-Inf"},
        {0.0f, 12.0f, "-Inf"},       {1.0f, 12.0f, "+12.0 dB"},
    };
    for (Level const& c : levels)
        EXPECT_EQ(stock::fmtSquareDb(c.v, c.offset), c.text) << c.v << " " << c.offset;
    struct Pct {
        float v;
        char const* text;
    } const drive[] = {{0.0f, "1.0%"}, {0.25f, "10.0%"}, {0.5f, "100.0%"}, {1.0f, "10000.0%"}};
    // The expected texts follow 10000^v percent: 0.25 gives 10 and 0.5 gives 100, so equal steps
    // of the control multiply the drive by equal factors.
    for (Pct const& c : drive)
        EXPECT_EQ(fmtDrivePct(c.v), c.text) << c.v;
    // 99.9 v^2 + 0.1 ms; the seconds never show.
    Pct const release[] = {{0.0f, "0.1 ms"}, {0.3f, "9.1 ms"}, {0.35f, "12 ms"}, {1.0f, "100 ms"}};
    // At 0.3 the time is 99.9 * 0.09 + 0.1 = 9.091 ms and keeps one decimal; at 0.35 it is 12.34
    // ms and loses it.
    for (Pct const& c : release)
        EXPECT_EQ(fmtReleaseMs(c.v), c.text) << c.v;
    // Values near the two changes of format: one decimal under 10 ms, whole milliseconds from 10,
    // and seconds with two decimals from 1000.
    struct Ms {
        float ms;
        char const* text;
    } const times[] = {{0.1f, "0.1 ms"}, {9.94f, "9.9 ms"}, {10.0f, "10 ms"},
                       {999.4f, "999 ms"}, {1000.0f, "1.00 s"}, {12345.0f, "12.35 s"}};
    for (Ms const& c : times)
        EXPECT_EQ(stock::msText(c.ms), c.text) << c.ms;
    // The expected output level fits 40 v - 20 dB, so 0.499 lands just under zero and must lose
    // its minus sign in rounding, as the shared level text does.
    EXPECT_EQ(fmtHeadroomDb(0.5f), "-15.0 dB");
    EXPECT_EQ(fmtOutputDb(0.499f), "0.0 dB") << "-0.04 dB";
}

// A list value is decoded in three places: the parameter's text, the effect's summary and the
// processor. If one of them rounded differently, the page would name a mode that the audio doesn't
// run, so the same v goes through the three and must land on the same entry.
TEST(StockDriveTexts, ListsDecodeAlikeInTextSummaryAndProcessor) {
    EffectDef const& dist = *orvl_effect_stock_distortion();
    struct Mode {
        float v;
        char const* name;
        int mode;
    } const modes[] = {{0.24f, "Hard", 0}, {0.25f, "Soft", 1}, {0.74f, "Soft", 1}, {0.75f, "Wrap", 2}};
    // The expected modes fit v * 2 rounded to the nearest index: 0.24 gives 0.48 and stays Hard,
    // 0.25 gives 0.5 and goes up to Soft, 0.75 gives 1.5 and goes up to Wrap.
    for (Mode const& c : modes) {
        EXPECT_EQ(text(dist.params[0], c.v), c.name) << c.v;
        // The level after the name comes from DRIVE at its default: 60 * 0.5^2 = 15 dB.
        EXPECT_EQ(summaryAt(dist, 0, c.v), std::string(c.name) + " +15.0 dB") << c.v;
        std::vector<float> v = defaultValues(dist);
        v[0] = c.v;
        EXPECT_EQ(StockDistortion::shapingOf(v.data()).mode, c.mode) << c.v;
    }
    EXPECT_EQ(summaryAt(dist, 2, 0.0f), "Hard 0.0 dB");

    EffectDef const& amp = *orvl_effect_stock_amp_sim();
    struct Cabinet {
        float v;
        char const* name;
        int model;
    } const cabinets[] = {{0.0f, "D.I.", 0},  {0.04f, "D.I.", 0},        {0.1f, "Brit", 1},
                          {0.3f, "1x12\"", 3}, {0.8f, "1x15\" Bass", 8}, {1.0f, "Radio", 10}};
    // Here v * 10 is rounded: 0.04 gives 0.4 and stays at model 0, 0.8 gives model 8. The amp's
    // summary is the cabinet's name alone, so text and summary share one expected string.
    for (Cabinet const& c : cabinets) {
        EXPECT_EQ(summaryAt(amp, 9, c.v), c.name) << c.v;
        EXPECT_EQ(text(amp.params[9], c.v), c.name) << c.v;
        EXPECT_EQ(StockAmpSim::modelOf(c.v), c.model) << c.v;
    }

    EffectDef const& lofi = *orvl_effect_stock_lofi();
    // The summary drops the decimal that the control's own text keeps, 16 bit against 16.0 bit.
    // The part left unchanged shows a default, 16 bits or 50 kHz.
    EXPECT_EQ(summaryAt(lofi, 0, 1.0f), "16 bit 50.00 kHz");
    EXPECT_EQ(summaryAt(lofi, 4, 0.0f), "16 bit 500 Hz");
    EXPECT_EQ(summaryAt(lofi, 0, 0.0f), "1 bit 50.00 kHz");
    EXPECT_EQ(summaryAt(*orvl_effect_stock_tube_drive(), 0, 0.126f), "13%");
}

// The parameter's text gets nothing but its own value, so it can only answer in hertz. The page's
// valueText sees the other controls through the view and can show a note length once sync is on.
TEST(StockDriveTexts, TheLoFisSyncedRateShowsOnlyThroughItsHook) {
    EffectDef const& lofi = *orvl_effect_stock_lofi();
    ParamDef const& rate = lofi.params[StockLoFi::kLfoRate];
    struct Case {
        float sync, rate;
        char const* own;
        char const* shown;
    } const cases[] = {
        {0.0f, 0.5f, "1.00 Hz", "1.00 Hz"}, {1.0f, 0.5f, "1.00 Hz", "1/4"},   {1.0f, 0.0f, "0.01 Hz", "8/4"},
        {1.0f, 1.0f, "10.0 Hz", "1/32"},    {0.5f, 1.0f, "10.0 Hz", "10.0 Hz"}, {1.0f, 0.59f, "1.22 Hz", "1/8"},
    };
    // Sync at exactly 0.5 still shows hertz, so the switch needs more than the middle. When
    // synced, the note gets shorter as the rate rises: 8/4 at 0, 1/4 at 0.5, 1/32 at 1.
    for (Case const& c : cases) {
        test::PageCanvas canvas(lofi);
        canvas.values[StockLoFi::kLfoSync] = c.sync;
        canvas.values[StockLoFi::kLfoRate] = c.rate;
        EXPECT_EQ(text(rate, c.rate), c.own) << c.sync << " " << c.rate;
        EXPECT_EQ(page::valueText(canvas.view, StockLoFi::kLfoRate), c.shown) << c.sync << " " << c.rate;
        EXPECT_EQ(page::valueText(canvas.view, StockLoFi::kLfoWave), "Sine") << "the hook leaves the others";
    }
}

}  // namespace
}  // namespace orvl::fx
