// The title line, setting lists and rows, list rows, the pad grid and the
// wizard page, read back through a recording context.

#include <gtest/gtest.h>

#include "RecordingContext.h"
#include "ui/Fonts.h"
#include "ui/Page.h"
#include "ui/Theme.h"
#include "ui/Touch.h"

namespace orvl {
namespace {

using test::DrawOp;
using R = juce::Rectangle<float>;

// The touch record is global, so SetUp empties it; otherwise regions from an earlier test would be
// counted here. Like the canvas fixture, g needs rc to be declared before it.
struct PageTest : ::testing::Test {
    test::RecordingContext rc;
    juce::Graphics g{rc};
    void SetUp() override {
        touch::drawn() = {};
    }
    // Finds the first filled rectangle with exactly these bounds, or null. The pointer leads into
    // rc.ops, so use it before anything more is drawn.
    DrawOp const* rect(R r) const {
        for (auto const& op : rc.ops)
            if (op.kind == DrawOp::Kind::rect && op.bounds == r) return &op;
        return nullptr;
    }
    // Row i has the label "ROW i" and the value i * 10, so row 1 shows "10". The labels come back
    // as "Row i" because drawing changes their case.
    static std::vector<SettingRow> rows(int n) {
        std::vector<SettingRow> out;
        for (int i = 0; i < n; ++i) out.push_back({"ROW " + std::to_string(i), std::to_string(i * 10)});
        return out;
    }
};

// A title wholly in capitals is turned into title case unless the last argument asks to keep it. A
// title that already has small letters stays as it is.
TEST_F(PageTest, TitleCaseAndRightText) {
    page::drawTitle(g, 320, "PROGRAM EDIT", "", false);
    page::drawTitle(g, 320, "PROGRAM EDIT", "", true);
    page::drawTitle(g, 320, "Mixed case", "", false);
    EXPECT_NE(rc.findText("Program Edit"), nullptr);
    EXPECT_NE(rc.findText("PROGRAM EDIT"), nullptr);
    EXPECT_NE(rc.findText("Mixed case"), nullptr);
    for (auto const& t : rc.texts()) {
        EXPECT_NEAR(t.bounds.getX(), 8.0f, 1.5f);
        EXPECT_EQ(t.colour, theme().text);
        EXPECT_EQ(t.font.getHeight(), kFontValue);
    }

    test::RecordingContext r;
    {
        juce::Graphics gg(r);
        page::drawTitle(gg, 320, "SEQ", "a right-hand text far wider than half of the screen", false);
    }
    DrawOp const* right = r.findText("a right");
    ASSERT_NE(right, nullptr);
    EXPECT_LE(right->bounds.getRight(), 312.5f);  // right-justified in (w - d - 8, d)
    EXPECT_GE(right->bounds.getX(), 320 - 160 - 8 - 0.5f);  // d is exactly w / 2
}

// Rows are 25 high from y 54, so a bottom of 188 has room for (188 - 54) / 25 = 5 rows, and the
// result is 54 + 5 * 25 = 179. A first row of -1 lets the function choose: cursor 8 becomes the
// last row shown, 8 - 5 + 1 = 4. A first row of 20 is cut to 12 - 5 = 7. Without rows the result
// is the top, 54.
TEST_F(PageTest, RowsScrollAndReturnTheirBottom) {
    struct Case {
        int n, cursor, first, bottom;
        int shownFirst, shownCount, result;
        bool bar;
    } const cases[] = {
        {5, 0, 0, 188, 0, 5, 179, false},
        {6, 0, 0, 188, 0, 5, 179, true},
        {12, 8, -1, 188, 4, 5, 179, true},
        {12, 11, 20, 188, 7, 5, 179, true},  // first limited to n - visible
        {3, 0, 0, 100, 0, 1, 79, true},      // a short list area still shows one row
        {0, 0, 0, 188, 0, 0, 54, false},
    };
    for (auto const& c : cases) {
        test::RecordingContext r;
        // Regions add up from call to call, so the record is emptied before each case.
        touch::drawn() = {};
        int result;
        {
            juce::Graphics gg(r);
            result = page::drawRows(gg, 320, c.bottom, rows(c.n), c.cursor, false, nullptr, c.first);
        }
        EXPECT_EQ(result, c.result) << c.n << "/" << c.cursor;
        auto const& regions = touch::drawn().regions;
        // Stops here on a wrong count, since the loop below indexes the regions.
        ASSERT_EQ(static_cast<int>(regions.size()), c.shownCount) << c.n;
        for (int k = 0; k < c.shownCount; ++k) {
            EXPECT_EQ(regions[k].y, 54 + 25 * k);
            // A scroll bar takes 5 pixels from the touch width. It appears when there are more
            // rows than fit: 6 rows have it, 5 do not.
            EXPECT_EQ(regions[k].w, c.bar ? 315 : 320);
            EXPECT_EQ(regions[k].focused, c.shownFirst + k == c.cursor);
            EXPECT_NE(r.findText("Row " + std::to_string(c.shownFirst + k)), nullptr) << c.n << " row " << k;
        }
        bool track = false;
        // The track is as high as the rows shown, not as the area: 125 pixels for five rows,
        // although 134 are free.
        for (auto const& op : r.ofKind(DrawOp::Kind::rect))
            track = track || (op.bounds.getX() == 317 && op.bounds.getY() == 54 &&
                              op.bounds.getHeight() == 25 * std::max(1, c.shownCount));
        EXPECT_EQ(track, c.bar) << c.n;
    }
}

TEST_F(PageTest, InfoRowsNeverTakeTheCursorAndCustomRowsUseTheCell) {
    std::vector<SettingRow> list = rows(3);
    list[1].info = true;
    list[2].custom = true;
    std::vector<std::pair<int, FieldState>> cells;
    // Only row 2 is custom, so the cell is expected at y 54 + 2 * 25 = 104 in both calls below.
    RowCell cell = [&](int i, int y, int h, int w, FieldState s) {
        EXPECT_EQ(y, 104);
        EXPECT_EQ(h, 25);
        EXPECT_EQ(w, 320);
        cells.emplace_back(i, s);
    };
    // The cursor stands on the info row with editing on, yet no row takes the focus and the custom
    // row gets the normal state. In the second call the cursor is on the custom row, and the cell
    // is told that it is being edited.
    page::drawRows(g, 320, 188, list, 1, true, cell, 0);
    page::drawRows(g, 320, 188, list, 2, true, cell, 0);
    auto const& regions = touch::drawn().regions;
    // Two calls with two ordinary rows each. The info row is recorded as well, but without focus.
    ASSERT_EQ(regions.size(), 4u);  // the custom row records nothing of its own
    EXPECT_FALSE(regions[0].focused || regions[1].focused || regions[2].focused || regions[3].focused);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].second, FieldState::normal);
    EXPECT_EQ(cells[1].second, FieldState::editing);
    // The info row's value is in text; a custom row without a function is drawn as any row.
    EXPECT_EQ(rc.findText("10")->colour, theme().text);
    test::RecordingContext r;
    {
        juce::Graphics gg(r);
        page::drawRows(gg, 320, 188, list, 0, false, nullptr, 0);
    }
    EXPECT_NE(r.findText("Row 2"), nullptr);
}

TEST_F(PageTest, RowLabelRoomAndMoreMark) {
    SettingRow more{"A VERY LONG SETTING LABEL INDEED", "A long value text here", false, false, false, true};
    page::drawRow(g, more, FieldState::focused, 54, 25, 320);
    juce::Font const lf = kitFont(kFontLabel), vf = kitFont(kFontValue);
    // Repeats the layout sum: the value takes its text width plus 2 and the label gets the rest of
    // the 282 pixels, but never less than half. A value of 200 would leave 82, so the label would
    // get 141. The fonts are measured here because their widths cannot be written down as fixed
    // numbers.
    int const t = vf.getStringWidth("A long value text here") + 2;
    int const a = 320 - 22 - 16;
    int const box = std::max(a - t, a / 2);
    std::string const markText = juce::CharPointer_UTF8("\xe2\x9f\xa9").getAddress();
    DrawOp const* label = rc.findText(markText);  // the mark follows the cut label in the same font
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text.substr(0, 14), "A Very Long Se");
    // Sizes are in bytes and the mark is several bytes long, so its own size is used to take it
    // off the end.
    EXPECT_EQ(label->text.substr(label->text.size() - markText.size()), markText);
    EXPECT_NEAR(label->bounds.getRight(), box + 14 + lf.getStringWidthFloat(utf8(markText)), 1.0f);
    DrawOp const* value = rc.findText("A long value");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->colour, theme().accent);
    EXPECT_NEAR(value->bounds.getRight(), 310.0f, 1.0f);
    // The bar is set in by 2 pixels at the top and bottom of the 25-pixel row, unlike the
    // full-height bar of a list row.
    ASSERT_NE(rect(R(0, 56, 4, 21)), nullptr);  // the focus bar from x 0

    // A short label keeps its own width; the value follows 20 pixels after it.
    test::RecordingContext r;
    {
        juce::Graphics gg(r);
        page::drawRow(gg, SettingRow{"BPM", "120.0"}, FieldState::normal, 54, 25, 320);
    }
    EXPECT_EQ(r.findText("BPM")->colour, theme().textDim);
    EXPECT_EQ(r.findText("120.0")->colour, theme().text);
    EXPECT_LT(lf.getStringWidth("BPM") + 2 + 20, r.findText("120.0")->bounds.getX());
}

TEST_F(PageTest, WideRows) {
    SettingRow wide{"Quantize to the grid", "1/16", false, false, true};
    page::drawRow(g, wide, FieldState::editing, 54, 25, 320);
    // While a wide row is edited, label and value share the colour that contrasts with the accent,
    // and the label uses the value's font size.
    auto const on = theme().accent.contrasting(1.0f);
    EXPECT_EQ(rc.findText("Quantize")->colour, on);
    EXPECT_EQ(rc.findText("Quantize")->font.getHeight(), kFontValue);
    EXPECT_EQ(rc.findText("1/16")->colour, on);
    EXPECT_NEAR(rc.findText("1/16")->bounds.getRight(), 310.0f, 1.0f);
}

TEST_F(PageTest, ListRows) {
    // The focus colours the name but not the text on the right, which keeps the colour passed in.
    drawListRow(g, true, 0, 54, 320, 25, "Kick 01", "12.5 s", juce::Colours::orange);
    drawListRow(g, false, 0, 79, 320, 25, "Snare", "", juce::Colours::orange);
    auto const& regions = touch::drawn().regions;
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_TRUE(regions[0].focused);
    EXPECT_FALSE(regions[1].focused);
    ASSERT_NE(rect(R(0, 54, 320, 25)), nullptr);
    // The wash is mostly transparent so that the row stays readable, and the accent bar lies over
    // its left edge.
    EXPECT_EQ(rect(R(0, 54, 320, 25))->colour, theme().shade.withAlpha(0.22f));
    EXPECT_EQ(rect(R(0, 54, 4, 25))->colour, theme().accent);
    EXPECT_EQ(rc.findText("Kick 01")->colour, theme().accent);
    EXPECT_EQ(rc.findText("12.5 s")->colour, juce::Colours::orange);
    EXPECT_EQ(rc.findText("12.5 s")->font.getHeight(), kFontSmall);
    EXPECT_EQ(rc.findText("Snare")->colour, theme().text);
}

// Columns are 75 + 3 = 78 apart from x 4, so cell 3 is at 4 + 3 * 78 = 238. Rows are 34 apart and
// count upwards: cells 0 to 3 are at y 156 and cell 12 starts the top row at 156 - 3 * 34 = 54.
TEST_F(PageTest, CellGridGeometry) {
    std::array<GridCell, 16> cells;
    cells[0] = {"A01", "Kick", true, false, juce::Colours::red};
    cells[3] = {"", "", false, true, {}};
    cells[12] = {"A13", "", true, false, juce::Colours::green};
    drawCellGrid(g, 320, 54, 188, cells);
    // 75 x 31 cells 3 apart, cells 0..3 at the bottom.
    ASSERT_NE(rect(R(4, 156, 75, 31)), nullptr);
    EXPECT_EQ(rect(R(4, 156, 75, 31))->colour, juce::Colours::red);
    ASSERT_NE(rect(R(238, 156, 75, 31)), nullptr);
    EXPECT_EQ(rect(R(238, 156, 75, 31))->colour, theme().inset);
    DrawOp const* kick = rc.findText("Kick");
    ASSERT_NE(kick, nullptr);
    EXPECT_EQ(kick->colour, juce::Colours::red.contrasting(1.0f));
    EXPECT_GE(kick->bounds.getY(), 156 + 13 - 1.0f);  // under its label
    // The label uses the same contrast colour as the name, at three quarters of its strength.
    EXPECT_EQ(rc.findText("A01")->colour, juce::Colours::red.contrasting(1.0f).withAlpha(0.75f));
    // An empty lit cell: a 2-pixel outline in its colour at (4, 54), the label in that colour.
    EXPECT_EQ(rc.findText("A13")->colour, juce::Colours::green);
    EXPECT_NEAR(rc.findText("A13")->bounds.getY(), 55.0f, 2.0f);
    bool outline = false;
    // It is enough to find the upper edge, 75 by 2, as a rectangle of its own.
    for (auto const& op : rc.ofKind(DrawOp::Kind::rect))
        outline = outline || (op.bounds == R(4, 54, 75, 2) && op.colour == juce::Colours::green);
    EXPECT_TRUE(outline);
}

TEST_F(PageTest, TouchRecordOfAFrame) {
    // Draws one whole frame. A cursor of -1 leaves out the focus and the knob row, so the second
    // frame shows that nothing is carried over from the first.
    auto frame = [](int cursor) {
        touch::drawn() = {};  // as the painter does before each frame
        test::RecordingContext r;
        juce::Graphics gg(r);
        page::drawListPage(gg, 320, 240, {SoftKey{"BACK"}, SoftKey{}, SoftKey{}}, "SETUP", rows(3), cursor, false,
                           nullptr, 188, 0);
        if (cursor >= 0) drawKnobRow(gg, KnobRow{{"A", "B", "C"}, {"1", "2", "3"}}, 320, 240);
    };
    frame(1);
    EXPECT_TRUE(touch::drawn().knobBand);
    ASSERT_EQ(touch::drawn().regions.size(), 3u);
    EXPECT_FALSE(touch::drawn().regions[0].focused);
    EXPECT_TRUE(touch::drawn().regions[1].focused);
    EXPECT_FALSE(touch::drawn().regions[2].focused);
    frame(-1);
    EXPECT_FALSE(touch::drawn().knobBand);
    EXPECT_EQ(touch::drawn().regions.size(), 3u);
    for (auto const& region : touch::drawn().regions) EXPECT_FALSE(region.focused);
}

TEST_F(PageTest, WizardPageRows) {
    std::vector<PickRow> list;
    // The marked row is 6 while the cursor is on 5, so the accent on "set" below comes from the
    // mark and not from the cursor.
    for (int i = 0; i < 8; ++i) list.push_back({"Choice " + std::to_string(i), i == 6 ? "set" : "", i == 6});
    drawWizardPage(g, 320, 240, {SoftKey{"CANCEL"}, SoftKey{}, SoftKey{"NEXT"}}, "Pick one of these", list, 5, true);
    // 240 - 88 - 52 = 100: three rows from y 88, the cursor row in the middle.
    for (int i : {4, 5, 6}) EXPECT_NE(rc.findText("Choice " + std::to_string(i)), nullptr) << i;
    EXPECT_EQ(rc.findText("Choice 3"), nullptr);
    EXPECT_EQ(rc.findText("Choice 7"), nullptr);
    // Rows are 30 high and the cursor row is the second one shown: 88 + 30 = 118. The three rows
    // take 90 of the 100 pixels, and the track has that height too.
    ASSERT_NE(rect(R(0, 118, 320, 30)), nullptr);
    EXPECT_EQ(rect(R(0, 118, 320, 30))->colour, theme().shade.withAlpha(0.4f));
    EXPECT_EQ(rc.findText("Choice 5")->colour, theme().accent);
    EXPECT_EQ(rc.findText("set")->colour, theme().accent);  // marked
    ASSERT_NE(rect(R(317, 88, 3, 90)), nullptr);           // the scroll bar's track
}

}  // namespace
}  // namespace orvl
