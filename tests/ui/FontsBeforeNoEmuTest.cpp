// Before installation every lookup finds nothing: in a program of its own, so
// no other test has installed the fonts yet.

#include <gtest/gtest.h>

#include "FontPickCases.h"
#include "ui/Fonts.h"

namespace orvl {
namespace {

TEST(FontsBefore, EveryLookupIsEmptyBeforeInstallation) {
    for (test::PickCase const& c : test::pickCases())
        EXPECT_EQ(fonts::pickBundledTypeface(c.font), nullptr) << c.font.getTypefaceName();
    fonts::applyPixelMode(true);
    for (test::PickCase const& c : test::pickCases())
        EXPECT_EQ(fonts::pickBundledTypeface(c.font), nullptr) << "pixel mode " << c.font.getTypefaceName();
    fonts::applyPixelMode(false);
}

}  // namespace
}  // namespace orvl
