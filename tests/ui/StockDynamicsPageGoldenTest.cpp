// The dynamics pages as the screen draws them, through the screen extension
// onto the screen's own canvas (theme 0, bundled fonts): the O2 Compressor,
// a Classic compressor, the limiter, the gate, two of the channel strip's
// screens, both transient shapers and the pumper, at settings that show
// their curves.

#include <gtest/gtest.h>

#include "StockGoldens.h"
#include "fx/Entries.h"

namespace orvl::test {
namespace {

using StockDynamicsPageGolden = StockGoldens;

TEST_F(StockDynamicsPageGolden, OnePerPage) {
    expectGoldenPages({
        {"stock-compressor", &orvl_effect_stock_compressor(), {{2, 0.8}, {0, 0.6}}, 0, 1, false},
        {"stock-comp-vintage", &orvl_effect_stock_comp_vintage(), {{4, 0.6}, {5, 0.3}, {6, 0.4}}, 0, 4, true},
        {"stock-limiter", &orvl_effect_stock_limiter(), {{2, 0.7}, {4, 0.3}}, 0, 2, false},
        {"stock-noise-gate", &orvl_effect_stock_noise_gate(), {{5, 1.0}, {4, 0.5}}, 0, 5, false},
        {"stock-channel-strip-low", &orvl_effect_stock_channel_strip(), {{18, 1.0}, {16, 0.3}, {20, 0.8}, {22, 1.0}}, 1,
         20, false},
        {"stock-channel-strip-comp", &orvl_effect_stock_channel_strip(), {{9, 0.7}, {11, 0.3}}, 5, 10, true},
        {"stock-transient", &orvl_effect_stock_transient(), {{0, 0.9}, {2, 0.3}}, 0, 0, false},
        {"stock-transient-shaper", &orvl_effect_stock_transient_shaper(), {{1, 0.9}, {2, 0.2}}, 0, 1, false},
        {"stock-pumper", &orvl_effect_stock_pumper(), {{6, 0.4}, {4, 0.6}, {5, 0.6}}, 0, 6, false},
    });
}

}  // namespace
}  // namespace orvl::test
