#pragma once
// Stock effect pages against their PNG goldens: a fixture that makes the
// drawing hermetic (bundled fonts, no pixel font, theme 0) and one case per
// picture (the description, the values the slot holds, the page, the
// cursor and whether it edits).

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "StockPage.h"
#include "fx/EffectDef.h"
#include "screens/sequence/Golden.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace orvl::test {

class StockGoldens : public ::testing::Test {
protected:
    void SetUp() override {
        fonts::installBundledFonts();
        fonts::applyPixelMode(false);
        theme() = themeByIndex(0);
    }
};

struct GoldenPage {
    char const* name;
    fx::EffectDef const* def;
    std::vector<std::pair<std::uint32_t, double>> values;
    int page, cursor;
    bool editing;
};

inline void expectGoldenPages(std::vector<GoldenPage> const& pages) {
    for (GoldenPage const& c : pages) {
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

}  // namespace orvl::test
