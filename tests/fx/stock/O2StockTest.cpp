// What the nine O2 modulation and Classic shifter entries share: a reset at
// an unchanged rate (the wrapper's, on the audio thread) allocates nothing
// and clears what the effect heard, so it then sounds as a fresh instance.

#include <gtest/gtest.h>

#include "CleanReset.h"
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
        // The talk box's filters glide on from their last coefficients and
        // its random values carry on.
        {orvl_effect_stock_talk_box(), false},
    };
    for (float rate : {44100.0f, 96000.0f})
        for (Case const& c : cases)
            expectCleanReset(*c.def, rate, {{0, 0.8f}}, c.fresh);
}

}  // namespace
}  // namespace orvl::fx::test
