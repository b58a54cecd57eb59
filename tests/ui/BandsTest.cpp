// The soft-key, knob and slider bands, option dashes, field states and the
// meter scale, read back through a recording context.

#include <gtest/gtest.h>

#include "RecordingContext.h"
#include "ui/Bands.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"
#include "ui/Touch.h"

namespace orvl {
namespace {

using test::DrawOp;
using R = juce::Rectangle<float>;

// Finds a theme by its display name, so the tests do not depend on the order of the themes; -1
// when none has that name.
int themeNamed(std::string const& name) {
    for (int i = 0; i < kBuiltinThemes; ++i)
        if (name == themeDisplayName(i)) return i;
    return -1;
}

// Everything drawn through g lands in rc. rc must stay declared before g, which is built on it and
// has to be destroyed first.
struct BandsTest : ::testing::Test {
    test::RecordingContext rc;
    juce::Graphics g{rc};
    void SetUp() override {
        // The record of drawn touch regions outlives a single test; without the reset, regions
        // from an earlier test would add to the counts checked here.
        touch::drawn() = {};
    }
    // Finds rectangles by exact top and height, which works because the bands lie on whole pixels.
    // The results keep the order of ofKind, and the tests index them from left to right.
    std::vector<R> rectsAt(float y, float h) const {
        std::vector<R> out;
        for (auto const& op : rc.ofKind(DrawOp::Kind::rect))
            if (op.bounds.getY() == y && op.bounds.getHeight() == h) out.push_back(op.bounds);
        return out;
    }
    // Gives the first rectangle with exactly these bounds, or null. The pointer leads into rc.ops,
    // so look it up again after drawing more.
    DrawOp const* rectOp(R r) const {
        for (auto const& op : rc.ops)
            if (op.kind == DrawOp::Kind::rect && op.bounds == r) return &op;
        return nullptr;
    }
};

TEST_F(BandsTest, SoftKeySpansAndDashes) {
    drawSoftKeyBand(g, 320, {SoftKey{"BACK"}, SoftKey{"MODE", 3, 1}, SoftKey{"DO IT"}});
    ASSERT_NE(rectOp(R(0, 0, 320, 28)), nullptr);
    EXPECT_EQ(rectOp(R(0, 0, 320, 28))->colour, theme().inset);
    ASSERT_NE(rectOp(R(0, 27, 320, 1)), nullptr);
    EXPECT_EQ(rectOp(R(0, 27, 320, 1))->colour, theme().line);

    // Labels centred on the rounded thirds 0..107, 107..213, 213..320.
    float const centres[] = {53.5f, 160.0f, 266.5f};
    char const* labels[] = {"BACK", "MODE", "DO IT"};
    for (int i = 0; i < 3; ++i) {
        DrawOp const* t = rc.findText(labels[i]);
        ASSERT_NE(t, nullptr) << labels[i];
        EXPECT_NEAR(t->bounds.getCentreX(), centres[i], 1.5f) << labels[i];
        EXPECT_EQ(t->colour, theme().text);
        EXPECT_EQ(t->font.getHeight(), kFontLabel);
    }
    // 5, 11, 5 with 3-pixel gaps, centred on the integer third: from 106 + 39.
    auto const d = rectsAt(23, 2);
    // The row is 5 + 3 + 11 + 3 + 5 = 27 wide; 106 - 27 leaves 79, halved to 39 in whole pixels.
    // The dashes then start at 145, 153 and 167, the wide one standing for the chosen option.
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0], R(145, 23, 5, 2));
    EXPECT_EQ(d[1], R(153, 23, 11, 2));
    EXPECT_EQ(d[2], R(167, 23, 5, 2));
    EXPECT_EQ(rectOp(d[1])->colour, theme().accent);
    EXPECT_EQ(rectOp(d[0])->colour, theme().textDim);
}

TEST_F(BandsTest, SoftKeyDashesWithoutChoiceAndBlankKeys) {
    drawSoftKeyBand(g, 320, {SoftKey{"", 3, 0}, SoftKey{"MODE", 3, -1}, SoftKey{"X", 1, 0}});
    auto const d = rectsAt(23, 2);
    ASSERT_EQ(d.size(), 3u);  // the blank key draws none, one option draws none
    // With no option chosen all three dashes are short: 21 in all, (106 - 21) / 2 = 42 in whole
    // pixels, so the first starts at 148 and the last at 164.
    EXPECT_EQ(d[0], R(148, 23, 5, 2));
    EXPECT_EQ(d[2], R(164, 23, 5, 2));
    EXPECT_EQ(rc.texts().size(), 2u);
}

TEST_F(BandsTest, SoftKeyColours) {
    SoftKey dimLit{"A"};
    // With both flags set, dim wins over lit, as the first expectation below checks.
    dimLit.dim = dimLit.lit = true;
    SoftKey lit{"B"};
    lit.lit = true;
    drawSoftKeyBand(g, 320, {dimLit, lit, SoftKey{"C"}});
    EXPECT_EQ(rc.findText("A")->colour, theme().textDim);
    EXPECT_EQ(rc.findText("B")->colour, theme().accent);
    EXPECT_EQ(rc.findText("C")->colour, theme().text);

    test::RecordingContext off, on, se;
    {
        juce::Graphics g1(off), g2(on), g3(se);
        drawSoftKeyRow(g1, 320, "CANCEL", "", "SAVE", false);
        drawSoftKeyRow(g2, 320, "CANCEL", "", "SAVE", true);
        sedraw::softKeys(g3, 320, "A", "B", "C", 1, 0);
    }
    // The last argument of drawSoftKeyRow decides whether the right-hand label is dimmed.
    EXPECT_EQ(off.findText("SAVE")->colour, theme().textDim);
    EXPECT_EQ(on.findText("SAVE")->colour, theme().text);
    for (auto const& op : se.ofKind(DrawOp::Kind::rect)) EXPECT_NE(op.bounds.getY(), 23.0f);
}

// A chrome theme fills the bands with the base colour, rules them in the text colour and sets
// regular Chivo Mono; the other kind uses inset, line and the bold default typeface. theme() is
// shared and keeps the last case's theme afterwards, so expectations have to be read from theme()
// and not written as fixed colours.
TEST_F(BandsTest, ChromeChangesFillRuleAndFontOfAllBands) {
    struct Case {
        char const* theme;
        bool chrome;
    } const cases[] = {{"Orvelin", false}, {"MPC60", true}};
    for (auto const& c : cases) {
        theme() = themeByIndex(themeNamed(c.theme));
        Theme const& t = theme();
        test::RecordingContext r;
        {
            juce::Graphics gg(r);
            drawSoftKeyLabels(gg, 320, "A", "", "");
            drawKnobBand(gg, 320, 240, {KnobCell{"CUTOFF", "64", "", ""}, {}, {}}, false, -1);
            drawSliderBand(gg, 240, "LEVEL", "100", 0.5, false);
        }
        juce::Colour const fill = c.chrome ? t.base : t.inset;
        juce::Colour const rule = c.chrome ? t.text : t.line;
        // The three bands meet without a gap: soft keys from 0 to 28, the knob band in the bottom
        // 52 of 240, so from 188, and the slider band in the 160 rows between them.
        for (R box : {R(0, 0, 320, 28), R(0, 188, 320, 52), R(0, 28, 80, 160)}) {
            // rectOp() searches the fixture's recording, so this one looks through the local r of
            // the current case.
            auto const* op = [&]() -> DrawOp const* {
                for (auto const& o : r.ops)
                    if (o.kind == DrawOp::Kind::rect && o.bounds == box) return &o;
                return nullptr;
            }();
            ASSERT_NE(op, nullptr) << c.theme;
            EXPECT_EQ(op->colour, fill) << c.theme;
        }
        int rules = 0;
        // The rules lie inside their bands: the last row of the soft keys, the first row of the
        // knobs and the last column of the slider.
        for (auto const& o : r.ofKind(DrawOp::Kind::rect))
            if (o.colour == rule && (o.bounds == R(0, 27, 320, 1) || o.bounds == R(0, 188, 320, 1) ||
                                     o.bounds == R(79, 28, 1, 160)))
                ++rules;
        EXPECT_EQ(rules, 3) << c.theme;
        for (auto const& o : r.texts()) {
            EXPECT_EQ(o.font.getTypefaceName(), c.chrome ? juce::String("Chivo Mono") : juce::Font().getTypefaceName())
                << o.text;
            EXPECT_EQ(o.font.isBold(), !c.chrome) << o.text;
        }
    }
}

TEST_F(BandsTest, KnobBandCellsSeparatorsAndValues) {
    KnobCell mixed{"LEVEL", "64", "", ""};
    mixed.mixed = true;
    drawKnobBand(g, 320, 240, {KnobCell{"CUTOFF", "1.2 kHz", "", ""}, mixed, KnobCell{"", "99", "", ""}}, false, 1);
    EXPECT_TRUE(touch::drawn().knobBand);
    // Cells are 106 wide in whole pixels, so the separators stand at 106 and 212, each 3 pixels
    // short of the band's top and bottom.
    ASSERT_NE(rectOp(R(106, 191, 1, 46)), nullptr);
    ASSERT_NE(rectOp(R(212, 191, 1, 46)), nullptr);
    ASSERT_NE(rectOp(R(108, 190, 103, 25)), nullptr);  // the highlight of cell 1
    EXPECT_EQ(rectOp(R(108, 190, 103, 25))->colour, theme().shade.withAlpha(0.28f));

    DrawOp const* label = rc.findText("Cutoff");  // in label case
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->colour, theme().knob);
    EXPECT_NEAR(label->bounds.getCentreX(), 2 + 51.0f, 1.5f);  // cell 0: x 2, 102 wide
    // A mixed value gets a leading mark and the multi colour. The escaped bytes form a single
    // UTF-8 character.
    DrawOp const* v = rc.findText(juce::CharPointer_UTF8("\xe2\x89\xa0 64").getAddress());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->colour, theme().multi);
    EXPECT_NEAR(v->bounds.getCentreX(), 108 + 51.0f, 1.5f);
    EXPECT_EQ(rc.findText("99"), nullptr);  // no label: no value either
    EXPECT_EQ(rectsAt(192, 2).size(), 0u);  // no SHIFT layers: no layer marks
}

TEST_F(BandsTest, KnobBandShiftLayers) {
    KnobCell layered{"TUNE", "0", "FINE", "12"};
    // Marks the SHIFT value alone as mixed, so the leading mark is looked for only on 12, in the
    // pass with SHIFT held.
    layered.shiftMixed = true;
    std::array<KnobCell, 3> const cells{layered, KnobCell{"DECAY", "5", "", ""}, KnobCell{}};
    for (bool shift : {false, true}) {
        test::RecordingContext r;
        {
            juce::Graphics gg(r);
            drawKnobBand(gg, 320, 240, cells, shift, -1);
        }
        std::vector<DrawOp> marks;
        for (auto const& o : r.ofKind(DrawOp::Kind::rect))
            if (o.bounds.getY() == 192 && o.bounds.getHeight() == 2) marks.push_back(o);
        // The wide mark stands for the layer in use, so the second mark moves with it: 43 + 11 + 3
        // = 57 without SHIFT, 43 + 5 + 3 = 51 with it.
        ASSERT_EQ(marks.size(), 2u) << shift;  // only the layered cell: x0 = 0 + (106 - 19) / 2
        if (!shift) {
            EXPECT_EQ(marks[0].bounds, R(43, 192, 11, 2));
            EXPECT_EQ(marks[0].colour, theme().accent);
            EXPECT_EQ(marks[1].bounds, R(57, 192, 5, 2));
            EXPECT_NE(r.findText("Tune"), nullptr);
        } else {
            EXPECT_EQ(marks[0].bounds, R(43, 192, 5, 2));
            EXPECT_EQ(marks[1].bounds, R(51, 192, 11, 2));
            EXPECT_EQ(marks[1].colour, theme().accent);
            EXPECT_NE(r.findText("Fine"), nullptr);
            ASSERT_NE(r.findText(juce::CharPointer_UTF8("\xe2\x89\xa0 12").getAddress()), nullptr);
        }
        EXPECT_NE(r.findText("Decay"), nullptr) << shift;  // no SHIFT layer: the normal one stays
    }
}

TEST_F(BandsTest, SliderBar) {
    struct Case {
        double position;
        float height;
    } const cases[] = {{-0.5, 0}, {0.0, 0}, {0.5, 42}, {1.0, 84}, {2.0, 84}, {std::nan(""), 0}};
    // Positions outside 0 to 1 are held at the ends, and a NaN counts as 0. The bar stands on y
    // 126 and is 84 high when full, so 0.5 gives a height of 42 with its top at 84.
    for (auto const& c : cases) {
        test::RecordingContext r;
        {
            juce::Graphics gg(r);
            drawSliderBand(gg, 240, "LEVEL", "64", c.position, true);
        }
        std::vector<R> bars;
        for (auto const& o : r.ofKind(DrawOp::Kind::rect))
            if (o.colour == theme().accent && o.bounds.getX() == 34) bars.push_back(o.bounds);
        // An empty bar means no rectangle at all, not one of zero height.
        if (c.height == 0) {
            EXPECT_TRUE(bars.empty()) << c.position;
        } else {
            ASSERT_EQ(bars.size(), 1u) << c.position;
            EXPECT_EQ(bars[0], R(34, 126 - c.height, 10, c.height)) << c.position;
        }
        EXPECT_NE(r.findText("Level"), nullptr);
        // The literal is in two pieces because a hex escape takes in all the hex digits after it,
        // and would swallow the 64. Unlike the knob cells, the slider puts no space after the
        // mark.
        DrawOp const* v = r.findText(juce::CharPointer_UTF8("\xe2\x89\xa0" "64").getAddress());
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->colour, theme().multi);
    }
}

TEST_F(BandsTest, FieldFocusAndColours) {
    drawFieldFocus(g, FieldState::normal, 10, 54, 300, 25);
    drawFieldFocus(g, FieldState::focused, 10, 79, 300, 25);
    drawFieldFocus(g, FieldState::editing, 10, 104, 300, 25);
    auto const& regions = touch::drawn().regions;
    // A normal field paints nothing but still registers its region, and an editing field counts as
    // focused too.
    ASSERT_EQ(regions.size(), 3u);
    EXPECT_FALSE(regions[0].focused);
    EXPECT_TRUE(regions[1].focused);
    EXPECT_TRUE(regions[2].focused);
    EXPECT_EQ(regions[2].y, 104);
    auto const rects = rc.ofKind(DrawOp::Kind::rect);
    ASSERT_EQ(rects.size(), 2u);  // normal draws nothing
    // Both marks are inset by 2 at the top and bottom, so 25 high becomes 21. Focus is a strip 4
    // wide at the left edge; editing fills the full width, which is why its text takes colours
    // that contrast with the accent.
    EXPECT_EQ(rects[0].bounds, R(10, 81, 4, 21));
    EXPECT_EQ(rects[1].bounds, R(10, 106, 300, 21));

    Theme const& t = theme();
    EXPECT_EQ(fieldValueColour(FieldState::normal), t.text);
    EXPECT_EQ(fieldValueColour(FieldState::focused), t.accent);
    EXPECT_EQ(fieldValueColour(FieldState::editing), t.accent.contrasting(1.0f));
    EXPECT_EQ(fieldLabelColour(FieldState::normal), t.textDim);
    EXPECT_EQ(fieldLabelColour(FieldState::focused), t.textDim);
    EXPECT_EQ(fieldLabelColour(FieldState::editing), t.accent.contrasting(1.0f).withAlpha(0.7f));
}

TEST(PanelMeter, Scale) {
    struct Case {
        float level, pos;
    } const cases[] = {{1.0f, 1.0f},    {0.5f, 0.7993f}, {0.1f, 0.4667f}, {0.01f, 0.2f},  {0.001f, 0.0f},
                       {2.0f, 1.0f},    {0.0000001f, 0}, {0.0f, 0.0f},    {-1.0f, 0.0f},  {0.25118864f, 0.6f},
                       {0.063095734f, 0.4f}};
    for (auto const& c : cases) EXPECT_NEAR(panelMeterPos(c.level), c.pos, 1e-4f) << c.level;
    EXPECT_EQ(panelMeterPos(std::nanf("")), 0.0f);
}

}  // namespace
}  // namespace orvl
