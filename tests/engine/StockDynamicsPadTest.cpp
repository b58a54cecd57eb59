// A stock dynamics effect heard end to end: a pad's hit through the O2
// Limiter in its first insert, flattened by the engine as a project plays it.

#include <gtest/gtest.h>

#include <cmath>

#include "StockPad.h"
#include "fx/stock/Limiter.h"

namespace orvl {
namespace {

TEST(StockDynamicsPad, TheLimiterDelaysAHitByItsLookAheadAndHoldsItsCeiling) {
    // LOOKAHEAD 1 (20 ms), CEILING 0 dB; GAIN stays at its +20 dB.
    using L = fx::StockLimiter;
    test::StockPadRender const out =
        test::flattenStockPad("orvelin.stock.limiter", {{L::kLookahead, 1.0}, {L::kCeiling, 1.0}}, 44100, 0.2);
    ASSERT_TRUE(out.ok);
    ASSERT_GT(out.l.size(), 1000u);
    float most = 0.0f;
    std::size_t at = 0;
    for (std::size_t i = 0; i < out.l.size(); ++i) {
        float const a = std::fmax(std::fabs(out.l[i]), std::fabs(out.r[i]));
        if (a > most) {
            most = a;
            at = i;
        }
    }
    EXPECT_EQ(at, 882u) << "20 ms at 44.1 kHz";
    EXPECT_LE(most, 1.0f);
    EXPECT_GT(most, 0.99f) << "ten times full scale, brought to the ceiling";
    for (std::size_t i = 0; i < 882; ++i)
        ASSERT_EQ(out.l[i], 0.0f) << i;
}

}  // namespace
}  // namespace orvl
