// Classic effects heard end to end: a pad's impulse through an insert of
// Chorus 4-voice and of Distortion Amp, rendered by the pad flatten, equals
// the same hit through the effect's own processor.

#include <gtest/gtest.h>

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
    for (Case const& c : cases)
        EXPECT_TRUE(test::padInsertIsOwn(*c.def, c.values)) << c.def->id;
}

}  // namespace
}  // namespace orvl
