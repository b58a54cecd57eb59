// Classic effects' pages as the screen draws them (theme 0, bundled fonts):
// the chorus's two columns over its voices' curves, the amp's drive page
// with its transfer plot, and the custom distortion's EQ page.

#include <gtest/gtest.h>

#include "StockPage.h"
#include "fx/Entries.h"
#include "screens/sequence/Golden.h"

namespace orvl::test {
namespace {

class ClassicPageGolden : public ::testing::Test {
protected:
    void SetUp() override { useScreenLook(); }
};

TEST_F(ClassicPageGolden, ChorusAmpAndCustomEq) {
    PageShot const shots[] = {
        {"classic-chorus4", orvl_effect_stock_chorus4(), {{2, 0.6}, {5, 0.25}}, 0, 3, false},
        {"classic-dist-amp", orvl_effect_stock_dist_amp(), {{1, 0.7}, {3, 0.2}}, 0, 1, true},
        {"classic-dist-custom-eq", orvl_effect_stock_dist_custom(), {{6, 0.8}, {7, 0.35}, {8, 0.1}}, 1, 7, false},
    };
    for (PageShot const& shot : shots)
        EXPECT_TRUE(matchesGolden(shot.picture(), shot.name));
}

}  // namespace
}  // namespace orvl::test
