// The O2 drive effects on empty and negative frame counts: the buffers stay
// as they were, and the next block sounds as if the empty one had not come
// (the Soft Clipper's meters stay finite).

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/stock/SoftClipper.h"

namespace orvl::fx::test {
namespace {

TEST(DriveBlocks, EmptyAndNegativeCountsTouchNothing) {
    EffectDef const* const defs[] = {orvl_effect_stock_amp_sim(),      orvl_effect_stock_diode_clip(),
                                     orvl_effect_stock_distortion(),   orvl_effect_stock_soft_clipper(),
                                     orvl_effect_stock_tube_drive(),   orvl_effect_stock_lofi()};
    std::vector<float> const in = noise(512, 31, 0.8f);
    for (EffectDef const* def : defs)
        for (int n : {0, -1, -300}) {
            SCOPED_TRACE(testing::Message() << def->id << " " << n);
            Fx plain(*def), poked(*def);
            std::vector<float> l = in, r = in;
            poked.dsp->process(l.data(), r.data(), n, poked.ctx);
            ASSERT_EQ(l, in);
            ASSERT_EQ(r, in);
            std::vector<float> a = in, ar = in, b = in, br = in;
            plain.process(a, ar);
            poked.process(b, br);
            ASSERT_EQ(a, b);
            ASSERT_EQ(ar, br);
            if (def == orvl_effect_stock_soft_clipper()) {
                auto& m = poked.as<StockSoftClipper>().meters;
                for (float v : {m.inLeft.read(), m.outLeft.read(), m.gr.read()})
                    EXPECT_TRUE(std::isfinite(v)) << v;
            }
        }
}

}  // namespace
}  // namespace orvl::fx::test
