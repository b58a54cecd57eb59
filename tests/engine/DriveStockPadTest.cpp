// O2 drive effects heard end to end: a pad's impulse through an insert of
// the Amp Sim and of the Soft Clipper, rendered by the pad flatten, equals
// the same hit through the effect's own processor.

#include <gtest/gtest.h>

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
    for (Case const& c : cases)
        EXPECT_TRUE(test::padInsertIsOwn(*c.def, c.values)) << c.def->id;
}

}  // namespace
}  // namespace orvl
