// The O2 Tube Drive and the O2 Amp Sim's drive stage at twice the rate:
// small signals see only the half-band pair (computed here in double from
// its taps) and the 10 Hz DC blocker; the tube's shaper, its gains and a
// constant input that settles to silence.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/stock/AmpSim.h"
#include "fx/stock/ClassicDrive.h"
#include "fx/stock/TubeDrive.h"

namespace orvl::fx::test {
namespace {

// The half-band taps as the two effects are written down, in double.
double const kTaps[8] = {0.313274085521698,     -0.09191101044416428,   0.04246806353330612,
                         -0.020170804113149643, 0.008789359591901302,   -0.0032289992086589336,
                         0.0008539393893443048, -7.463896326953545e-05};

TEST(StockTubeDrive, TheClassicTapsAreTheOnesWrittenDown) {
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(acvdrive::kHalfband[k], static_cast<float>(kTaps[k])) << k;
}

TEST(StockTubeDrive, SmallSignalsSeeOnlyTheHalfBandPairFifteenFramesLate) {
    struct Case {
        EffectDef const* def;
        Values values;
        double rate;
    } const cases[] = {
        // HEADROOM 0 dB and DRIVE 0: the shaper's slope 1 at 0, OUTPUT 0 dB.
        {orvl_effect_stock_tube_drive(), {{1, 1.0f}, {0, 0.0f}}, 44100},
        {orvl_effect_stock_tube_drive(), {{1, 1.0f}, {0, 0.0f}, {2, 1.0f}}, 48000},
        // The amp at neutral settings through "D.I.": every tone filter flat.
        {orvl_effect_stock_amp_sim(), {{9, 0.0f}}, 44100},
        {orvl_effect_stock_amp_sim(), {{9, 0.0f}, {3, 0.0f}, {1, 1.0f}}, 96000},
    };
    constexpr std::size_t kFrames = 200;
    constexpr float kSmall = 1e-3f;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.def->id + " at " + std::to_string(c.rate));
        std::vector<float> in(kFrames, 0.0f);
        in[0] = kSmall;
        Rendered const y = runPlugin(*c.def, c.values, in, in, c.rate);
        std::vector<double> const want = dcBlocked(halfbandPair(kTaps, kFrames), 1.0 - 62.831856 / c.rate);
        std::size_t peakAt = 0;
        for (std::size_t n = 0; n < kFrames; ++n) {
            ASSERT_NEAR(y.l[n] / kSmall, want[n], 2e-5) << n;
            ASSERT_EQ(y.l[n], y.r[n]) << n;
            if (std::fabs(y.l[n]) > std::fabs(y.l[peakAt]))
                peakAt = n;
        }
        EXPECT_EQ(peakAt, 15u);
    }
}

TEST(StockTubeDrive, TheShaperBendsItsNegativeHalfEarlier) {
    struct Case {
        float x, a, y;
    } const cases[] = {
        {3.0f, 1.75f, 1.0f},     {10.0f, 2.5f, 1.0f},        {-3.0f / 1.75f, 1.75f, -1.0f / 1.75f},
        {-10.0f, 2.5f, -0.4f},   {-1.0f, 1.0f, -28.0f / 36.0f}, {0.0f, 2.5f, 0.0f},
        {1.0f, 2.5f, 28.0f / 36.0f},
    };
    for (Case const& c : cases)
        EXPECT_FLOAT_EQ(tubeShape(c.x, c.a), c.y) << c.x << " " << c.a;
    for (float x : {0.1f, 0.7f, 2.0f, 5.0f})
        EXPECT_EQ(tubeShape(-x, 1.0f), -tubeShape(x, 1.0f)) << "SATURATION 0 is symmetric";
    EXPECT_NEAR(tubeShape(-1e-4f, 2.5f) / -1e-4f, 1.0f, 1e-6f);
}

TEST(StockTubeDrive, GainsAtTheDefaultsAndTheEnds) {
    float v[4] = {0.0f, 0.5f, 0.5f, 0.5f};
    StockTubeDrive::Gains g = StockTubeDrive::gainsOf(v);
    EXPECT_NEAR(g.drive, 5.6234f, 1e-3f) << "a lower headroom drives harder";
    EXPECT_NEAR(g.output, 0.17783f, 1e-5f) << "and the output gives it back";
    EXPECT_FLOAT_EQ(g.asymmetry, 1.75f);
    float full[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    g = StockTubeDrive::gainsOf(full);
    EXPECT_NEAR(g.drive, 31.6228f, 1e-3f);
    EXPECT_NEAR(g.output, 10.0f, 1e-5f);
    EXPECT_FLOAT_EQ(g.asymmetry, 1.0f);

    StockTubeDrive tube;
    tube.prepare(48000.0f);
    EXPECT_NEAR(tube.dcCoefficient(), 1.0 - 62.831856 / 48000.0, 1e-7);
    EXPECT_EQ(tube.tail(), 0.05);
}

TEST(StockTubeDrive, AConstantInputSettlesToSilence) {
    for (float level : {0.5f, -0.9f}) {
        std::vector<float> const in(44100, level);
        Rendered const y = runPlugin(*orvl_effect_stock_tube_drive(), {{0, 1.0f}}, in, in);
        EXPECT_GT(peakOf(y.l, 0, 2000), 0.1f);
        EXPECT_LT(peakOf(y.l, 22050), 1e-6f) << level;
    }
}

}  // namespace
}  // namespace orvl::fx::test
