// The resample render dialog's bar and picture: a quarter per entry for a
// mixdown and three stems, once across for a single entry; PNG goldens.
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/sample/orvl_test_screens_sample --gtest_filter='ResampleRenderDialog*'

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include "Golden.h"
#include "screens/sample/ResampleRenderScreen.h"

namespace orvl::test {
namespace {

TEST(ResampleRenderDialog, TheBarAdvancesOneShareAnEntry) {
    struct Case {
        std::size_t entries;
        std::int32_t current;
        float progress;
        float fraction;
    } const cases[] = {
        {1, 0, 0.0f, 0.0f},  {1, 0, 0.5f, 0.5f},   {1, 0, 1.0f, 1.0f},  {4, 0, 0.0f, 0.0f},
        {4, 1, 0.0f, 0.25f}, {4, 2, 0.5f, 0.625f}, {4, 3, 1.0f, 1.0f},  {2, 1, 0.5f, 0.75f},
        {0, 0, 0.5f, 0.5f},  {4, -1, 0.0f, 0.0f},  {4, 7, 1.0f, 1.0f},  {3, 0, 2.0f, 1.0f / 3.0f},
    };
    for (Case const& c : cases)
        EXPECT_FLOAT_EQ(resampleBarFraction(c.entries, c.current, c.progress), c.fraction)
            << c.entries << " entries at " << c.current << " + " << c.progress;
}

juce::Image dialog(std::size_t entries, float fraction) {
    juce::Image image(juce::Image::RGB, 320, 240, true);
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colours::white);  // the dialog paints every pixel itself
        drawResampleRender(g, 320, 240, entries, fraction);
    }
    return image;
}

TEST(ResampleRenderDialog, PicturesMatchTheirGoldens) {
    EXPECT_TRUE(matchesGolden(dialog(1, resampleBarFraction(1, 0, 0.5f)), "resample-render-mixdown"));
    EXPECT_TRUE(matchesGolden(dialog(4, resampleBarFraction(4, 1, 0.0f)), "resample-render-stems"));
}

TEST(ResampleRenderDialog, TheTitleFollowsTheEntryCount) {
    // Two stem counts draw one picture; one entry draws another.
    juce::Image const two = dialog(2, 0.5f), four = dialog(4, 0.5f), one = dialog(1, 0.5f);
    EXPECT_EQ(pixelsOff(two, four), 0);
    EXPECT_GT(pixelsOff(two, one), 0);
}

}  // namespace
}  // namespace orvl::test
