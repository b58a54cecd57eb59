// Dialog pieces, name rows, name cells and the character row.

#include <gtest/gtest.h>

#include "RecordingContext.h"
#include "ui/Dialog.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"
#include "ui/Touch.h"

namespace orvl {
namespace {

using test::DrawOp;
using R = juce::Rectangle<float>;

// Drawing goes through g into rc, which records each operation, and the tests then search that
// record instead of comparing pixels. rc is declared before g because g is built on it.
// touch::drawn(), charRowRequest() and nameCaps() are shared beyond the fixture and the drawing
// code reads or fills them, so SetUp puts them back to a known state before each test.
struct DialogTest : ::testing::Test {
    test::RecordingContext rc;
    juce::Graphics g{rc};
    void SetUp() override {
        touch::drawn() = {};
        charRowRequest() = {};
        nameCaps() = true;
    }
    // Bounds are compared exactly, which works because the expected boxes have whole-number
    // coordinates. The first match wins, and the pointer leads into rc.ops, so it should be read
    // before anything more is drawn.
    DrawOp const* rect(R r) const {
        for (auto const& op : rc.ops)
            if (op.kind == DrawOp::Kind::rect && op.bounds == r) return &op;
        return nullptr;
    }
};

TEST_F(DialogTest, FrameReturnsTheBodyTop) {
    EXPECT_EQ(dlg::frame(g, "", 320, 240), 63);
    // This has to be checked before the titled frame is drawn, since both calls record into the
    // same rc. Without a title there is no rule at y 92 and the body starts at 63 instead of 101.
    EXPECT_EQ(rect(R(30, 92, 260, 1)), nullptr);
    EXPECT_EQ(rect(R(0, 28, 320, 212))->colour, theme().base);
    EXPECT_EQ(dlg::frame(g, "SAVE THEME", 320, 240), 101);
    ASSERT_NE(rect(R(30, 92, 260, 1)), nullptr);
    // The title is given in capitals and drawn as "Save Theme", so the search uses the recased
    // text.
    DrawOp const* title = rc.findText("Save Theme");
    ASSERT_NE(title, nullptr);
    EXPECT_NEAR(title->bounds.getX(), 30.0f, 1.5f);
    EXPECT_GE(title->bounds.getY(), 63.0f);
}

TEST_F(DialogTest, TextBoxInWholeLines) {
    std::string const s = "The project has changes that are not saved yet. Save them before loading another one?";
    float const laid = dlg::textLayout(s).getHeight();
    ASSERT_GT(laid, 23.0f);  // wraps
    // The height returned for a text that fits is its laid-out height rounded up, plus 2, and not
    // a multiple of the line height.
    int const needed = static_cast<int>(std::ceil(laid)) + 2;
    EXPECT_EQ(dlg::text(g, s, 101, 1000), needed);  // the box, 43 lines of 23 = 989, is larger
    EXPECT_EQ(dlg::text(g, s, 101, 10), 23);        // at least one line
    // 50 holds two whole lines of 23, so the text is cut to 46; the remaining 4 pixels are not
    // used.
    EXPECT_EQ(dlg::text(g, s, 101, 50), 46);
    for (auto const& t : rc.texts()) EXPECT_GE(t.bounds.getX(), 29.0f);

    fonts::applyPixelMode(true);
    EXPECT_EQ(dlg::text(g, s, 101, 10), 19);
}

// What a long text draws ends inside the height it returns, so a line set
// below it never overlaps it; and it is drawn, line by line, down to there.
TEST_F(DialogTest, ALongTextDrawsWithinTheHeightItReturns) {
    std::string const help =
        "Hold SHIFT and turn the encoder to move the cursor between the fields of this page; push the encoder "
        "to edit the focused field, turn it to change the value and push again to keep it. ERASE clears the "
        "field and the soft keys below do what their labels say.";
    // 1000 leaves room for the whole text, while 70 cuts it to three lines of 23, or 69. In that
    // case the lowest drawn row has to lie between 67 and 88, inside the last of the three lines.
    for (int maxHeight : {1000, 70}) {
        // The image starts out black, so a pixel of another colour was drawn by the text.
        juce::Image image(juce::Image::RGB, 320, 400, true);
        int used = 0;
        {
            juce::Graphics ig(image);
            used = dlg::text(ig, help, 20, maxHeight);
        }
        int lowest = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < 320; ++x)
                if (image.getPixelAt(x, y) != juce::Colours::black)
                    lowest = y;
        // lowest stays -1 when nothing was drawn, and this stops the test before the two range
        // checks below.
        ASSERT_GE(lowest, 20) << maxHeight;
        EXPECT_LT(lowest, 20 + used) << maxHeight << ": drawn past the height it gave";
        EXPECT_GT(lowest, 20 + used - 23) << maxHeight << ": the last line is missing";
    }
}

TEST_F(DialogTest, Progress) {
    // bar is the filled width in pixels out of 260, so 0.25 gives 65. Fractions outside 0 to 1 are
    // clamped, and a NaN counts as 0.
    struct Case {
        float fraction;
        float bar;
        char const* percent;
    } const cases[] = {{-0.2f, 0, "0%"}, {0.25f, 65, "25%"}, {1.5f, 260, "100%"}, {std::nanf(""), 0, "0%"}};
    for (auto const& c : cases) {
        // A recorder for each case keeps the bars and texts of earlier cases out of the counts
        // below.
        test::RecordingContext r;
        {
            juce::Graphics gg(r);
            dlg::progress(gg, 120, c.fraction);
        }
        std::vector<R> bars;
        // The accent colour tells the filled part from the other rectangles. At 0 no accent
        // rectangle may be drawn, not even an empty one.
        for (auto const& op : r.ofKind(DrawOp::Kind::rect))
            if (op.colour == theme().accent) bars.push_back(op.bounds);
        if (c.bar == 0) EXPECT_TRUE(bars.empty()) << c.fraction;
        else {
            ASSERT_EQ(bars.size(), 1u);
            EXPECT_EQ(bars[0], R(30, 126, c.bar, 12));
        }
        ASSERT_EQ(r.texts().size(), 1u);
        EXPECT_EQ(r.texts()[0].text, c.percent);
    }
}

TEST_F(DialogTest, NoteBoxIsCappedAtTheScreen) {
    // The box is centred on the given y: with a height of 24 around 120 it starts at 108.
    dlg::note(g, "Short", 320, 120, 24);
    dlg::note(g, "A note that is far too long to fit across the whole of the little screen", 320, 160, 24);
    auto const rects = rc.ofKind(DrawOp::Kind::rect);
    ASSERT_FALSE(rects.empty());
    EXPECT_LT(rects[0].bounds.getWidth(), 100.0f);
    EXPECT_NEAR(rects[0].bounds.getCentreX(), 160.0f, 1.0f);
    EXPECT_EQ(rects[0].bounds.getY(), 108.0f);
    bool wide = false;
    // The long note is cut to 318 wide, one pixel short of the screen on both sides, and starts at
    // 160 - 12 = 148. All rectangles are searched, so the test does not depend on how many a note
    // draws.
    for (auto const& op : rects) wide = wide || (op.bounds == R(1, 148, 318, 24) && op.colour == theme().base);
    EXPECT_TRUE(wide);
}

TEST_F(DialogTest, RowStates) {
    dlg::row(g, 101, "LEVEL", "64", false, false, false);
    dlg::row(g, 127, "PAN", "C", true, false, true);
    dlg::row(g, 153, "TUNE", "0", true, true, false);
    // Drawing a row also registers its touch region, in drawing order. The region runs from 24 to
    // 296, six pixels wider on both sides than the 260 wide dialog body.
    auto const& regions = touch::drawn().regions;
    ASSERT_EQ(regions.size(), 3u);
    EXPECT_EQ(regions[0].x, 24);
    EXPECT_EQ(regions[0].w, 272);
    EXPECT_FALSE(regions[0].focused);
    EXPECT_TRUE(regions[1].focused);
    EXPECT_EQ(rc.findText("Level")->colour, theme().textDim);
    // The value's colour carries the state: accent on the focused row, and a colour contrasting
    // with the accent once the second flag is set too.
    EXPECT_EQ(rc.findText("C")->colour, theme().accent);
    EXPECT_EQ(rc.findText("0")->colour, theme().accent.contrasting(1.0f));
    EXPECT_NE(rc.findText(juce::CharPointer_UTF8("\xe2\x9f\xa9").getAddress()), nullptr);
}

TEST_F(DialogTest, NameRowShowsTheNameWithoutTrailingSpaces) {
    page::drawNameRow(g, "NAME", "Kick 1    ", 0, 16, 0, "abc", FieldState::focused, 54, 25, 320);
    // A name of spaces trims to nothing and draws no text, which is why three texts are expected
    // below and not four.
    page::drawNameRow(g, "NAME", "      ", 0, 16, 0, "abc", FieldState::normal, 79, 25, 320);
    auto const texts = rc.texts();
    ASSERT_EQ(texts.size(), 3u);  // two labels and one name
    EXPECT_EQ(rc.findText("Kick 1")->text, "Kick 1");
    // The name is right-aligned to 310, ten pixels from the edge. Trailing spaces left in would
    // push its last letter to the left.
    EXPECT_NEAR(rc.findText("Kick 1")->bounds.getRight(), 310.0f, 1.5f);
    EXPECT_FALSE(charRowRequest().active);
}

TEST_F(DialogTest, NameCellsScrollToTheCursor) {
    std::string const name = "ABCDEFGHIJKLMNOPQRST";  // 20 characters
    juce::Colour const ink = juce::Colours::white;
    // Cells are 13 wide, so 200 pixels hold 15 of them, 195 in all. With the cursor on character
    // 18 the view starts at 6, which puts the cursor in cell 12, at x 110 + 156 = 266.
    drawNameCells(g, name, 18, 20, 110, 57, 200, 19, 22.0f, ink, "abc", 0);
    std::string shown;
    for (auto const& t : rc.texts()) shown += t.text;
    EXPECT_EQ(shown, "GHIJKLMNOPQRST");  // 15 cells from character 6, to the name's end
    ASSERT_NE(rect(R(110 + 13 * 12, 58, 13, 17)), nullptr);  // the cursor cell
    DrawOp const* s = rc.findText("S");
    EXPECT_EQ(s->colour, ink.contrasting(1.0f));
    EXPECT_EQ(s->font.getTypefaceName(), "Chivo Mono");
    EXPECT_TRUE(charRowRequest().active);
    // Drawing the cells does not draw the character row; it leaves a request with the row's top,
    // three pixels below the cells, and the character under the cursor.
    EXPECT_EQ(charRowRequest().top, 57 + 19 + 3);
    EXPECT_EQ(charRowRequest().current, 'S');
    EXPECT_NE(rect(R(107, 57 + 9 - 2, 2, 4)), nullptr);  // scrolled: a mark on the left
    // The name's end is in view, so there is no mark on the right.
    EXPECT_EQ(rect(R(110 + 15 * 13 + 1, 64, 2, 4)), nullptr);

    // The call above left the request active, so it is cleared to show what the next call does by
    // itself.
    charRowRequest() = {};
    test::RecordingContext r;
    {
        juce::Graphics gg(r);
        drawNameCells(gg, "AB", 2, 16, 110, 57, 200, 19, 22.0f, ink, "abc", 'x');
    }
    EXPECT_FALSE(charRowRequest().active);  // the cursor past the last character
}

TEST_F(DialogTest, CharRow) {
    std::string charset;
    for (char c = 'a'; c <= 'z'; ++c) charset += c;
    charset += " 0123456789";
    // The charset holds 37 characters in lower case and the current one is a capital, so the match
    // has to ignore case.
    charRowRequest() = {true, false, 80, charset, 'Q'};
    drawCharRow(g, 320, 240);
    // 24 cells of 37: scrolled so q (16) sits 12 cells in; capitals while nameCaps().
    std::string shown;
    for (auto const& t : rc.texts()) shown += t.text;
    EXPECT_EQ(shown.substr(0, 3), "EFG");
    DrawOp const* q = rc.findText("Q");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->colour, theme().accent.contrasting(1.0f));
    // 24 cells of 13 take 312 of the 320 pixels, leaving 4 on the left, and one more to a cell's
    // inner edge: 5.
    int const left = (320 - 24 * 13) / 2 + 1;
    ASSERT_NE(rect(R(left + 12 * 13 - 1, 82, 13, 20)), nullptr);
    // The space is character 26 and the view starts at 4, so it falls in cell 22.
    EXPECT_NE(rect(R(left + 22 * 13, 98, 11, 1)), nullptr);  // the space as an open box

    test::RecordingContext r;
    nameCaps() = false;
    // '#' is not in the charset, so no cell is current. A top of 230 would put the 24 high row
    // past the bottom of the screen.
    charRowRequest() = {true, false, 230, "abc", '#'};
    {
        juce::Graphics gg(r);
        drawCharRow(gg, 320, 240);
    }
    std::string plain;
    for (auto const& t : r.texts()) {
        plain += t.text;
        EXPECT_EQ(t.colour, theme().text);  // nothing highlighted
    }
    EXPECT_EQ(plain, "abc");
    EXPECT_NE([&] {
        for (auto const& op : r.ops)
            if (op.kind == DrawOp::Kind::rect && op.bounds.getY() == 216) return &op;
        return static_cast<DrawOp const*>(nullptr);
    }(), nullptr);  // kept on the screen: top 240 - 24

    test::RecordingContext none;
    // An inactive request draws nothing, even with a charset and a current character filled in.
    charRowRequest() = {false, false, 80, charset, 'a'};
    {
        juce::Graphics gg(none);
        drawCharRow(gg, 320, 240);
    }
    EXPECT_TRUE(none.ops.empty());
}

}  // namespace
}  // namespace orvl
