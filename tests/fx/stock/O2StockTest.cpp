// What the nine O2 modulation and Classic shifter entries share: a reset at
// an unchanged rate (the wrapper's, on the audio thread) allocates nothing
// and clears what the effect heard, so it then sounds as a fresh instance.

#include <gtest/gtest.h>

#include <vector>

#include "AllocGuard.h"
#include "OwnEffectKit.h"
#include "fx/Entries.h"

namespace orvl::fx::test {
namespace {

TEST(O2Stock, AResetAtTheSameRateClearsWithoutAllocating) {
    struct Case {
        EffectDef const* def;
        bool fresh;  // sounds as a new instance afterwards
    } const cases[] = {
        {orvl_effect_stock_ensemble(), true},      {orvl_effect_stock_multi_chorus(), true},
        {orvl_effect_stock_flanger(), true},       {orvl_effect_stock_phaser(), true},
        {orvl_effect_stock_freq_shift(), true},    {orvl_effect_stock_freq_shifter_classic(), true},
        {orvl_effect_stock_pitch_shifter(), true}, {orvl_effect_stock_half_speed(), true},
        // The talk box's filters glide on from their last coefficients.
        {orvl_effect_stock_talk_box(), false},
    };
    for (float rate : {44100.0f, 96000.0f}) {
        for (Case const& c : cases) {
            SCOPED_TRACE(c.def->id);
            Fx used(*c.def, rate);
            used.set(0, 0.8f);
            std::vector<float> l = noise(5000, 1), r = noise(5000, 2);
            used.process(l, r);
            std::size_t allocations = 0;
            {
                orvl::test::AllocGuard guard;
                used.dsp->prepare(rate);
                used.apply();
                allocations = guard.count();
            }
            EXPECT_EQ(allocations, 0u) << rate;
            if (!c.fresh)
                continue;
            Fx fresh(*c.def, rate);
            fresh.set(0, 0.8f);
            fresh.dsp->prepare(rate);  // activated with the value, as the used one is
            fresh.apply();
            std::vector<float> a = noise(3000, 3), b = noise(3000, 4), a2 = a, b2 = b;
            used.process(a, b);
            fresh.process(a2, b2);
            EXPECT_EQ(a, a2) << rate;
            EXPECT_EQ(b, b2) << rate;
        }
    }
}

}  // namespace
}  // namespace orvl::fx::test
