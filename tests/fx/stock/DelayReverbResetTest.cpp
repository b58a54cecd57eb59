// A reset of a delay or reverb at its own rate (the wrapper's, on the audio
// thread) clears its lines in place: it allocates nothing and the effect then
// sounds as a fresh instance, with no echo of what it heard before.

#include <gtest/gtest.h>

#include "CleanReset.h"
#include "fx/Entries.h"

namespace orvl::fx::test {
namespace {

TEST(DelayReverbReset, AResetAtTheSameRateClearsWithoutAllocating) {
    EffectDef const* const defs[] = {
        orvl_effect_stock_delay_mono(),     orvl_effect_stock_delay_stereo(),
        orvl_effect_stock_delay_analog(),   orvl_effect_stock_delay_lp(),
        orvl_effect_stock_delay_hp(),       orvl_effect_stock_delay_mono_sync(),
        orvl_effect_stock_delay_sync(),     orvl_effect_stock_delay_analog_sync(),
        orvl_effect_stock_delay(),          orvl_effect_stock_delay_multitap(),
        orvl_effect_stock_delay_pingpong(), orvl_effect_stock_diff_delay(),
        &orvl_effect_stock_delay_tape_sync(), &orvl_effect_stock_spring(),
        orvl_effect_stock_reverb_large(),   orvl_effect_stock_reverb_large2(),
        orvl_effect_stock_reverb_medium(),  orvl_effect_stock_reverb_small(),
        orvl_effect_stock_reverb_in_gate(), orvl_effect_stock_reverb_out_gate(),
        orvl_effect_stock_reverb_spacy(),   orvl_effect_stock_reverb(),
        orvl_effect_stock_nonlin_reverb(),
    };
    for (float rate : {44100.0f, 96000.0f})
        for (EffectDef const* def : defs) {
            ASSERT_NE(def, nullptr);
            expectCleanReset(*def, rate);
        }
}

}  // namespace
}  // namespace orvl::fx::test
