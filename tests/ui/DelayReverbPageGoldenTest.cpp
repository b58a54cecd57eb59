// The delays' and reverbs' pages as the screen draws them (theme 0, bundled
// fonts), one picture per layout: the Classic delay page with and without a
// second column, the O2 Delay, both pages of Multi-Tap and of Tape Sync,
// Ping Pong, Diff Delay, the Spring, a Classic reverb and its gate page,
// the O2 Reverb's two layouts and the Non-Lin Reverb.

#include <gtest/gtest.h>

#include "StockGoldens.h"
#include "fx/Entries.h"

namespace orvl::test {
namespace {

using DelayReverbPageGolden = StockGoldens;

TEST_F(DelayReverbPageGolden, OnePerLayout) {
    expectGoldenPages({
        {"delay-classic-mono", orvl_effect_stock_delay_mono(), {{2, 0.4}}, 0, 1, false},
        {"delay-classic-lp", orvl_effect_stock_delay_lp(), {{4, 0.6}}, 0, 4, true},
        {"delay-o2", orvl_effect_stock_delay(), {{3, 0.6}, {2, 0.3}}, 0, 0, false},
        {"delay-multitap-times", orvl_effect_stock_delay_multitap(), {{2, 0.1}, {3, 0.15}}, 0, 5, false},
        {"delay-multitap-gains", orvl_effect_stock_delay_multitap(), {{2, 0.1}, {3, 0.15}, {6, 0.0}, {7, 1.0}}, 1, 9,
         false},
        {"delay-tape-sync", &orvl_effect_stock_delay_tape_sync(), {}, 0, 1, false},
        {"delay-tape-sync-heads", &orvl_effect_stock_delay_tape_sync(), {{5, 0.6}, {6, 0.3}}, 1, 5, false},
        {"delay-pingpong", orvl_effect_stock_delay_pingpong(), {{2, 0.08}}, 0, 2, false},
        {"delay-diff", orvl_effect_stock_diff_delay(), {{2, 0.7}, {7, 0.3}}, 0, 1, false},
        {"reverb-spring", &orvl_effect_stock_spring(), {{3, 0.2}, {1, 0.1}}, 0, 1, false},
        {"reverb-classic", orvl_effect_stock_reverb_medium(), {}, 0, 5, false},
        {"reverb-classic-gate", orvl_effect_stock_reverb_in_gate(), {{8, 0.6}}, 1, 8, true},
        {"reverb-o2", orvl_effect_stock_reverb(), {{10, 0.4}, {12, 0.3}}, 0, 4, false},
        {"reverb-o2-bands", orvl_effect_stock_reverb(), {{5, 0.2}, {15, 0.8}}, 2, 15, false},
        {"reverb-nonlin", orvl_effect_stock_nonlin_reverb(), {{0, 0.5}, {7, 1.0}}, 0, 2, false},
    });
}

}  // namespace
}  // namespace orvl::test
