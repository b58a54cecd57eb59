// Classic effects heard end to end: a pad's impulse through an insert of
// Chorus 4-voice and of Distortion Amp, rendered by the pad flatten, equals
// the same hit through the effect's own processor.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "StockPad.h"
#include "fx/Dsp.h"
#include "fx/Entries.h"
#include "platform/FlushToZero.h"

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

        std::unique_ptr<fx::Dsp> dsp = c.def->make();
        dsp->prepare(48000);
        std::vector<float> p;
        for (fx::ParamDef const& d : c.def->params)
            p.push_back(d.def);
        for (auto const& [id, v] : c.values)
            p[id] = static_cast<float>(v);
        fx::Ctx ctx;
        ctx.sr = 48000;
        dsp->set(p.data(), ctx);
        std::vector<float> l = dry.l, r = dry.r;
        {
            ScopedFlushToZero ftz;
            dsp->process(l.data(), r.data(), static_cast<int>(l.size()), ctx);
        }
        float loudest = 0.0f;
        for (std::size_t i = 0; i < l.size(); ++i) {
            ASSERT_FLOAT_EQ(wet.l[i], l[i]) << i;
            ASSERT_FLOAT_EQ(wet.r[i], r[i]) << i;
            loudest = std::max(loudest, std::fabs(wet.l[i] - dry.l[i]));
        }
        EXPECT_GT(loudest, 0.05f) << "the effect is heard";
    }
}

}  // namespace
}  // namespace orvl
