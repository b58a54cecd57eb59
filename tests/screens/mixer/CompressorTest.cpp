// The main compressor's page: value texts, knobs and keys, and its picture.
// Remake the goldens with
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/mixer/orvl_test_screens_mixer --gtest_filter='Compressor*Golden*'

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include "../FakeScreenHost.h"
#include "Golden.h"
#include "screens/mixer/Compressor.h"
#include "ui/Theme.h"

namespace orvl {
namespace {

// Each row calls one text function on a knob position from 0 to 1. The scales are not straight
// lines: a linear attack from 0.10 to 150 ms would read about 103.5 ms at 0.69, not 59.38. The
// expected texts carry two decimals below 100 and none from 100 up.
TEST(Compressor, ValueTexts) {
    struct Case {
        std::string (*text)(float);
        float x;
        char const* want;
    } const cases[] = {
        {compdraw::attackText, 0.69f, "59.38 ms"},  {compdraw::releaseText, 0.41f, "100 ms"},
        {compdraw::amountText, 0.11f, "22.96 %"},   {compdraw::boostText, 0.0f, "0.00 %"},
        {compdraw::attackText, 1.0f, "150 ms"},     {compdraw::attackText, 0.0f, "0.10 ms"},
        {compdraw::releaseText, 1.0f, "300 ms"},    {compdraw::amountText, 1.0f, "100 %"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.text(c.x), c.want) << c.x;
    MainComp const fresh;
    EXPECT_EQ(compdraw::attackText(fresh.attack), "59.38 ms") << "a new project's values";
}

TEST(Compressor, KnobsAndKeysEditTheProjectsRecord) {
    test::FakeScreenHost host;
    MainComp& c = host.projectValue.mainComp;
    CompressorScreenA page(host);
    page.knob({2, 5, 127, true});
    EXPECT_EQ(c.inBoost, 1.0f) << "SHIFT turns knob 2 into IN BOOST";
    EXPECT_EQ(c.amount, 0.11f);
    page.knob({2, -5, 0, false});
    EXPECT_EQ(c.amount, 0.0f);
    // The whole record is compared, so a stray write into another field would show. Only amount
    // (now 0) and inBoost (now 1) differ from a new project, which starts bypassed.
    page.knob({3, 9, 100, false});
    EXPECT_EQ(c, (MainComp{0.69f, 0.41f, 0.0f, 1.0f, 0.0f, 1.0f})) << "the slider changes nothing";
    // Attack goes from 0.69 to 1.0 on a step of just 1, so the position out of 127 decides the
    // value and not the step.
    page.knob({0, 1, 127, false});
    page.knob({1, 1, 0, false});
    EXPECT_EQ(c.attack, 1.0f);
    EXPECT_EQ(c.release, 0.0f);

    page.softKey(1, false);
    page.softKey(2, true);
    EXPECT_EQ(c.color, 1.0f);
    EXPECT_EQ(c.bypass, 0.0f);
    page.softKey(1, false);
    EXPECT_EQ(c.color, 0.0f);

    // No knob position is negative, so a range that knobRange failed to write would show up as -9.
    int lo = -9, hi = -9;
    c.release = 0.41f;
    ASSERT_TRUE(page.knobRange(1, false, lo, hi));
    EXPECT_EQ(lo, 52);  // 0.41 × 127 = 52.07
    EXPECT_EQ(hi, 53);
    // 1.0 × 127 is a whole number, so both ends meet at 127. Amount is still 0 here, so a range
    // read from it instead of inBoost would give 0.
    c.inBoost = 1.0f;
    ASSERT_TRUE(page.knobRange(2, true, lo, hi));
    EXPECT_EQ(lo, 127);
    EXPECT_EQ(hi, 127);
    EXPECT_FALSE(page.knobRange(3, false, lo, hi));
}

TEST(Compressor, AnimatesWhileTheMetersMove) {
    test::FakeScreenHost host;
    CompressorScreenA page(host);
    EXPECT_TRUE(page.animating()) << "a new page draws at once";
    juce::Image img(juce::Image::RGB, 320, 240, true);
    {
        juce::Graphics g(img);
        page.draw(g, 320, 240, false, false);
    }
    EXPECT_FALSE(page.animating());
    // Nothing is pressed or turned here: a meter that moved after the last draw is enough to ask
    // for a new one.
    host.engineStatus.meters[4] = -3.0f;
    EXPECT_TRUE(page.animating());
}

// The image starts cleared, so pixels the page leaves alone are the same on every run. A
// juce::Image shares its pixels between copies, and g is gone before the caller reads them.
juce::Image paint(MainComp const& c, CompMeters const& m, bool shift = false) {
    juce::Image img(juce::Image::RGB, 320, 240, true);
    juce::Graphics g(img);
    drawCompressor(g, c, m, 320, 240, shift);
    return img;
}

TEST(Compressor, TheBarsFollowTheMeters) {
    MainComp on;
    on.bypass = 0.0f;
    Theme const& t = theme();
    // Columns at 320 pixels: input 68 and 98, gain reduction 167, output 235 and 265.
    juce::Image const img = paint(on, {-12.0f, -96.0f, 10.0f, -100.0f, -6.0f});
    // At one pixel per dB the bar hangs from y 64 and ends at y 69, so y 70 already shows the
    // empty well.
    EXPECT_EQ(img.getPixelAt(180, 69), t.warn.withAlpha(1.0f)) << "-6 dB of reduction is 6 pixels";
    EXPECT_EQ(img.getPixelAt(180, 70), t.inset.withAlpha(1.0f));
    EXPECT_EQ(img.getPixelAt(80, 165), t.wave.withAlpha(1.0f));
    EXPECT_EQ(img.getPixelAt(110, 165), t.inset.withAlpha(1.0f)) << "-96 dB draws no bar";
    EXPECT_EQ(img.getPixelAt(245, 58), t.wave.withAlpha(1.0f)) << "+10 dB fills the whole well";
    EXPECT_EQ(img.getPixelAt(275, 165), t.inset.withAlpha(1.0f));

    MainComp const bypassed;
    juce::Image const off = paint(bypassed, {-12.0f, -96.0f, 10.0f, -100.0f, -6.0f});
    // y 66 lies inside the span from 64 to 69 that the same -6 dB filled above.
    EXPECT_EQ(off.getPixelAt(180, 66), t.inset.withAlpha(1.0f)) << "no reduction bar while bypassed";
    EXPECT_NE(off.getPixelAt(80, 165), t.wave.withAlpha(1.0f));
}

TEST(Compressor, PagesMatchTheirGoldens) {
    MainComp on;
    on.bypass = 0.0f;
    on.color = 1.0f;
    CompMeters const moving{-9.0f, -14.0f, -4.0f, -7.5f, -18.0f};
    EXPECT_TRUE(test::matchesGolden(paint(on, moving), "compressor-on"));
    EXPECT_TRUE(test::matchesGolden(paint(MainComp{}, moving, true), "compressor-bypassed-shift"));
}

}  // namespace
}  // namespace orvl
