// A reset of a filter or EQ at its own rate (the wrapper's, on the audio
// thread) allocates nothing, and where prepare clears everything the sound
// depends on, the effect then sounds as a fresh instance. The Filter Gate
// and the Fuzz-Wah keep their filter's coefficients in use over prepare and
// glide on from there, so only the allocation is asked of them.

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "CleanReset.h"
#include "fx/Entries.h"

namespace orvl::fx::test {
namespace {

TEST(FilterReset, AResetAtTheSameRateAllocatesNothing) {
    struct Case {
        EffectDef const* def;
        std::vector<std::pair<std::size_t, float>> values;  // settings that make it work
        bool fresh;                                          // sounds as a fresh instance after it
    } const cases[] = {
        {&orvl_effect_stock_filter(), {{0, 1.0f}, {1, 13.0f / 22}, {3, 0.5f}, {4, 0.4f}, {5, 0.6f}}, true},
        {&orvl_effect_stock_auto_wah(), {}, true},
        {&orvl_effect_stock_hp_sweep(), {{4, 0.6f}}, true},
        {&orvl_effect_stock_hp_sync(), {}, true},
        {&orvl_effect_stock_hpf(), {{1, 0.5f}}, true},
        {&orvl_effect_stock_hp_shelf(), {{1, 1.0f}, {2, 0.8f}}, true},
        {orvl_effect_stock_lp_shelf(), {{2, 0.2f}}, true},
        {orvl_effect_stock_lp_sweep(), {{4, 0.6f}}, true},
        {orvl_effect_stock_lp_sync(), {}, true},
        {orvl_effect_stock_lpf(), {{1, 0.5f}}, true},
        {orvl_effect_stock_peq2_shelf(), {{6, 0.8f}, {7, 0.3f}, {8, 0.6f}, {9, 0.2f}}, true},
        {orvl_effect_stock_peq4(), {{8, 0.8f}, {9, 0.3f}, {10, 0.6f}, {11, 0.2f}}, true},
        {orvl_effect_stock_stereo_width(), {{0, 0.8f}, {1, 0.2f}, {4, 0.7f}}, true},
        {&orvl_effect_stock_filter_gate(), {{6, 1.0f}, {8, 1.0f}, {9, 0.8f}, {10, 0.6f}}, false},
        {&orvl_effect_stock_fuzz_wah(), {{1, 1.0f}, {2, 1.0f}}, false},
    };
    for (float rate : {44100.0f, 96000.0f})
        for (Case const& c : cases)
            expectCleanReset(*c.def, rate, c.values, c.fresh);
}

}  // namespace
}  // namespace orvl::fx::test
