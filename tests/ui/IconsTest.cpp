// The logo, splash, metronome, loop-mode and file icons: geometry read back
// through a recording context.

#include <gtest/gtest.h>

#include "RecordingContext.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/Theme.h"

namespace orvl {
namespace {

using test::DrawOp;
using R = juce::Rectangle<float>;

// The icons are drawn into rc, whose 1200 by 400 area has room for the logo at its full design
// width, and are judged by the count, order, colour and bounds of the recorded shapes. rc is
// declared before g because g is built on it. Tests that draw several variants use a recorder for
// each, so that the shape counts do not add up.
struct IconsTest : ::testing::Test {
    test::RecordingContext rc{{0, 0, 1200, 400}};
    juce::Graphics g{rc};
    std::vector<DrawOp> paths() const { return rc.ofKind(DrawOp::Kind::path); }
    static R unionOf(std::vector<DrawOp> const& ops) {
        R u;
        // The union starts from the first operation's box and not from the empty one at the
        // origin. No operations give an empty rectangle.
        for (auto const& op : ops) u = u.isEmpty() ? op.bounds : u.getUnion(op.bounds);
        return u;
    }
};

TEST_F(IconsTest, LogoAtDesignSize) {
    // At a width of 1067 the design units come out unscaled. The emblem is a 4 by 4 grid of
    // squares 23 wide, 29 apart, and the last column ends at 1044 + 23 = 1067.
    drawLogo(g, 0, 0, 1067);
    auto const all = paths();
    ASSERT_EQ(all.size(), 2u + 15u + 3u + 1u);  // two word parts, 15 squares, 3 glow rings, the lit square
    EXPECT_EQ(all[0].colour, theme().text);
    EXPECT_EQ(all[1].colour, theme().accent);
    EXPECT_LT(all[1].bounds.getRight(), 957.0f);  // the word mark stays left of the emblem
    EXPECT_GE(unionOf({all[0], all[1]}).getY(), -0.01f);
    EXPECT_LE(unionOf({all[0], all[1]}).getBottom(), 120.01f);
    std::vector<float> xs;
    for (auto const& op : all)
        if (op.colour == theme().line && op.bounds.getY() == 5.0f) xs.push_back(op.bounds.getX());
    EXPECT_EQ(xs, (std::vector<float>{957, 986, 1015, 1044}));
    std::vector<R> lit;
    // The second word part has the accent colour too, so the width of 23 singles out the lit
    // square. It sits in the first column of the last row, at 5 + 3 * 29 = 92.
    for (auto const& op : all)
        if (op.colour == theme().accent && op.bounds.getWidth() == 23.0f) lit.push_back(op.bounds);
    EXPECT_EQ(lit, (std::vector<R>{R(957, 92, 23, 23)}));
    int glow = 0;
    for (auto const& op : all) glow += op.colour == theme().accent.withAlpha(0.12f);
    EXPECT_EQ(glow, 3);
}

TEST_F(IconsTest, SplashOnTheScreen) {
    drawSplash(g, 320, 240);
    std::vector<DrawOp> solid;  // without the glow around the lit square
    // The glow rings are translucent and reach beyond the lit square, so they are left out of the
    // logo's measured box.
    for (auto const& op : paths())
        if (op.colour.getAlpha() == 255) solid.push_back(op);
    auto const logo = unionOf(solid);
    EXPECT_NEAR(logo.getX(), 24.0f, 0.5f);
    EXPECT_NEAR(logo.getRight(), 296.0f, 0.01f);  // 272 wide
    EXPECT_NEAR(logo.getY(), 94.7f, 0.05f);
    // The logo is scaled by 272 / 1067, which turns its design height of 120 into about 30.6.
    EXPECT_NEAR(logo.getHeight(), 30.6f, 0.05f);
    DrawOp const* loading = rc.findText(juce::CharPointer_UTF8("Loading\xe2\x80\xa6").getAddress());
    ASSERT_NE(loading, nullptr);
    EXPECT_NEAR(loading->bounds.getCentreX(), 160.0f, 1.0f);
    EXPECT_NEAR(loading->bounds.getCentreY(), 141.3f + 9.0f, 1.5f);
    EXPECT_EQ(loading->colour, theme().textDim);
    DrawOp const* version = rc.findText("Version 1.0 Beta 2");
    ASSERT_NE(version, nullptr);
    EXPECT_NEAR(version->bounds.getCentreY(), 219.0f, 1.5f);
}

TEST_F(IconsTest, Metronome) {
    juce::Colour const a = juce::Colours::white, b = juce::Colours::red;
    // 485 is the design size, so the bounds below can be compared in design units.
    drawMetronome(g, 0, 0, 485, a, b, true);
    auto const with = paths();
    ASSERT_EQ(with.size(), 7u);  // body, base, three ticks, weight, arm
    EXPECT_EQ(with[5].colour, b);
    EXPECT_EQ(with[6].colour, a);
    EXPECT_NEAR(with[1].bounds.getX(), 15.0f, 0.01f);  // design units unscaled
    EXPECT_NEAR(with[1].bounds.getBottom(), 470.0f, 0.01f);
    EXPECT_EQ(with[2].bounds, R(145, 70, 65, 30));
    test::RecordingContext r;
    {
        juce::Graphics gg(r);
        drawMetronome(gg, 0, 0, 485, a, b, false);
    }
    // With the last flag false, three of the seven shapes are not drawn.
    EXPECT_EQ(r.ofKind(DrawOp::Kind::path).size(), 4u);
}

TEST_F(IconsTest, LoopModes) {
    struct Case {
        int mode;
        size_t shapes;
    } const cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 2}};
    for (auto const& c : cases) {
        test::RecordingContext r;
        {
            juce::Graphics gg(r);
            // The icon starts at (100, 54) and its centre is at (111, 66.5), the point the arrow
            // checks below compare against.
            drawLoopModeIcon(gg, 100, 54, 25, static_cast<LoopMode>(c.mode));
        }
        auto const shapes = r.ofKind(DrawOp::Kind::path);
        ASSERT_EQ(shapes.size(), c.shapes) << c.mode;
        // The first shape is common to all modes; in mode 0 it stands alone and is dimmed.
        EXPECT_EQ(shapes[0].colour, c.mode == 0 ? theme().textDim.withAlpha(0.45f) : theme().accent);
        if (c.mode == 2) {
            EXPECT_GT(shapes[1].bounds.getX(), 111.0f);  // right-pointing, on top
            EXPECT_LT(shapes[1].bounds.getCentreY(), 66.5f);
            EXPECT_LT(shapes[2].bounds.getRight(), 111.0f);  // left-pointing, at the bottom
            EXPECT_GT(shapes[2].bounds.getCentreY(), 66.5f);
        }
        if (c.mode == 3) {
            EXPECT_LT(shapes[1].bounds.getRight(), 111.0f);
        }
    }
}

TEST_F(IconsTest, FileIcons) {
    struct Case {
        int kind;
        size_t shapes;
    } const cases[] = {{0, 2}, {1, 5}, {2, 5}, {3, 2}, {4, 0}, {-1, 0}};
    for (auto const& c : cases) {
        test::RecordingContext r;
        {
            juce::Graphics gg(r);
            drawFileIcon(gg, c.kind, juce::Colours::orange, 10, 20);
        }
        size_t shapes = 0;
        R all;
        for (auto const& op : r.ops)
            if (op.kind == DrawOp::Kind::path || op.kind == DrawOp::Kind::rect) {
                ++shapes;
                all = all.isEmpty() ? op.bounds : all.getUnion(op.bounds);
            }
        EXPECT_EQ(shapes, c.shapes) << c.kind;
        // Without shapes the union stays at the origin and would fail the left-edge check.
        if (shapes > 0) {
            // One pixel of slack on the checked edges allows for outlines and smoothing around the
            // 14 by 14 box.
            EXPECT_GE(all.getX(), 10.0f - 1.0f) << c.kind;
            EXPECT_LE(all.getRight(), 24.0f + 1.0f) << c.kind;  // 14 x 14
            EXPECT_LE(all.getBottom(), 34.0f + 1.0f) << c.kind;
        }
    }
}

TEST(PathText, CommandsRepeatAndStopAtBadInput) {
    // The pair after "L10 0" has no letter of its own and repeats the line command, with a comma
    // or a space as separator. The second argument shifts x, so 0 to 30 becomes 5 to 35.
    juce::Path const p = pathFromText("M0 0 L10 0 20,0 Q30 0 30 10", 5);
    EXPECT_EQ(p.getBounds(), R(5, 0, 30, 10));
    // Reading stops at the word that is not a number and keeps what came before; had "40 40" been
    // used, the bounds would reach 40.
    juce::Path const bad = pathFromText("M0 0 L10 10 L oops 40 40", 0);
    EXPECT_EQ(bad.getBounds(), R(0, 0, 10, 10));
    EXPECT_TRUE(pathFromText("", 0).isEmpty());
    // A coordinate without its partner adds no point.
    EXPECT_TRUE(pathFromText("L5", 0).isEmpty());
}

}  // namespace
}  // namespace orvl
