// A Classic delay heard end to end: a pad's impulse through Classic Delay
// Mono at its defaults, rendered by the pad flatten, comes back as echoes
// at 100 and 200 ms; and a new fully wet slot starts the Classic delays'
// DRY/WET at its maximum.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "StockPad.h"
#include "fx/Entries.h"
#include "plugins/FxSlots.h"

namespace orvl {
namespace {

TEST(DelayStockPad, AnImpulseComesBackAsEchoes) {
    test::StockPadRender const wet = test::flattenStockPad("orvelin.stock.delay-mono", {}, 44100, 0.3);
    ASSERT_TRUE(wet.ok);
    ASSERT_GT(wet.l.size(), 8830u);
    // The hit's own level, dry, is half of what the pad plays.
    float const hit = wet.l[0] * 2.0f;
    ASSERT_GT(hit, 0.1f);
    EXPECT_NEAR(wet.l[4410], 0.5f * hit, 1e-5f);
    EXPECT_NEAR(wet.r[4410], 0.5f * hit, 1e-5f);
    EXPECT_NEAR(wet.l[8820], 0.125f * hit, 1e-5f);
    float between = 0.0f;
    for (std::size_t i = 1; i < 8820; ++i)
        if (i != 4410)
            between = std::max(between, std::fabs(wet.l[i]));
    EXPECT_LT(between, 1e-6f);
}

TEST(DelayStockPad, AFullyWetSlotStartsAtTheTop) {
    // DRY/WET reduced to its letters reads DRYWET: the slot maker takes it
    // as the mix.
    for (fx::EffectDef const* def : {orvl_effect_stock_delay_mono(), orvl_effect_stock_delay_lp(),
                                     orvl_effect_stock_delay_analog_sync(), orvl_effect_stock_reverb_large()}) {
        FxSlot const full = fxp::make(def->id, true);
        FxSlot const plain = fxp::make(def->id, false);
        ASSERT_FALSE(full.values.empty()) << def->id;
        EXPECT_EQ(full.values[0].second, 1.0) << def->id;
        EXPECT_NEAR(plain.values[0].second, def->params[0].def, 1e-7) << def->id;
        for (std::size_t i = 1; i < full.values.size(); ++i)
            EXPECT_EQ(full.values[i].second, plain.values[i].second) << def->id << " " << i;
    }
}

}  // namespace
}  // namespace orvl
