#include "screens/PadParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace orvl {
namespace {

TEST(PadParams, TableRowsAndTheEmptyRecord) {
    struct Case {
        int id;
        char const* label;
        int kind;
        double min, max;
    } const cases[] = {
        {41, "FX SEND 1", 4, 0, 1}, {44, "FX SEND 4", 4, 0, 1}, {45, "LEVEL", 8, 0, 1.99526},
        {46, "PAN", 6, -1, 1},      {0, "", 9, 0, 0},           {75, "", 9, 0, 0},
    };
    for (Case const& c : cases) {
        pm::ParamDef const& s = pm::paramDef(static_cast<Prm>(c.id));
        EXPECT_STREQ(s.label, c.label) << c.id;
        EXPECT_EQ(s.kind, c.kind) << c.id;
        EXPECT_EQ(s.min, c.min) << c.id;
        EXPECT_EQ(s.max, c.max) << c.id;
    }
}

TEST(PadParams, KnobTravelBothWays) {
    EXPECT_NEAR(pm::toPos(Prm::Level, 1.0), 0.708, 0.001);
    EXPECT_DOUBLE_EQ(pm::fromPos(Prm::Level, 1.0), 1.99526);
    EXPECT_DOUBLE_EQ(pm::fromPos(Prm::Level, 0.5), 1.99526 * 0.25);
    EXPECT_DOUBLE_EQ(pm::fromPos(Prm::Level, 2.0), 1.99526);  // travel is clamped first
    EXPECT_DOUBLE_EQ(pm::toPos(Prm::Level, 5.0), 1.0);
    EXPECT_DOUBLE_EQ(pm::toPos(Prm::Pan, 0.0), 0.5);
    EXPECT_DOUBLE_EQ(pm::fromPos(Prm::Pan, 0.25), -0.5);
    EXPECT_DOUBLE_EQ(pm::toPos(Prm::FxSend1, 50.0), 50.0);  // linear travel is not clamped
    for (double v : {0.0, 0.1, 0.5, 1.0, 1.5})
        EXPECT_NEAR(pm::fromPos(Prm::Level, pm::toPos(Prm::Level, v)), v, 1e-12) << v;
}

TEST(PadParams, EncoderDetentsPerKind) {
    struct Case {
        Prm p;
        double x;
        int n;
        double want;
    } const cases[] = {
        {Prm::FxSend1, 0.5, 3, 0.53},  {Prm::FxSend1, 0.99, 5, 1.0}, {Prm::FxSend2, 0.02, -5, 0.0},
        {Prm::Pan, 0.0, -1, -0.02},    {Prm::Pan, 0.99, 1, 1.0},     {Prm::Pan, -0.98, -3, -1.0},
        {Prm::Level, 0.0, 100, 1.99526}, {Prm::Level, 1.99526, 1, 1.99526}, {Prm::Level, 0.0, -1, 0.0},
    };
    for (Case const& c : cases)
        EXPECT_NEAR(pm::stepped(c.p, c.x, c.n), c.want, 1e-12) << static_cast<int>(c.p) << " " << c.x;
    // A gain detent is 1/100 of the square-law travel.
    double const up = pm::stepped(Prm::Level, 1.0, 1);
    EXPECT_NEAR(pm::toPos(Prm::Level, up) - pm::toPos(Prm::Level, 1.0), 0.01, 1e-12);
}

TEST(PadParams, ValueTexts) {
    struct Case {
        Prm p;
        double x;
        char const* want;
    } const cases[] = {
        {Prm::Level, 1.99526, "+6.0 dB"}, {Prm::Level, 1.0, "+0.0 dB"}, {Prm::Level, 0.0009, "-inf dB"},
        {Prm::Level, 0.5, "-6.0 dB"},     {Prm::Pan, -0.5, "L25"},      {Prm::Pan, 0.0, "C"},
        {Prm::Pan, 0.006, "C"},           {Prm::Pan, 1.0, "R50"},       {Prm::Pan, -1.0, "L50"},
        {Prm::FxSend1, 0.5, "50%"},       {Prm::FxSend3, 1.0, "100%"},  {Prm::FxSend1, NAN, "-"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(pm::text(c.p, c.x), c.want) << static_cast<int>(c.p) << " " << c.x;
}

TEST(PadParams, RouteTexts) {
    struct Case {
        int kind, index, mask;
        char const* longText;
        char const* shortText;
    } const cases[] = {
        {0, 0, 3, "Program", "Prg"},   {1, 0, 3, "Bus 1", "B1"},       {1, 7, 3, "Bus 8", "B8"},
        {2, 0, 3, "Out 1/2", "1/2"},   {2, 0, 1, "Out 1", "O1"},       {2, 0, 2, "Out 2", "O2"},
        {2, 1, 3, "USB 1/2", "U1/2"},  {2, 8, 3, "USB 15/16", "U15/16"}, {2, 1, 2, "USB 2", "U2"},
        {2, 8, 2, "USB 16", "U16"},    {2, 3, 1, "USB 5", "U5"},
    };
    pm::usbHostConnected = true;
    for (Case const& c : cases) {
        auto const k = static_cast<std::uint8_t>(c.kind), i = static_cast<std::uint8_t>(c.index),
                   m = static_cast<std::uint8_t>(c.mask);
        EXPECT_EQ(pm::route::text(k, i, m), c.longText);
        EXPECT_EQ(pm::route::shortText(k, i, m), c.shortText);
    }
    pm::usbHostConnected = false;
    EXPECT_EQ(pm::route::text(2, 1, 2), "USB 2 (unplugged)");
    EXPECT_EQ(pm::route::text(2, 0, 3), "Out 1/2");  // the unit's own outputs are always there
    EXPECT_EQ(pm::route::shortText(2, 1, 2), "U2");
    pm::usbHostConnected = true;
}

TEST(PadParams, PadLabels) {
    EXPECT_EQ(padLabel(0), "A01");
    EXPECT_EQ(padLabel(15), "A16");
    EXPECT_EQ(padLabel(16), "B01");
    EXPECT_EQ(padLabel(127), "H16");
}

}  // namespace
}  // namespace orvl
