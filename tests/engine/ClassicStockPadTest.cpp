// Classic effects heard end to end: a pad's impulse through an insert of
// Chorus 4-voice and of Distortion Amp, rendered by the pad flatten, equals
// the same hit through the effect's own processor.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "StockPad.h"
#include "fx/Entries.h"

namespace orvl {
namespace {

TEST(ClassicStockPad, ThePadsInsertIsTheEffectsOwn) {
    struct Case {
        fx::EffectDef const* def;
        std::vector<std::pair<std::uint32_t, double>> values;
    } const cases[] = {
        {orvl_effect_stock_chorus4(), {{3, 1.0}, {4, 0.7}, {5, 0.3}}},
        {orvl_effect_stock_dist_amp(), {{1, 0.8}, {2, 0.3}, {4, 0.6}}},
    };
    test::StockPadRender const dry = test::flattenStockPad("", {}, 48000, 0.2);
    ASSERT_TRUE(dry.ok);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.def->id);
        test::StockPadRender const wet = test::flattenStockPad(c.def->id, c.values, 48000, 0.2);
        ASSERT_TRUE(wet.ok);
        ASSERT_EQ(wet.l.size(), dry.l.size());

        test::StockPadRender const own = test::ownRender(*c.def, c.values, dry, 48000);
        float loudest = 0.0f;
        for (std::size_t i = 0; i < own.l.size(); ++i) {
            ASSERT_FLOAT_EQ(wet.l[i], own.l[i]) << i;
            ASSERT_FLOAT_EQ(wet.r[i], own.r[i]) << i;
            loudest = std::max(loudest, std::fabs(wet.l[i] - dry.l[i]));
        }
        EXPECT_GT(loudest, 0.05f) << "the effect is heard";
    }
}

}  // namespace
}  // namespace orvl
