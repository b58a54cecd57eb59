/*
 * Checks an overlay in two halves: how its model reacts to encoder steps and focus moves, and what
 * drawing that model records on a 320 by 240 screen. Small builder functions make single rows,
 * which the tests put into a model's field list. The focus is an index into that list, hidden and
 * text rows included, or -1 when no row can be selected. A test sets it directly or through
 * setFocusFirst() before it edits, because a step goes to the focused row.
 */
#include "ui/Overlay.h"

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include "support/RecordingContext.h"

namespace orvl {
namespace {

using Kind = OverlayField::Kind;

OverlayField row(Kind kind, std::string key = {}) {
    OverlayField f;
    f.kind = kind;
    f.key = std::move(key);
    return f;
}

OverlayField info(std::string text) {
    OverlayField f = row(Kind::info);
    f.text = std::move(text);
    return f;
}

struct EditCase {
    char const* name;
    OverlayField field;
    int steps;
    std::string shows;
    int value;  // value, index or on, by kind
};

// The range stays at the field's own defaults, which the cases below show to be 0 to 100. The
// value is stored as given, so 500 or -7 can stand in the row until a step is made.
OverlayField numberRow(int value) {
    OverlayField f = row(Kind::number);
    f.value = value;
    f.suffix = "%";
    return f;
}

OverlayField padRow(int value, bool allowNone) {
    OverlayField f = row(Kind::pad);
    f.value = value;
    f.allowNone = allowNone;
    return f;
}

// The index may lie past the two options on purpose: 5 shows an empty text until a step brings it
// back in.
OverlayField listRow(int index) {
    OverlayField f = row(Kind::list);
    f.options = {"One", "Two"};
    f.index = index;
    return f;
}

OverlayField padSetRow() {
    OverlayField f = row(Kind::padSet);
    f.pads[3] = f.pads[40] = true;
    return f;
}

// Gives one comparable number for any kind. A pad set has none of its own, so its case compares
// the plain value field, which stays 0; there the shown text is the real check.
int observed(OverlayField const& f) {
    switch (f.kind) {
        case Kind::list: return f.index;
        case Kind::toggle: return f.on ? 1 : 0;
        default: return f.value;
    }
}

// A step is added first and the sum is then limited: 500 - 1 = 499 becomes 100, and list index 5 +
// 1 becomes 1, the last option. Pads go down to -1 when None is allowed, otherwise to 0. A toggle
// looks at the direction and not at its old state, so zero steps switch it off.
TEST(OverlayModel, OneEncoderStepPerKind) {
    EditCase const cases[] = {
        {"number clamps high", numberRow(99), 5, "100%", 100},
        {"number clamps low", numberRow(99), -300, "0%", 0},
        {"number outside its range jumps in", numberRow(500), -1, "100%", 100},
        {"pad reaches None", padRow(0, true), -4, "None", -1},
        {"pad without None floors at 0", padRow(0, false), -4, "A01", 0},
        {"pad tops at 127", padRow(126, true), 5, "H16", 127},
        {"toggle on", row(Kind::toggle), 3, "On", 1},
        {"toggle zero step is off", [] { auto f = row(Kind::toggle); f.on = true; return f; }(), 0, "Off", 0},
        {"list outside its options", listRow(5), 1, "Two", 1},
        {"list clamps low", listRow(1), -9, "One", 0},
        {"list without options", row(Kind::list), 1, "", 0},
        {"padSet left clears", padSetRow(), -1, "All Pads", 0},
    };
    for (auto const& c : cases) {
        OverlayModel m;
        m.fields.push_back(c.field);
        m.focus = 0;
        m.edit(c.steps);
        EXPECT_EQ(m.fields[0].displayValue(), c.shows) << c.name;
        EXPECT_EQ(observed(m.fields[0]), c.value) << c.name;
        EXPECT_EQ(m.focus, 0) << c.name;
    }
}

TEST(OverlayModel, DisplayBeforeAnyStep) {
    EXPECT_EQ(listRow(5).displayValue(), "");
    EXPECT_EQ(padSetRow().displayValue(), "Selected Pads");
    OverlayField right = padSetRow();
    OverlayModel m;
    m.fields = {right};
    // A step to the right leaves the chosen pads alone; the table above has the step to the left
    // that clears them.
    m.edit(1);
    EXPECT_EQ(m.fields[0].displayValue(), "Selected Pads");
    EXPECT_EQ(numberRow(-7).displayValue(), "-7%");
    EXPECT_EQ(padRow(16, true).displayValue(), "B01");
}

TEST(OverlayModel, FocusSkipsTextsAndNeverWraps) {
    OverlayModel m;
    m.fields = {listRow(0), info("note"), numberRow(1)};
    m.setFocusFirst();
    ASSERT_EQ(m.focus, 0);
    m.moveFocus(-1);
    EXPECT_EQ(m.focus, 0);
    // Three steps with one selectable row ahead: the text at 1 is passed over and the focus stops
    // at the last row, 2.
    m.moveFocus(3);
    EXPECT_EQ(m.focus, 2);
    m.moveFocus(-1);
    EXPECT_EQ(m.focus, 0);
    m.focus = 1;  // off the selectable rows: the walk starts at the first shown one
    m.moveFocus(1);
    EXPECT_EQ(m.focus, 2);
}

TEST(OverlayModel, AllTextsHaveNoFocus) {
    OverlayModel m;
    m.fields = {info("a"), info("b")};
    m.setFocusFirst();
    EXPECT_EQ(m.focus, -1);
    m.moveFocus(1);
    EXPECT_EQ(m.focus, -1);
    // With focus -1 there is no row to edit, so the step must do nothing instead of indexing the
    // list with -1.
    m.edit(1);
    EXPECT_EQ(m.focus, -1);
}

TEST(OverlayModel, HidingTheFocusedRowMovesTheFocus) {
    OverlayModel m;
    m.fields = {listRow(0), numberRow(3), numberRow(4)};
    m.fields[0].key = "act";
    m.fields[0].options = {"Copy", "Clear"};
    // The second row shows only for "Copy".
    m.fields[1].shownWhen = [](OverlayModel const& model) { return model.listIndex("act") == 0; };
    m.focus = 1;
    // Writing the index directly leaves the focus on a row that is now hidden. It moves to row 0
    // in the next edit() call, and that call's step is lost.
    m.fields[0].index = 1;  // the owner changed the action row
    m.edit(1);              // a hidden focused row takes no step
    EXPECT_EQ(m.fields[1].value, 3);
    EXPECT_EQ(m.focus, 0);
    EXPECT_EQ(m.visibleIndices(), (std::vector<int>{0, 2}));
    m.fields[0].index = 0;
    m.focus = 0;
    m.moveFocus(1);
    EXPECT_EQ(m.focus, 1);
}

TEST(OverlayModel, LookupsByKey) {
    OverlayModel m;
    m.fields = {listRow(1), numberRow(42)};
    m.fields[0].key = "act";
    m.fields[1].key = "x";
    EXPECT_EQ(m.listIndex("act"), 1);
    EXPECT_EQ(m.intValue("x"), 42);
    // An unknown key gives -1 for a list, which cannot be mistaken for the first option, but 0 for
    // a number.
    EXPECT_EQ(m.listIndex("none"), -1);
    EXPECT_EQ(m.intValue("none"), 0);
}

TEST(OverlayModel, ConfirmIsOneTextWithoutFocus) {
    OverlayModel const m = makeConfirm("DELETE", "Delete it?", "DO IT");
    ASSERT_EQ(m.fields.size(), 1u);
    EXPECT_EQ(m.fields[0].kind, Kind::info);
    EXPECT_EQ(m.fields[0].text, "Delete it?");
    EXPECT_EQ(m.focus, -1);
    EXPECT_EQ(m.softKeys, (std::array<std::string, 3>{"CANCEL", "", "DO IT"}));
    EXPECT_EQ(m.choice, 0);
}

// Sixteen pads to a bank, numbered from 1: 127 = 7 * 16 + 15 gives H16. Values outside 0 to 127
// take the nearest end, so 200 is H16 and -3 is A01.
TEST(OverlayModel, PadNames) {
    std::pair<int, char const*> const cases[] = {{0, "A01"}, {9, "A10"}, {127, "H16"}, {200, "H16"}, {-3, "A01"}};
    for (auto const& [pad, name] : cases) EXPECT_EQ(padName(pad), name) << pad;
}

// Drawing ------------------------------------------------------------------

struct Drawn {
    test::RecordingContext ctx;
    // The Graphics lives for this call alone; the recorded operations stay in ctx, and a second
    // draw would add to them.
    void draw(OverlayModel const& m) {
        juce::Graphics g(ctx);
        drawOverlay(g, m, 320, 240);
    }
    bool hasRectAtX(float x) const {
        for (auto const& op : ctx.ofKind(test::DrawOp::Kind::rect))
            if (op.bounds.getX() == x) return true;
        return false;
    }
};

TEST(OverlayDrawing, TextsMakeADialogAndASelectableRowAPage) {
    OverlayModel m = makeConfirm("DELETE", "Delete the sample?", "DO IT");
    Drawn dialog;
    dialog.draw(m);
    EXPECT_NE(dialog.ctx.findText("DO IT"), nullptr);
    // Looks for the last word, so the check does not depend on where the message is broken into
    // lines.
    EXPECT_NE(dialog.ctx.findText("sample?"), nullptr);

    OverlayField n = numberRow(12);
    n.label = "Amount";
    m.fields.push_back(n);
    m.setFocusFirst();
    Drawn page;
    page.draw(m);
    EXPECT_NE(page.ctx.findText("12%"), nullptr);
    // A page starts by filling the whole screen.
    auto const rects = page.ctx.ofKind(test::DrawOp::Kind::rect);
    ASSERT_FALSE(rects.empty());
    EXPECT_EQ(rects.front().bounds, juce::Rectangle<float>(0, 0, 320, 240));
}

TEST(OverlayDrawing, TallTextsScrollWithABar) {
    OverlayModel m;
    m.title = "HELP";
    for (int i = 0; i < 12; ++i) m.fields.push_back(info("Line of help text number " + std::to_string(i)));
    m.setFocusFirst();
    Drawn d;
    d.draw(m);
    EXPECT_NE(d.ctx.findText("number 0"), nullptr);
    std::vector<test::DrawOp> bar;
    for (auto const& op : d.ctx.ofKind(test::DrawOp::Kind::rect))
        if (op.bounds.getX() == 299.f) bar.push_back(op);
    // The track is recorded before the thumb. The thumb keeps at least 8 pixels however long the
    // text is, and cannot be taller than its track.
    ASSERT_EQ(bar.size(), 2u);
    EXPECT_GE(bar[1].bounds.getHeight(), 8.f);
    EXPECT_LE(bar[1].bounds.getHeight(), bar[0].bounds.getHeight());

    Drawn shortOne;
    shortOne.draw(makeConfirm("Q", "Short", "OK"));
    EXPECT_FALSE(shortOne.hasRectAtX(299.f));
}

}  // namespace
}  // namespace orvl
