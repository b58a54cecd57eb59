// The canvas plug-in pages draw on: theme roles, values, text sizes, the
// meter, images and the page origin.

#include <gtest/gtest.h>

#include <vector>

#include "RecordingContext.h"
#include "model/FxSlot.h"
#include "plugins/FxCatalog.h"
#include "plugins/FxPlugin.h"
#include "plugins/ScreenPages.h"
#include "ui/Fonts.h"
#include "ui/JuceCanvas.h"
#include "ui/Theme.h"

namespace orvl {
namespace {

using test::DrawOp;
using R = juce::Rectangle<float>;

// Declaration order matters here: g draws into rc and canvas holds a pointer to g, so reordering
// the members would build one from an object that does not exist yet. This canvas has its origin
// at (0, 28) and neither plug-in nor slot; tests that need those, or a recording of their own,
// build another.
struct JuceCanvasTest : ::testing::Test {
    test::RecordingContext rc;
    juce::Graphics g{rc};
    JuceCanvas canvas{&g, 0.0f, 28.0f, nullptr, nullptr};
};

// Role names must match exactly: "text-dim" has its own colour, while "textDim", "shade", the
// empty string and a null role fall back to the text colour. The expected "on-accent" is worked
// out from a literal colour, not from the theme's accent.
TEST_F(JuceCanvasTest, RoleColours) {
    Theme const& t = theme();
    struct Case {
        char const* role;
        juce::Colour want;
    } const cases[] = {
        {"base", t.base},       {"surface", t.surface}, {"inset", t.inset},   {"line", t.line},
        {"text", t.text},       {"text-dim", t.textDim}, {"accent", t.accent}, {"good", t.good},
        {"warn", t.warn},       {"wave", t.wave},       {"textDim", t.text},  {"shade", t.text},
        {"", t.text},           {nullptr, t.text},      {"on-accent", juce::Colour(0xFF3794FFu).contrasting(1.0f)},
    };
    for (auto const& c : cases) EXPECT_EQ(canvas.color(c.role), c.want.getARGB()) << (c.role ? c.role : "null");
}

// Values are looked up by parameter id, not by position. Id 7 is set in the slot, so -24.5 wins
// over its default -18; id 9 is not in the slot and gives its default 4. An unknown id, or a
// canvas without plug-in and slot, gives 0.
TEST_F(JuceCanvasTest, ValuesComeFromTheSlotThenTheDefault) {
    FxPlugin plugin;
    plugin.params = {FxParam{7, "Threshold", "", -60, 0, -18}, FxParam{9, "Ratio", "", 1, 20, 4}};
    FxSlot slot;
    slot.set(7, -24.5);
    JuceCanvas c(&g, 0, 28, &plugin, &slot);
    EXPECT_EQ(c.value(7), -24.5);
    EXPECT_EQ(c.value(9), 4.0);
    EXPECT_EQ(c.value(99), 0.0);
    JuceCanvas bare(&g, 0, 28, nullptr, nullptr);
    EXPECT_EQ(bare.value(7), 0.0);
}

TEST_F(JuceCanvasTest, OriginOffsetsEveryOperation) {
    canvas.fillRect(0, 0, 320, 160, 0xFF112233u);
    canvas.line(10, 0, 10, 20, 1.0f, 0xFFFFFFFFu);
    ASSERT_FALSE(rc.ops.empty());
    EXPECT_EQ(rc.ops[0].bounds, R(0, 28, 320, 160));
    EXPECT_EQ(rc.ops[0].colour, juce::Colour(0xFF112233u));
    bool lineAt28 = false;
    // The line from (10, 0) to (10, 20) has to cover y 28 to 48 once shifted. Limits instead of an
    // exact rectangle leave room for how the stroke is recorded, and the x range 9 to 11 keeps the
    // 320-wide fill from matching.
    for (auto const& op : rc.ops) lineAt28 = lineAt28 || (op.bounds.getY() <= 28.0f && op.bounds.getBottom() >= 48.0f &&
                                                          op.bounds.getX() >= 9.0f && op.bounds.getRight() <= 11.0f);
    EXPECT_TRUE(lineAt28);
    EXPECT_GT(canvas.totalMicros(), 0.0);
}

TEST_F(JuceCanvasTest, TextStartsAtTheHeightForItsSize) {
    struct Case {
        unsigned size;
        float normal, pixelMode;
    } const cases[] = {{16, 16, 18}, {18, 18, 18}, {20, 18, 18}, {22, 22, 18}, {26, 28, 27}, {28, 28, 27}};
    for (bool pixel : {false, true}) {
        // Pixel mode is shared state outside the canvas, so it is set before the texts of this
        // pass are drawn. Requested sizes map to a few heights: 20 gives 18 in both modes, 22
        // gives 22 normally but 18 in pixel mode.
        fonts::applyPixelMode(pixel);
        for (auto const& c : cases) {
            test::RecordingContext r;
            juce::Graphics gg(r);
            JuceCanvas cv(&gg, 0, 28, nullptr, nullptr);
            cv.text(10, 10, 300, 30, "Gain", c.size, 0, 0xFFFFFFFFu);
            ASSERT_EQ(r.texts().size(), 1u);
            EXPECT_EQ(r.texts()[0].font.getHeight(), pixel ? c.pixelMode : c.normal) << c.size << " " << pixel;
            EXPECT_TRUE(r.texts()[0].font.isBold());
        }
    }
    // Put the shared mode back, both for the long text below and for tests that run later.
    fonts::applyPixelMode(false);
    canvas.text(0, 0, 40, 20, "A very long name for a tiny box", 22, 1, 0xFFFFFFFFu);
    ASSERT_FALSE(rc.texts().empty());
    EXPECT_EQ(rc.texts()[0].font.getHeight(), 12.0f);  // the floor, cut by the fitted drawing
}

TEST_F(JuceCanvasTest, Meter) {
    auto rects = [](test::RecordingContext const& r) { return r.ofKind(DrawOp::Kind::rect); };
    struct Case {
        float level, peak;
        bool vertical;
        R bar;
        bool mark;
        R markBox;
        bool warn;
    } const cases[] = {
        {1.0f, 0.0f, false, R(10, 48, 100, 8), false, {}, false},
        {0.5f, 0.5f, false, R(10, 48, 79.93f, 8), true, R(10 + 79.93f, 48, 2, 8), false},
        {0.5f, 1.2f, false, R(10, 48, 79.93f, 8), true, R(108, 48, 2, 8), true},
        {1.0f, 1.0f, true, R(10, 48, 8, 100), true, R(10, 48, 8, 2), true},
        {0.0f, 0.000001f, true, R(), false, {}, false},
    };
    for (auto const& c : cases) {
        test::RecordingContext r;
        juce::Graphics gg(r);
        JuceCanvas cv(&gg, 0, 28, nullptr, nullptr);
        cv.meter(10, 20, c.vertical ? 8 : 100, c.vertical ? 100 : 8, c.level, c.peak, c.vertical);
        auto const all = rects(r);
        ASSERT_GE(all.size(), 1u);
        EXPECT_EQ(all[0].colour, theme().inset);
        std::vector<DrawOp> bars, marks;
        for (auto const& op : all) {
            // The parts are told apart by colour alone, after the inset background that comes
            // first. A theme that gave two of these roles the same colour would break the counts
            // below.
            if (op.colour == theme().wave) bars.push_back(op);
            if (op.colour == theme().warn || op.colour == theme().text) marks.push_back(op);
        }
        // An empty expected rectangle stands for no bar at all, as at level 0.
        if (c.bar.isEmpty()) {
            EXPECT_TRUE(bars.empty()) << c.level;
        } else {
            ASSERT_EQ(bars.size(), 1u) << c.level;
            EXPECT_NEAR(bars[0].bounds.getX(), c.bar.getX(), 0.01f);
            EXPECT_NEAR(bars[0].bounds.getWidth(), c.bar.getWidth(), 0.01f);
            EXPECT_NEAR(bars[0].bounds.getHeight(), c.bar.getHeight(), 0.01f);
        }
        ASSERT_EQ(marks.size(), c.mark ? 1u : 0u) << c.peak;
        if (c.mark) {
            EXPECT_NEAR(marks[0].bounds.getX(), c.markBox.getX(), 0.01f) << c.peak;
            EXPECT_NEAR(marks[0].bounds.getY(), c.markBox.getY(), 0.01f) << c.peak;
            EXPECT_EQ(marks[0].colour, c.warn ? theme().warn : theme().text);
        }
    }
}

TEST_F(JuceCanvasTest, ImagesWithinLimitsAndStride) {
    // Enough pixels for the largest sizes in the table, 1025 in one row or one column, so that a
    // refused image still comes with valid memory.
    std::vector<std::uint32_t> px(1025 * 2, 0xFF00FF00u);
    struct Case {
        unsigned w, h;
        bool drawn;
    } const cases[] = {{1024, 1, true}, {1025, 1, false}, {0, 10, false}, {1, 1024, true}, {1, 1025, false}};
    for (auto const& c : cases) {
        test::RecordingContext r;
        juce::Graphics gg(r);
        JuceCanvas cv(&gg, 0, 28, nullptr, nullptr);
        // Stride 1 for width 0 keeps the stride itself from being zero in that case.
        cv.image(0, 0, c.w, c.h, px.data(), std::max(1u, c.w));
        EXPECT_EQ(r.ofKind(DrawOp::Kind::image).size(), c.drawn ? 1u : 0u) << c.w << "x" << c.h;
    }

    // A stride wider than the image skips the rest of each row; halves round away from zero.
    std::uint32_t const pixels[] = {0xFFFF0000u, 0xFF0000FFu, 0xFFFFFFFFu,   // row 0 and its padding
                                    0xFF00FF00u, 0x80FFFF00u, 0xFFFFFFFFu};  // row 1
    juce::Image out(juce::Image::ARGB, 8, 8, true);
    {
        juce::Graphics gi(out);
        JuceCanvas cv(&gi, 0, 0, nullptr, nullptr);
        // The x value tells the rounding rules apart: 2.5 goes to 3, where rounding to even would
        // give 2. The y value 1.5 goes to 2 either way.
        cv.image(2.5f, 1.5f, 2, 2, pixels, 3);
    }
    EXPECT_EQ(out.getPixelAt(3, 2).getARGB(), 0xFFFF0000u);
    EXPECT_EQ(out.getPixelAt(4, 2).getARGB(), 0xFF0000FFu);
    // Row 1 starts at pixels[3]. If the stride were ignored, the white padding at pixels[2] would
    // land here instead of the green.
    EXPECT_EQ(out.getPixelAt(3, 3).getARGB(), 0xFF00FF00u);
    EXPECT_NEAR(out.getPixelAt(4, 3).getAlpha(), 0x80, 1);
    EXPECT_EQ(out.getPixelAt(5, 2).getAlpha(), 0);
}

// A real page: the own compressor draws through the host's table onto the
// canvas, below the title band, with the slot's values.
TEST_F(JuceCanvasTest, TheCompressorsOwnPage) {
    FxPlugin const* comp = FxCatalog::get().find("orvelin.compressor");
    ASSERT_NE(comp, nullptr);
    ASSERT_NE(comp->inst(), nullptr);
    ASSERT_TRUE(screen::offers(comp->inst()));
    FxSlot slot;
    slot.id = comp->id;
    slot.set(0, -30.0);  // THRESH
    JuceCanvas page{&g, 0.0f, 28.0f, comp, &slot};
    // Open, draw and close go in this order on the same instance. The checks can follow the close
    // because they read the recording and not the page.
    ASSERT_TRUE(screen::open(comp->inst()));
    ScreenFocus focus{};
    screen::draw(comp->inst(), page, focus);
    screen::close(comp->inst());
    DrawOp const* title = rc.findText("Orvelin Compressor");
    ASSERT_NE(title, nullptr);
    EXPECT_NEAR(title->bounds.getY(), 28.0f, 8.0f) << "drawn below the title band, at the page origin";
    // No audio runs in this test, so the reading stays at its resting value.
    EXPECT_NE(rc.findText("GR 0.0 dB"), nullptr);
    EXPECT_NE(rc.findText("-30.0 dB"), nullptr) << "THRESH from the slot";
    EXPECT_NE(rc.findText("4.0:1"), nullptr) << "RATIO at its default";
}

}  // namespace
}  // namespace orvl
