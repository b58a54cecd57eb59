// The filter and EQ pages as the screen draws them (theme 0, bundled fonts):
// the O2 Filter, the auto wah, a sweep, the HP filter, a shelf, both
// parametric EQs, the Filter Gate's two pages, the Fuzz-Wah's three views
// and the Stereo Width.

#include <gtest/gtest.h>

#include "StockGoldens.h"
#include "fx/Entries.h"

namespace orvl::test {
namespace {

using FilterPageGolden = StockGoldens;

TEST_F(FilterPageGolden, EachPage) {
    expectGoldenPages({
        {"filter-o2", &orvl_effect_stock_filter(), {{1, 6.0 / 22}, {4, 0.55}, {5, 0.7}, {3, 0.4}}, 0, 5, false},
        {"filter-auto-wah", &orvl_effect_stock_auto_wah(), {{4, 0.4}, {5, 0.3}, {0, 0.8}}, 0, 4, true},
        {"filter-hp-sweep", &orvl_effect_stock_hp_sweep(), {{1, 0.3}, {2, 0.85}, {3, 0.6}}, 0, 2, false},
        {"filter-hpf", &orvl_effect_stock_hpf(), {{0, 0.45}, {1, 0.7}}, 0, 1, false},
        {"filter-lp-shelf", orvl_effect_stock_lp_shelf(), {{0, 0.55}, {1, 0.8}, {2, 0.85}}, 0, 2, true},
        {"filter-peq4-bands34", orvl_effect_stock_peq4(), {{2, 0.4}, {6, 0.5}, {10, 0.2}, {11, 0.8}, {8, 0.7}}, 1, 10,
         false},
        {"filter-peq2-shelves", orvl_effect_stock_peq2_shelf(), {{6, 0.8}, {9, 0.25}, {7, 0.65}}, 0, 0, false},
        {"filter-gate", &orvl_effect_stock_filter_gate(), {{0, 9.0 / 31}, {2, 0.6}, {4, 0.7}}, 0, 0, false},
        {"filter-gate-filter", &orvl_effect_stock_filter_gate(), {{0, 27.0 / 31}, {6, 1.0}, {7, 0.7}}, 1, 7, true},
        {"filter-fuzz-wah", &orvl_effect_stock_fuzz_wah(), {{2, 1.0}, {4, 0.7}, {9, 0.3}}, 0, 9, false},
        {"filter-fuzz-wah-wah", &orvl_effect_stock_fuzz_wah(), {{10, 0.3}, {11, 0.95}, {14, 1.0}}, 2, 11, false},
        {"filter-fuzz-wah-mod", &orvl_effect_stock_fuzz_wah(), {{17, 0.8}, {16, 0.6}}, 3, 16, false},
        {"filter-stereo-width", orvl_effect_stock_stereo_width(), {{0, 0.7}, {1, 0.2}, {3, 0.9}, {6, 0.35}}, 0, 4,
         false},
    });
}

}  // namespace
}  // namespace orvl::test
