// O2 drive effects heard end to end: a pad's impulse through an insert of
// the Amp Sim and of the Soft Clipper, rendered by the pad flatten, equals
// the same hit through the effect's own processor.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "StockPad.h"
#include "fx/Entries.h"
#include "fx/stock/AmpSim.h"
#include "fx/stock/SoftClipper.h"

namespace orvl {
namespace {

TEST(DriveStockPad, ThePadsInsertIsTheEffectsOwn) {
    using A = fx::StockAmpSim;
    using S = fx::StockSoftClipper;
    struct Case {
        fx::EffectDef const* def;
        std::vector<std::pair<std::uint32_t, double>> values;
    } const cases[] = {
        {orvl_effect_stock_amp_sim(), {{A::kCabModel, 0.3}, {A::kDrive, 0.6}, {A::kBias, 0.4}, {A::kBass, 0.7}}},
        {orvl_effect_stock_soft_clipper(), {{S::kDrive, 0.9}, {S::kAntiAlias, 1.0}, {S::kTruePeak, 1.0}}},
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
