#pragma once
// Stock effect pages against their PNG goldens, in the screen's look
// (useScreenLook): one case per picture (the description, the values the
// slot holds, the page, the cursor and whether it edits).

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "StockPage.h"
#include "fx/EffectDef.h"
#include "Golden.h"

namespace orvl::test {

class StockGoldens : public ::testing::Test {
protected:
    void SetUp() override { useScreenLook(); }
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
        page.set(c.values);
        EXPECT_TRUE(matchesGolden(page.picture(c.page, c.cursor, c.editing), c.name));
    }
}

}  // namespace orvl::test
