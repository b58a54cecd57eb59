// The stock page kit's layouts as the screen draws them, through the screen
// extension onto the screen's own canvas (theme 0, bundled fonts): the
// probe's dials page, its page of boxes and fields, its meters page.

#include <gtest/gtest.h>

#include "StockPage.h"
#include "StockProbe.h"
#include "Golden.h"

namespace orvl::test {
namespace {

namespace probe = orvl::test::probe;

class StockPageGolden : public ::testing::Test {
protected:
    void SetUp() override { useScreenLook(); }
};

TEST_F(StockPageGolden, OnePerLayout) {
    struct Case {
        char const* name;
        int page, cursor;
        bool editing;
    } const cases[] = {
        {"stock-kit-dials", 0, probe::kTone, false},
        {"stock-kit-boxes", 1, probe::kOn, true},
        {"stock-kit-meters", 2, probe::kGain, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        StockPage page(stockProbeDef());
        ASSERT_TRUE(page.ready());
        page.set(probe::kTone, 0.6);
        page.set(probe::kMode, 0.5);
        page.set(probe::kDrive, 0.8);
        EXPECT_TRUE(matchesGolden(page.picture(c.page, c.cursor, c.editing), c.name));
    }
}

}  // namespace
}  // namespace orvl::test
