// Classic effects' pages as the screen draws them (theme 0, bundled fonts):
// the chorus's two columns over its voices' curves, the amp's drive page
// with its transfer plot, and the custom distortion's EQ page.

#include <gtest/gtest.h>

#include "StockGoldens.h"
#include "fx/Entries.h"

namespace orvl::test {
namespace {

using ClassicPageGolden = StockGoldens;

TEST_F(ClassicPageGolden, ChorusAmpAndCustomEq) {
    expectGoldenPages({
        {"classic-chorus4", orvl_effect_stock_chorus4(), {{2, 0.6}, {5, 0.25}}, 0, 3, false},
        {"classic-dist-amp", orvl_effect_stock_dist_amp(), {{1, 0.7}, {3, 0.2}}, 0, 1, true},
        {"classic-dist-custom-eq", orvl_effect_stock_dist_custom(), {{6, 0.8}, {7, 0.35}, {8, 0.1}}, 1, 7, false},
    });
}

}  // namespace
}  // namespace orvl::test
