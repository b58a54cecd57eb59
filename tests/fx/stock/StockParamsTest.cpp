// The stock parameter builders and the value texts the families share.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "fx/ValueText.h"
#include "fx/stock/Params.h"

namespace orvl::fx {
namespace {

using namespace stock;

// Whatever its real range, a parameter is stored as 0..1 with a linear curve, and only its format
// function turns the value into units. The rows below therefore differ in step alone.
TEST(StockParams, EveryBuilderMakesANormalisedSmoothedRow) {
    struct Case {
        char const* what;
        ParamDef p;
        double step;
    };
    // The expected steps follow the number of intervals: a range of 32 or fewer gets one step per
    // whole number, a wider one gets 0.01. So 0..32 gives 1/32 while 0..33 gives 0.01, and 4..32
    // gives 1/28 because the span counts, not the upper end. A list of n has n - 1 intervals, and
    // a list of one, which has none, takes 0.01 too.
    Case const cases[] = {
        {"pHz", pHz("FREQ", 0.3f, 20, 8000), 0.01},
        {"pList of 4", pList("TYPE", 1.2f, {"A", "B", "C", "D"}), 1.0 / 3},
        {"pList of 2", pList("MODE", 0, {"DCF", "VCF"}), 1.0},
        {"pList of 1", pList("ONE", 0, {"Only"}), 0.01},
        {"pOnOff", pOnOff("ON", 1), 1.0},
        {"pPct", pPct("MIX", 0.5f), 0.01},
        {"pBiPct", pBiPct("DEPTH", 0.5f), 0.01},
        {"pSqMs", pSqMs("LOOKAHEAD", 0.2f, 20), 0.01},
        {"pAcv 0..100", pAcv("DRYWET", 1, 0, 100, fmtInt), 0.01},
        {"pAcv 0..10", pAcv("N", 0, 0, 10, fmtInt), 0.1},
        {"pAcv 0..32", pAcv("N", 0, 0, 32, fmtInt), 1.0 / 32},
        {"pAcv 0..33", pAcv("N", 0, 0, 33, fmtInt), 0.01},
        {"pAcv 1..15", pAcv("RATE", 0.5f, 1, 15, fmtInt), 1.0 / 14},
        {"pAcv 4..32", pAcv("BITS", 0, 4, 32, fmtInt), 1.0 / 28},
        {"pAcv -180..180", pAcv("GAIN", 0.5f, -180, 180, fmtAcvTenthDb), 0.01},
        {"p100", acvdelay::p100("FEEDBACK", 0.25f), 0.01},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.p.lo, 0.0f);
        EXPECT_EQ(c.p.hi, 1.0f);
        EXPECT_EQ(c.p.kind, kCustom);
        EXPECT_EQ(c.p.curve, kCurveLinear);
        // List names don't go into choices, so the format function checked below is what supplies
        // their text.
        EXPECT_TRUE(c.p.choices.empty());
        EXPECT_TRUE(c.p.module.empty());
        EXPECT_TRUE(c.p.smooth);
        EXPECT_TRUE(static_cast<bool>(c.p.format));
        EXPECT_DOUBLE_EQ(c.p.step, c.step);
        // Up to 32 steps of a range jump; finer ones glide.
        EXPECT_EQ(glides(c.p), c.step <= 0.010000001);
    }
    // 1.2 lies above hi, yet it is neither clamped nor refused; a builder that limited its default
    // would fail here.
    EXPECT_EQ(pList("TYPE", 1.2f, {"A", "B"}).def, 1.2f) << "the default is stored as given";
    EXPECT_EQ(pHz("FREQ", 0.3f, 20, 8000).name, "FREQ");
}

TEST(StockParams, ANullNameIsRefused) {
    EXPECT_THROW(pPct(nullptr, 0), std::logic_error);
    EXPECT_THROW(pAcv(nullptr, 0, 0, 100, fmtInt), std::logic_error);
}

TEST(StockParams, ValueTexts) {
    ParamDef const list4 = pList("TYPE", 0, {"N0", "N1", "N2", "N3"});
    ParamDef const list3 = pList("WIDTH", 0, {"Mono", "Stereo", "Wide"});
    // Eleven entries put the list's intervals at exactly 0.1, so the text changes at 0.05: 0.049
    // still reads E0 and 0.05 reads E1.
    std::vector<std::string> eleven;
    for (char c = '0'; c <= '9'; ++c)
        eleven.push_back(std::string("E") + c);
    eleven.push_back("E10");
    ParamDef const list11 = pList("LIST", 0, eleven);
    ParamDef const onOff = pOnOff("ON", 0);
    ParamDef const low = pHz("FREQ", 0, 20, 8000);
    // The frequency scale is geometric: 250 to 4000 is a factor of 16, so 0.5 gives 250 * 4 = 1000
    // Hz and 0.1 gives 250 * 16^0.1, about 330 Hz.
    ParamDef const mid = pHz("FREQ", 0, 250, 4000);
    ParamDef const pct = pPct("MIX", 0);
    ParamDef const bi = pBiPct("DEPTH", 0.5f);
    // Squared times: 0.5 * 0.5 * 20 = 5.0 ms. From 10 ms up the decimal is dropped, so 0.71 (10.08
    // ms) reads 10 ms.
    ParamDef const sq20 = pSqMs("LOOKAHEAD", 0, 20);
    ParamDef const sq2000 = pSqMs("TIME", 0, 2000);
    ParamDef const p100 = acvdelay::p100("FEEDBACK", 0.25f);
    ParamDef const tenths = pAcv("GAIN", 0.5f, -180, 180, fmtAcvTenthDb);
    ParamDef const ms = pAcv("TIME", 0.049049f, 2, 2000, fmtAcvMs);
    ParamDef const mix = pAcv("DRYWET", 1, 0, 100, acvdyn::fmtMix);
    // The rows point at the parameters above, which must stay alive until the loop ends. The
    // on/off text changes only above 0.5, whereas a list of two is already at its second entry at
    // 0.5.
    struct Case {
        ParamDef const* p;
        float v;
        char const* text;
    } const cases[] = {
        {&list4, 0.0f, "N0"},      {&list4, 0.16f, "N0"},     {&list4, 0.17f, "N1"},   {&list4, 0.4f, "N1"},
        {&list4, 0.84f, "N3"},     {&list4, 1.0f, "N3"},      {&list4, 7.0f, "N3"},    {&list3, 0.24f, "Mono"},
        {&list3, 0.25f, "Stereo"}, {&list3, 0.75f, "Wide"},   {&list11, 0.5f, "E5"},   {&list11, 0.049f, "E0"},
        {&list11, 0.05f, "E1"},    {&onOff, 0.5f, "Off"},     {&onOff, 0.5001f, "On"}, {&onOff, 0.0f, "Off"},
        {&low, 0.0f, "20 Hz"},     {&low, 1.0f, "8.00 kHz"},  {&mid, 0.0f, "250 Hz"},  {&mid, 0.1f, "330 Hz"},
        {&mid, 0.5f, "1.00 kHz"},  {&mid, 0.9f, "3.03 kHz"},  {&mid, 1.0f, "4.00 kHz"}, {&pct, 0.0f, "0%"},
        {&pct, 0.005f, "1%"},      {&pct, 0.0049f, "0%"},     {&pct, 0.5f, "50%"},     {&pct, 1.0f, "100%"},
        {&bi, 0.0f, "-100%"},      {&bi, 0.25f, "-50%"},      {&bi, 0.5f, "0%"},       {&bi, 0.7f, "+40%"},
        {&bi, 1.0f, "+100%"},      {&sq20, 0.0f, "0.0 ms"},   {&sq20, 0.5f, "5.0 ms"}, {&sq20, 0.71f, "10 ms"},
        {&sq20, 1.0f, "20 ms"},    {&sq2000, 0.7f, "980 ms"}, {&sq2000, 1.0f, "2.00 s"}, {&p100, 0.25f, "25"},
        {&p100, 1.0f, "100"},      {&p100, 0.995f, "100"},    {&p100, 0.5f, "50"},     {&p100, 0.0099f, "0"},
        {&tenths, 0.0f, "-18.0 dB"}, {&tenths, 0.5f, "0.0 dB"}, {&tenths, 1.0f, "18.0 dB"}, {&tenths, 0.1f, "-14.3 dB"},
        {&ms, 0.0f, "2 ms"},       {&ms, 0.049049f, "100 ms"}, {&ms, 1.0f, "2000 ms"}, {&mix, 1.0f, "100%"},
        {&mix, 0.5f, "50%"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(text(*c.p, c.v), c.text) << c.p->name << " at " << c.v;
}

// The unit is picked from the unrounded frequency: 999.6 is still under 1000, so it rounds to
// "1000 Hz" and not to "1.00 kHz".
TEST(StockParams, FrequencyTextTurnsToKilohertzAtOneThousand) {
    struct Case {
        float hz;
        char const* text;
    } const cases[] = {
        {19.5f, "20 Hz"}, {999.4f, "999 Hz"}, {999.6f, "1000 Hz"}, {1000.0f, "1.00 kHz"}, {19998.4f, "20.00 kHz"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(hzText(c.hz), c.text) << c.hz;
}

TEST(StockParams, ListIndexAsTheDspReadsIt) {
    struct Case {
        float v;
        int n, index;
    } const cases[] = {
        {0.0f, 4, 0}, {0.16f, 4, 0}, {0.17f, 4, 1}, {0.84f, 4, 3}, {1.0f, 4, 3}, {-0.5f, 4, 0},
        {2.0f, 4, 3}, {0.5f, 1, 0},  {0.5f, 2, 1},  {0.49f, 2, 0}, {1.0f, 23, 22},
    };
    for (Case const& c : cases)
        EXPECT_EQ(listIndex(c.v, c.n), c.index) << c.v << " of " << c.n;
}

TEST(StockParams, ClassicWholeNumbers) {
    struct Case {
        float v;
        int lo, hi, n;
    } const cases[] = {
        {0.5f, 0, 100, 50},     {1.0f, 0, 100, 100}, {0.0f, 0, 100, 0},    {0.1f, 5, 75, 12},
        {0.1f, -180, 180, -143}, {0.5f, -180, 180, 0}, {1.0f, -180, 180, 180}, {0.0f, 1, 15, 1},
        {1.0f, 1, 15, 15},      {0.571429f, 1, 15, 9}, {0.999f, 0, 100, 100},
    };
    for (Case const& c : cases)
        EXPECT_EQ(acvdrive::acvValue(c.v, c.lo, c.hi), c.n) << c.v << " on " << c.lo << ".." << c.hi;
}

// The ratios fit 1 / (1 - 0.99 * v), which stays finite at 1.0 and ends at 100:1. At 0.75 that is
// 1 / 0.2575, or 3.9:1. The decimal goes once the ratio reaches 10.
TEST(StockParams, RatioText) {
    struct Case {
        float v;
        char const* text;
    } const cases[] = {
        {0.0f, "1.0:1"}, {0.75f, "3.9:1"}, {0.9080f, "9.9:1"}, {0.90909094f, "10:1"}, {1.0f, "100:1"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(o2::ratioText(c.v), c.text) << c.v;
}

// Time loses decimals as it grows: two below 10, one below 100, none below 1000, then seconds. The
// test is on the signed, unrounded value, so -12 keeps two decimals and 999.6 reads "1000 ms".
TEST(StockParams, O2TimeLevelAndGainTexts) {
    struct Case {
        float x;
        std::string time, level, gain;
    } const cases[] = {
        {0.0f, "0.00 ms", "0.0 dB", "0.0 dB"},
        {0.04f, "0.04 ms", "0.0 dB", "0.0 dB"},
        {-0.04f, "-0.04 ms", "0.0 dB", "0.0 dB"},
        {5.484f, "5.48 ms", "5.5 dB", "+5.5 dB"},
        {9.99f, "9.99 ms", "10.0 dB", "+10.0 dB"},
        {10.0f, "10.0 ms", "10.0 dB", "+10.0 dB"},
        {99.9f, "99.9 ms", "99.9 dB", "+99.9 dB"},
        {100.0f, "100 ms", "100.0 dB", "+100.0 dB"},
        {999.6f, "1000 ms", "999.6 dB", "+999.6 dB"},
        {1000.0f, "1.00 s", "1000.0 dB", "+1000.0 dB"},
        {-12.0f, "-12.00 ms", "-12.0 dB", "-12.0 dB"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(o2::timeText(c.x), c.time) << c.x;
        EXPECT_EQ(o2::levelText(c.x), c.level) << c.x;
        // Gain differs from level only by a plus sign, and only when the rounded text isn't zero:
        // 0.04 stays "0.0 dB". Neither text shows a negative zero for -0.04.
        EXPECT_EQ(o2::gainText(c.x), c.gain) << c.x;
    }
}

TEST(StockParams, SmallTexts) {
    EXPECT_EQ(fmtInt(-5), "-5");
    EXPECT_EQ(fmtInt(0), "0");
    // The argument is a whole number of tenths, so -143 is -14.3 dB. Positive values carry no plus
    // sign here, unlike the O2 gain text.
    EXPECT_EQ(fmtAcvTenthDb(-143), "-14.3 dB");
    EXPECT_EQ(fmtAcvTenthDb(0), "0.0 dB");
    EXPECT_EQ(fmtAcvTenthDb(-180), "-18.0 dB");
    EXPECT_EQ(fmtAcvTenthDb(36), "3.6 dB");
    EXPECT_EQ(fmtAcvMs(2000), "2000 ms");
    EXPECT_EQ(acvdelay::pctText(100), "100%");
    EXPECT_EQ(acvdelay::pctText(-5), "-5%");
    EXPECT_EQ(acvdyn::fmtMix(100), "100%");
    EXPECT_EQ(acvdyn::fmtMix(0), "0%");
}

TEST(StockParams, OneDivisionTableForTextsAndBeats) {
    std::vector<std::string> const texts{"None", "8",    "6",   "4",    "3",   "2",    "1",     "1/2",
                                         "1/2.", "1/4",  "1/4.", "1/8", "1/8.", "1/16", "1/16.", "1/32"};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(acvSyncText(i), texts[static_cast<std::size_t>(i)]);
        EXPECT_EQ(acvdelay::syncText(i), texts[static_cast<std::size_t>(i)]);
    }
    // Indexes outside the table are held to its first and last entries, for texts and beats alike.
    EXPECT_EQ(acvdelay::syncText(-3), "None");
    EXPECT_EQ(acvdelay::syncText(99), "1/32");
    EXPECT_EQ(acvSyncBeats(-3), acvSyncBeats(0));
    EXPECT_EQ(acvSyncBeats(99), 0.125f);
    EXPECT_EQ(acvSyncBeats(1), 32.0f);
    EXPECT_EQ(acvSyncBeats(6), 4.0f) << "whole numbers count bars of four beats";
    EXPECT_EQ(acvSyncBeats(9), 1.0f);
    // Starts at 2 so that "None" at index 0 stays out of the ordering; from "8" (32 beats) on,
    // each entry must be shorter than the one before.
    for (int i = 2; i < 16; ++i)
        EXPECT_LT(acvSyncBeats(i), acvSyncBeats(i - 1)) << i;
    // A dotted entry is three quarters of the plain one just before it: "1/2." is 0.75 * 2 = 1.5
    // beats, which places it between 1/2 and 1/4.
    for (int dotted : {8, 10, 12, 14})
        EXPECT_EQ(acvSyncBeats(dotted), 0.75f * acvSyncBeats(dotted - 1)) << acvSyncText(dotted);
}

TEST(StockParams, O2SyncRates) {
    std::vector<std::string> const names{"8/4", "6/4", "5/4", "4/4", "3/4", "1T", "2",  "4D",
                                         "2T",  "4",   "8D",  "4T",  "8",   "16D", "8T", "16"};
    EXPECT_EQ(o2filt::syncRates(), names);
    // Equal addresses mean that every call returns the same list by reference instead of building
    // a new one.
    EXPECT_EQ(&o2filt::syncRates(), &o2filt::syncRates());
    // Lengths in quarter notes: a plain n lasts 4 / n, D multiplies by 1.5 and T by 2/3, so 8D is
    // 0.75 and 1T is 2.6666667. The comparison is exact, so the literals need enough digits to
    // reach the same float.
    float const quarters[] = {8, 6, 5, 4, 3, 2.6666667f, 2, 1.5f, 1.3333334f, 1, 0.75f, 0.6666667f, 0.5f, 0.375f,
                              0.33333334f, 0.25f};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(o2filt::syncQuarters(i), quarters[i]) << names[static_cast<std::size_t>(i)];
}

}  // namespace
}  // namespace orvl::fx
