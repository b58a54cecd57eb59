// The dynamics pages as the screen draws them, through the screen extension
// onto the screen's own canvas (theme 0, bundled fonts): the O2 Compressor,
// a Classic compressor, the limiter, the gate, two of the channel strip's
// screens, both transient shapers and the pumper, at settings that show
// their curves.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "StockPage.h"
#include "fx/Entries.h"
#include "Golden.h"

namespace orvl::test {
namespace {

class StockDynamicsPageGolden : public ::testing::Test {
protected:
    void SetUp() override { useScreenLook(); }
};

TEST_F(StockDynamicsPageGolden, OnePerPage) {
    struct Case {
        char const* name;
        fx::EffectDef const& def;
        int page, cursor;
        bool editing;
        std::vector<std::pair<std::uint32_t, double>> values;
    } const cases[] = {
        {"stock-compressor", orvl_effect_stock_compressor(), 0, 1, false, {{2, 0.8}, {0, 0.6}}},
        {"stock-comp-vintage", orvl_effect_stock_comp_vintage(), 0, 4, true, {{4, 0.6}, {5, 0.3}, {6, 0.4}}},
        {"stock-limiter", orvl_effect_stock_limiter(), 0, 2, false, {{2, 0.7}, {4, 0.3}}},
        {"stock-noise-gate", orvl_effect_stock_noise_gate(), 0, 5, false, {{5, 1.0}, {4, 0.5}}},
        {"stock-channel-strip-low", orvl_effect_stock_channel_strip(), 1, 20, false,
         {{18, 1.0}, {16, 0.3}, {20, 0.8}, {22, 1.0}}},
        {"stock-channel-strip-comp", orvl_effect_stock_channel_strip(), 5, 10, true, {{9, 0.7}, {11, 0.3}}},
        {"stock-transient", orvl_effect_stock_transient(), 0, 0, false, {{0, 0.9}, {2, 0.3}}},
        {"stock-transient-shaper", orvl_effect_stock_transient_shaper(), 0, 1, false, {{1, 0.9}, {2, 0.2}}},
        {"stock-pumper", orvl_effect_stock_pumper(), 0, 6, false, {{6, 0.4}, {4, 0.6}, {5, 0.6}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        StockPage page(c.def);
        ASSERT_TRUE(page.ready());
        for (auto const& [index, value] : c.values)
            page.set(index, value);
        EXPECT_TRUE(matchesGolden(page.picture(c.page, c.cursor, c.editing), c.name));
    }
}

}  // namespace
}  // namespace orvl::test
