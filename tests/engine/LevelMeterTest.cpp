#include "engine/LevelMeter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr unsigned kRate = 48000;
constexpr int kBlock = 256;

float db(float v) { return 20.0f * std::log10(v); }

void feed(orvl::LevelMeter& m, float peak, double seconds) {
    int const blocks = static_cast<int>(std::lround(seconds * kRate / kBlock));
    for (int i = 0; i < blocks; ++i)
        m.block(peak, kBlock, kRate);
}

TEST(LevelMeter, HoldsThenFallsAbout45DbInASecond) {
    orvl::LevelMeter m;
    m.block(1.0f, kBlock, kRate);
    EXPECT_FLOAT_EQ(m.shown, 1.0f) << "a peak shows at once";
    feed(m, 0.0f, 0.4);
    EXPECT_FLOAT_EQ(m.shown, 1.0f) << "held for 0.4 s";
    feed(m, 0.0f, 0.03);
    EXPECT_LT(m.shown, 1.0f) << "falling after the hold";
    feed(m, 0.0f, 0.97);
    EXPECT_NEAR(db(m.shown), -45.0f, 2.0f);
}

TEST(LevelMeter, SilenceStaysSilentAndNaNDoesNotStick) {
    orvl::LevelMeter m;
    feed(m, 0.0f, 1.0);
    EXPECT_EQ(m.shown, 0.0f);
    m.block(std::nanf(""), kBlock, kRate);
    EXPECT_EQ(m.shown, 0.0f);
    m.block(0.5f, 0, 0);  // zero frames and rate: no division by zero
    EXPECT_FLOAT_EQ(m.shown, 0.5f);
}

TEST(LevelMeter, WindowPeakCatchesTheFallAndARiseRestartsTheHold) {
    orvl::LevelMeter m;
    m.block(1.0f, kBlock, kRate);
    feed(m, 0.0f, 1.2);
    float const fallen = m.shown;
    ASSERT_LT(fallen, 0.1f);
    // A small peak below the shown level holds the meter up while the window lasts.
    m.block(0.5f * fallen, kBlock, kRate);
    m.block(0.0f, kBlock, kRate);
    EXPECT_GE(m.shown, 0.5f * fallen);
    // A rise stops the fall and holds again.
    m.block(0.25f, kBlock, kRate);
    EXPECT_FLOAT_EQ(m.shown, 0.25f);
    EXPECT_FLOAT_EQ(m.fallSpeed, 0.0f);
    feed(m, 0.0f, 0.39);
    EXPECT_FLOAT_EQ(m.shown, 0.25f);
}

}  // namespace
