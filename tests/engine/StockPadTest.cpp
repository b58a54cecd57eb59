// The end-to-end render the stock families' tests use: a pad's impulse
// through an insert, proven on the test-only probe effect.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ListedBuiltin.h"
#include "StockPad.h"
#include "StockProbe.h"
#include "platform/FlushToZero.h"

namespace orvl {
namespace {

namespace probe = test::probe;

TEST(StockPad, ThePadsImpulseThroughItsInsertIsTheEffectsOwn) {
    fx::EffectDef const& def = test::stockProbeDef();
    test::ListedBuiltin listed(def);

    // An empty id flattens the pad without its insert; this dry render is also the input handed to
    // the processor further down.
    test::StockPadRender const dry = test::flattenStockPad("", {}, 48000, 0.1);
    ASSERT_TRUE(dry.ok);
    ASSERT_GT(dry.l.size(), 4800u);
    EXPECT_EQ(dry.l[0], 1.0f) << "the hit is one full-scale frame";
    EXPECT_EQ(dry.r[0], 1.0f);
    for (std::size_t i = 1; i < dry.l.size(); ++i)
        ASSERT_EQ(dry.l[i], 0.0f) << i;

    std::vector<std::pair<std::uint32_t, double>> const values = {
        {probe::kTime, 0.7}, {probe::kMode, 0.5}, {probe::kGain, 0.6}, {probe::kTone, 0.4}};
    test::StockPadRender const wet = test::flattenStockPad(def.id, values, 48000, 0.1);
    ASSERT_TRUE(wet.ok);
    ASSERT_EQ(wet.l.size(), dry.l.size());

    // The same hit through the processor itself.
    std::unique_ptr<fx::Dsp> dsp = def.make();
    dsp->prepare(48000);
    std::vector<float> p;
    // Every parameter starts at its default and the chosen values then overwrite by id, so a
    // parameter's id must equal its position in def.params.
    for (fx::ParamDef const& d : def.params)
        p.push_back(d.def);
    for (auto const& [id, v] : values)
        p[id] = static_cast<float>(v);
    fx::Ctx ctx;
    ctx.sr = 48000;
    dsp->set(p.data(), ctx);
    // The processor works in place, so it gets copies and the dry render stays intact.
    std::vector<float> l = dry.l, r = dry.r;
    {
        ScopedFlushToZero ftz;
        dsp->process(l.data(), r.data(), static_cast<int>(l.size()), ctx);
    }
    // Both renders were asserted to have the same length, which keeps wet in range here.
    for (std::size_t i = 0; i < l.size(); ++i) {
        ASSERT_FLOAT_EQ(wet.l[i], l[i]) << i;
        ASSERT_FLOAT_EQ(wet.r[i], r[i]) << i;
    }
    // TIME is squared on its way to milliseconds: 0.7 x 0.7 = 0.49, times 20 is 9.8 ms, and at 48
    // frames per ms that is 470.4, cut to frame 470.
    std::size_t const late = static_cast<std::size_t>(20.0 * 0.49 * 48);  // TIME 0.7 is 9.8 ms
    EXPECT_GT(wet.r[late], 0.0f) << "the delayed half of the right channel is heard";
}

}  // namespace
}  // namespace orvl
