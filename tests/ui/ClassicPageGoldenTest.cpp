// Classic effects' pages as the screen draws them (theme 0, bundled fonts):
// the chorus's two columns over its voices' curves, the amp's drive page
// with its transfer plot, and the custom distortion's EQ page.

#include <gtest/gtest.h>

#include "StockPage.h"
#include "fx/Entries.h"
#include "Golden.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace orvl::test {
namespace {

class ClassicPageGolden : public ::testing::Test {
protected:
    void SetUp() override {
        fonts::installBundledFonts();
        fonts::applyPixelMode(false);
        theme() = themeByIndex(0);
    }
};

TEST_F(ClassicPageGolden, ChorusAmpAndCustomEq) {
    struct Case {
        char const* name;
        fx::EffectDef const* def;
        std::vector<std::pair<std::uint32_t, double>> values;
        int page, cursor;
        bool editing;
    } const cases[] = {
        {"classic-chorus4", orvl_effect_stock_chorus4(), {{2, 0.6}, {5, 0.25}}, 0, 3, false},
        {"classic-dist-amp", orvl_effect_stock_dist_amp(), {{1, 0.7}, {3, 0.2}}, 0, 1, true},
        {"classic-dist-custom-eq", orvl_effect_stock_dist_custom(), {{6, 0.8}, {7, 0.35}, {8, 0.1}}, 1, 7, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        StockPage page(*c.def);
        ASSERT_TRUE(page.ready());
        for (auto const& [index, value] : c.values)
            page.set(index, value);
        ScreenFocus focus{};
        focus.page = c.page;
        focus.cursor = c.cursor;
        focus.editing = c.editing;
        EXPECT_TRUE(matchesGolden(page.picture(focus), c.name));
    }
}

}  // namespace
}  // namespace orvl::test
