/*
 * Tests both directions between a parameter value and its text, text() for writing and parseText()
 * for reading, and the clamping rule that both follow. Tables give fixed cases for each direction;
 * a sweep over whole ranges then writes, reads back and allows the error given by resolution().
 * The remaining tests cover steps, glides and the shared name lists.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fx/Choices.h"
#include "fx/EffectDef.h"
#include "fx/ValueText.h"

namespace orvl::fx {
namespace {

// Starts from db for the other fields and swaps only the kind. The very wide default range keeps
// clamping out of the way of the table's values.
ParamDef kindOnly(std::uint8_t kind, float lo = -1e6f, float hi = 1e6f) {
    ParamDef p = db("P", lo, hi, 0.0f);
    p.kind = kind;
    return p;
}

// hi may lie beyond the last name: with hi = 5 the value 4 survives clamping yet has no name,
// while with the default 2 a value of 7 is clamped to 2 and reads Room.
ParamDef threeNames(float hi = 2.0f) {
    ParamDef p = choice("MODE", {"Plate", "Hall", "Room"});
    p.hi = hi;
    return p;
}

TEST(ValueText, KindTexts) {
    // The sign is decided after rounding, so -0.04 dB loses its minus, but the unit before it, so
    // 999.6 reads 1000 Hz while 1000 reads 1.0 kHz. Pan counts 50 steps a side: -0.5 is L25, and
    // 0.004 is 0.2 of a step and reads C. Integer halves go away from zero, 2.5 to 3 and -2.5 to
    // -3.
    struct Case {
        ParamDef p;
        float value;
        char const* text;
    } const cases[] = {
        {kindOnly(kDb), 0.04f, "0.0 dB"},
        {kindOnly(kDb), -0.04f, "0.0 dB"},
        {kindOnly(kDb), -0.06f, "-0.1 dB"},
        {kindOnly(kDb), -3.0f, "-3.0 dB"},
        {kindOnly(kDb), 3.0f, "+3.0 dB"},
        {kindOnly(kHz), 999.6f, "1000 Hz"},
        {kindOnly(kHz), 1000.0f, "1.0 kHz"},
        {kindOnly(kHz), 9.5f, "9.50 Hz"},
        {kindOnly(kHz), 440.4f, "440 Hz"},
        {kindOnly(kMs), 1500.0f, "1.50 s"},
        {kindOnly(kMs), 5.0f, "5.0 ms"},
        {kindOnly(kMs), 150.0f, "150 ms"},
        {kindOnly(kPct), 49.5f, "50%"},
        {kindOnly(kRatio), 4.0f, "4.0:1"},
        {kindOnly(kPan), -0.5f, "L25"},
        {kindOnly(kPan), 0.004f, "C"},
        {kindOnly(kPan), 1.0f, "R50"},
        {kindOnly(kPan), -0.03f, "L1"},
        {kindOnly(kPan), 0.3f, "R15"},
        {threeNames(), 2.6f, "Room"},
        {threeNames(), 7.0f, "Room"},
        {threeNames(), 0.4f, "Plate"},
        {threeNames(5.0f), 4.0f, ""},
        {kindOnly(kInteger), 2.5f, "3"},
        {kindOnly(kInteger), -2.5f, "-3"},
        {kindOnly(kQ), 0.707f, "0.71"},
        {kindOnly(kCustom), 1.234f, "1.23"},
        {kindOnly(12), 5.0f, ""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(text(c.p, c.value), c.text) << "kind " << int(c.p.kind) << " value " << c.value;
}

TEST(ValueText, OwnFormatGetsTheClampedRoundedValue) {
    // Serves both as the format and for the expected text, so the comparison shows which value the
    // format was given: 20 arrives as 10, NaN as the lower bound, and 2.5 on an integer as 3.
    auto const show = [](float v) { return std::to_string(v); };
    ParamDef odd = withText(kindOnly(12, 0.0f, 10.0f), show);
    EXPECT_EQ(text(odd, 20.0f), show(10.0f));
    EXPECT_EQ(text(odd, std::numeric_limits<float>::quiet_NaN()), show(0.0f));
    ParamDef whole = withText(integer("N", 0.0f, 10.0f, 0.0f), show);
    EXPECT_EQ(text(whole, 2.5f), show(3.0f));
}

TEST(ValueText, ClampRule) {
    ParamDef gain = db("GAIN", -24.0f, 24.0f, 0.0f);
    EXPECT_EQ(clampValue(gain, 999.0), 24.0f);
    EXPECT_EQ(clampValue(gain, -999.0), -24.0f);
    // NaN compares false with both bounds, so it needs a rule of its own: it becomes the lower
    // bound.
    EXPECT_EQ(clampValue(gain, std::nan("")), -24.0f);
    EXPECT_EQ(clampValue(gain, 1.25), 1.25f);
    ParamDef mode = choice("MODE", {"a", "b", "c", "d", "e"});
    EXPECT_EQ(clampValue(mode, 2.6), 3.0f);
    EXPECT_EQ(clampValue(mode, 2.5), 3.0f);
    ParamDef n = integer("N", -5.0f, 5.0f, 0.0f);
    EXPECT_EQ(clampValue(n, -2.5), -3.0f);
}

// How far the value a text shows may lie from the value it was written from.
double resolution(ParamDef const& p, double v) {
    // Half of the last digit shown. From 1000 Hz the text has one decimal of a kHz, a step of 100
    // Hz, hence 50; from 1000 ms it has two decimals of a second, a step of 10 ms, hence 5. A pan
    // step is 1/50 = 0.02, hence 0.01.
    switch (p.kind) {
    case kDb: return 0.05;
    case kHz: return v >= 1000.0 ? 50.0 : v < 10.0 ? 0.005 : 0.5;
    case kMs: return v >= 1000.0 ? 5.0 : v < 10.0 ? 0.05 : 0.5;
    case kPct: return 0.5;
    case kRatio: return 0.05;
    case kPan: return 0.01;
    case kInteger: return 0.5;
    case kQ: return 0.005;
    default: return 0.0;
    }
}

// Every text a built-in kind writes reads back as the value it shows, so
// typing what the screen shows lands where it showed.
TEST(ValueText, ReadingInvertsEveryKindText) {
    std::vector<ParamDef> const params = {
        db("GAIN", -24.0f, 24.0f, 0.0f),        hz("FREQ", 5.0f, 20000.0f, 1000.0f),
        ms("TIME", 1.0f, 5000.0f, 100.0f),      pct("MIX", 0.0f, 200.0f, 100.0f),
        ratio("RATIO", 1.0f, 20.0f, 4.0f),      pan("PAN"),
        integer("STEPS", -16.0f, 16.0f, 0.0f),  q("Q", 0.1f, 18.0f, 0.707f),
        choice("DIV", kDelayDivisions),         choice("ROOM", kReverbRooms),
        choice("SLOPE", kEqSlopes),             choice("CAB", kAmpCabinets),
    };
    for (ParamDef const& p : params) {
        for (int k = 0; k <= 400; ++k) {
            double const t = k / 400.0;
            // Follows the curve so that low values get their share: from 5 to 20000 the middle
            // point k = 200 is 5 * sqrt(4000), about 316, on a log curve, against 10002.5 on a
            // linear one. The ratio needs lo above 0.
            float const v = p.curve == kCurveLog && p.lo > 0 ? static_cast<float>(p.lo * std::pow(p.hi / p.lo, t))
                                                              : static_cast<float>(p.lo + (p.hi - p.lo) * t);
            std::string const shown = text(p, v);
            float back = 0.0f;
            ASSERT_TRUE(parseText(p, shown, back)) << p.name << " \"" << shown << "\"";
            if (p.kind == kChoice) {
                // v may fall between two names; the text shows the nearest, so reading gives that
                // whole index and not v.
                EXPECT_EQ(back, clampValue(p, v)) << p.name << " \"" << shown << "\"";
                continue;
            }
            double const tolerance = resolution(p, v) * (1.0 + 1e-6) + 1e-6;
            EXPECT_NEAR(back, v, tolerance) << p.name << " \"" << shown << "\"";
            // Away from the edges where the kind switches its form, the text comes back the same.
            if (std::fabs(back - v) < tolerance && text(p, back) != shown) {
                // The form may change once: 999.6 reads 1000 Hz, which comes back as 1000 and is
                // then written 1.0 kHz. The second reading must still give 1000, so the value does
                // not drift.
                std::string const again = text(p, back);
                float twice = 0.0f;
                ASSERT_TRUE(parseText(p, again, twice));
                EXPECT_FLOAT_EQ(twice, back) << p.name << " \"" << shown << "\" then \"" << again << "\"";
            }
        }
    }
}

TEST(ValueText, ReadingUnitsPanTextsAndNames) {
    // Units are converted to the parameter's own: kHz, k and s multiply by 1000, and a bare number
    // is taken as it is. Results out of range are clamped, -30 dB to -24. A pan with a letter is
    // divided by 50, L25 giving -0.5, while -0.25 is the value itself. For a choice, a plain 2
    // that matches no name is read as an index.
    struct Case {
        ParamDef p;
        char const* text;
        float value;
    } const cases[] = {
        {hz("F", 5.0f, 20000.0f, 1000.0f), "1.5 kHz", 1500.0f},
        {hz("F", 5.0f, 20000.0f, 1000.0f), "  440 Hz ", 440.0f},
        {hz("F", 5.0f, 20000.0f, 1000.0f), "2k", 2000.0f},
        {ms("T", 1.0f, 5000.0f, 100.0f), "1.50 s", 1500.0f},
        {ms("T", 1.0f, 5000.0f, 100.0f), "1.5 ms", 1.5f},
        {ms("T", 1.0f, 5000.0f, 100.0f), "250", 250.0f},
        {db("G", -24.0f, 24.0f, 0.0f), "+3.0 dB", 3.0f},
        {db("G", -24.0f, 24.0f, 0.0f), "-30 dB", -24.0f},
        {pct("M", 0.0f, 100.0f, 50.0f), "75%", 75.0f},
        {ratio("R", 1.0f, 20.0f, 4.0f), "4.0:1", 4.0f},
        {pan("P"), "L25", -0.5f},
        {pan("P"), "R50", 1.0f},
        {pan("P"), "C", 0.0f},
        {pan("P"), "-0.25", -0.25f},
        {threeNames(), "Hall", 1.0f},
        {threeNames(), "2", 2.0f},
        {choice("DIV", kDelayDivisions), "1/16", 2.0f},  // a name wins over its leading number
        {choice("CAB", kAmpCabinets), "4x10\" Bass", 9.0f},
        {choice("SLOPE", kEqSlopes), "18 dB", 2.0f},
    };
    for (Case const& c : cases) {
        // Outside the range of each case, so a reader that returns true without writing v is
        // caught.
        float v = -12345.0f;
        ASSERT_TRUE(parseText(c.p, c.text, v)) << c.text;
        EXPECT_FLOAT_EQ(v, c.value) << c.text;
    }
}

TEST(ValueText, ReadingRefusesTextsWithoutAValue) {
    ParamDef const gain = db("G", -24.0f, 24.0f, 0.0f);
    // The C library would read inf and nan as numbers, but neither is a usable value here; e5 has
    // an exponent with no digits before it.
    for (char const* bad : {"abc", "", "   ", "dB", "inf", "nan", "-", "+", "e5"}) {
        float v = 7.0f;
        EXPECT_FALSE(parseText(gain, bad, v)) << '"' << bad << '"';
        EXPECT_EQ(v, 7.0f);
    }
    float v = 0.0f;
    EXPECT_FALSE(parseText(pan("P"), "Lx", v));
    EXPECT_FALSE(parseText(threeNames(), "Cathedral", v));
}

TEST(ValueText, StepsAndGlides) {
    // A step set on the parameter wins over that of its kind, 0.1 over 0.5 for dB. The plain
    // number from 0 to 1 glides with step 0.01 but jumps with 0.02, while pan glides with 0.02, so
    // the step alone does not decide.
    struct Case {
        ParamDef p;
        double step;
        bool glides;
    } const cases[] = {
        {db("G", -24.0f, 24.0f, 0.0f), 0.5, true},
        {hz("F", 20.0f, 20000.0f, 1000.0f), 0.0, true},
        {ms("T", 1.0f, 100.0f, 10.0f), 0.0, true},
        {pct("M", 0.0f, 100.0f, 50.0f), 1.0, true},
        {ratio("R", 1.0f, 20.0f, 4.0f), 0.5, true},
        {pan("P"), 0.02, true},
        {choice("C", {"a", "b"}), 0.0, false},
        {integer("N", 0.0f, 8.0f, 0.0f), 0.0, false},
        {q("Q", 0.1f, 10.0f, 1.0f), 0.0, true},
        {withStep(number("X", 0.0f, 1.0f, 0.0f, nullptr), 0.02), 0.02, false},
        {withStep(number("X", 0.0f, 1.0f, 0.0f, nullptr), 0.01), 0.01, true},
        {withStep(db("G", -24.0f, 24.0f, 0.0f), 0.1), 0.1, true},
        {kindOnly(12), 0.0, true},
    };
    for (Case const& c : cases) {
        EXPECT_DOUBLE_EQ(stepOf(c.p), c.step) << c.p.name;
        EXPECT_EQ(glides(c.p), c.glides) << c.p.name;
    }
    ParamDef still = db("G", -24.0f, 24.0f, 0.0f);
    still.smooth = false;
    EXPECT_FALSE(glides(still));
}

TEST(ValueText, SharedChoiceListSizes) {
    // A choice's value is its index in the list, so inserting or moving a name changes what later
    // values mean; size and last name catch a list that grew or lost its end.
    struct Case {
        Choices const& list;
        std::size_t size;
        char const* last;
    } const cases[] = {
        {kDelayDivisions, 12, "1/1"},       {kAmpCabinets, 11, "Radio"},       {kEqSlopes, 4, "24 dB"},
        {kEqBandShapes, 2, "Bell"},         {kStockDelayDivisions, 20, "8/4"}, {kDiffDelayDivisions, 17, "4/4"},
        {kFilterTypes, 23, "HP1_AP3"},      {kFilterEffectModes, 6, "Overdrive"},
        {kGateNoteValues, 15, "1/32 triplet"}, {kGateFilterModes, 5, "Phaser"},
        {kGateStepChoices, 21, "256 steps"}, {kFreqShiftModes, 4, "Stereo"},   {kHalfSpeedLengths, 15, "4 Bars"},
        {kHalfSpeedFactors, 3, "*4"},       {kHalfSpeedFades, 9, "4 Bars"},    {kLofiDivisions, 7, "1/32"},
        {kNonlinModes, 2, "Reverse"},       {kPhaserModels, 4, "Tron"},        {kPitchShifterModes, 5, "Textures"},
        {kPumperDivisions, 11, "1/32T"},    {kReverbRooms, 16, "Vintage 2"},
    };
    for (Case const& c : cases) {
        // Stops before back(), which is undefined on an empty list.
        ASSERT_EQ(c.list.size(), c.size) << c.last;
        EXPECT_EQ(c.list.back(), c.last);
    }
    EXPECT_EQ(kAmpCabinets[2], "1x8\"");
    EXPECT_EQ(kAmpCabinets[8], "1x15\" Bass");
}

}  // namespace
}  // namespace orvl::fx
