// The O2 drive effects' pages as the screen draws them, through the screen
// extension onto the screen's own canvas (theme 0, bundled fonts): the Amp
// Sim on a cabinet, the Diode Clip's band, the Distortion's two curves, the
// Soft Clipper with the ceiling mark, the Tube Drive, and both Lo-Fi screens.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "StockPage.h"
#include "fx/Entries.h"
#include "screens/sequence/Golden.h"

namespace orvl::test {
namespace {

class DrivePageGolden : public ::testing::Test {
protected:
    void SetUp() override { useScreenLook(); }
};

TEST_F(DrivePageGolden, OnePerLayout) {
    struct Case {
        char const* name;
        fx::EffectDef const* def;
        int page, cursor;
        bool editing;
        std::vector<std::pair<std::uint32_t, double>> values;
    } const cases[] = {
        {"drive-amp-sim", orvl_effect_stock_amp_sim(), 0, 9, false, {{9, 0.3}, {0, 0.7}, {4, 0.6}}},
        {"drive-diode-clip", orvl_effect_stock_diode_clip(), 0, 2, false, {{2, 0.1}, {3, 0.3}, {7, 0.8}}},
        {"drive-distortion", orvl_effect_stock_distortion(), 0, 4, true, {{0, 0.5}, {2, 0.4}, {4, 0.6}, {7, 1.0}}},
        {"drive-soft-clipper", orvl_effect_stock_soft_clipper(), 0, 0, false, {{0, 0.7}, {9, 1.0}, {5, 1.0}}},
        {"drive-tube-drive", orvl_effect_stock_tube_drive(), 0, 1, false, {{0, 0.4}, {1, 0.8}}},
        {"drive-lofi", orvl_effect_stock_lofi(), 0, 0, false, {{0, 0.2}, {4, 0.55}, {2, 0.4}}},
        {"drive-lofi-lfo-env", orvl_effect_stock_lofi(), 2, 10, false, {{10, 0.5}, {11, 0.8}, {14, 0.2}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        StockPage page(*c.def);
        ASSERT_TRUE(page.ready());
        for (auto const& [index, value] : c.values)
            page.set(index, value);
        EXPECT_TRUE(matchesGolden(page.picture(c.page, c.cursor, c.editing), c.name));
    }
}

}  // namespace
}  // namespace orvl::test
