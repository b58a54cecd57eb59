/*
 * Paints list pages, single list rows, the grid of sixteen cells and the wizard page from plain
 * row and cell values. drawListPage clears the page, then draws the soft-key band, the title and
 * the rows; drawRows chooses the visible rows and hands each to drawRow or to the caller's cell
 * function. Scrolling is worked out afresh from the cursor on each draw, unless a caller of the
 * list functions gives the first row. The theme is read while drawing too, so the functions keep
 * no layout between frames.
 */
#include "ui/Page.h"

#include <algorithm>
#include <cmath>

#include "ui/Fonts.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"
#include "ui/Touch.h"

namespace orvl {

namespace {

using J = juce::Justification;

// Static, so the string is built once and not for each row.
juce::String const& moreMark() {
    static juce::String const s(juce::CharPointer_UTF8("\xe2\x9f\xa9"));
    return s;
}

}  // namespace

namespace page {

void drawTitle(juce::Graphics& g, int w, std::string const& title, std::string const& right, bool keep) {
    g.setColour(theme().text);
    g.setFont(kitFont(kFontValue));
    juce::String const r = utf8(right);
    // Measured in the font set just above, so that must come first. The right text gets at most
    // half the page. At w 320 a text 40 wide gives d 44: the title runs from 8 to 260 and the
    // right text starts at 268.
    int const d = r.isEmpty() ? 0 : std::min(w / 2, g.getCurrentFont().getStringWidth(r) + 4);
    // The parameter hides the function of the same name, hence the qualified call.
    juce::String const t = utf8(keep ? title : page::title(title));
    drawTextFitted(g, t, 8, 28, d == 0 ? w - 16 : w - d - 24, 26, J::centredLeft, 1);
    if (d > 0) drawTextFitted(g, r, w - d - 8, 28, d, 26, J::centredRight, 1);
}

int drawRows(juce::Graphics& g, int w, int bottom, std::vector<SettingRow> const& rows, int cursor, bool editing,
             RowCell const& cell, int first) {
    int const n = static_cast<int>(rows.size());
    // Rows start at y 54 and are 25 high, so a bottom of 240 shows seven. From 104 on at least two
    // fit; below that one row is still drawn.
    int const visible = bottom > 103 ? (bottom - 54) / 25 : 1;
    // A negative first asks for the cursor on the last visible line: cursor 9 with seven visible
    // starts at row 3. The clamp then keeps the list from starting before row 0 or leaving blank
    // lines at its end.
    if (first < 0) first = cursor - visible + 1;
    first = std::clamp(first, 0, std::max(0, n - visible));
    // Gives up 5 px on the right when the scroll bar is needed.
    int const rowW = n > visible ? w - 5 : w;
    int drawnRows = 0;
    for (int i = first; i < n && drawnRows < visible; ++i, ++drawnRows) {
        // An info row stays in the normal state even under the cursor, and a custom row is drawn
        // as an ordinary one when the caller passed no cell function.
        SettingRow const& r = rows[static_cast<size_t>(i)];
        int const y = 54 + 25 * (i - first);
        FieldState const s = i == cursor && !r.info ? (editing ? FieldState::editing : FieldState::focused)
                                                    : FieldState::normal;
        if (r.custom && cell) cell(i, y, 25, rowW, s);
        else drawRow(g, r, s, y, 25, rowW);
    }
    if (n > visible) drawScrollBar(g, w - 3, 54, visible * 25, n, visible, first);
    // Returns the y just below the last row drawn, or 54 for an empty list, so a caller can go on
    // from there.
    return 54 + 25 * drawnRows;
}

void drawRow(juce::Graphics& g, SettingRow const& r, FieldState s, int y, int h, int w) {
    drawFieldFocus(g, s, 0, y, w, h);
    int const l = w - 10;
    juce::String const value = utf8(r.value);
    if (r.wide) {
        g.setColour(r.info ? fieldLabelColour(s) : fieldValueColour(s));
        g.setFont(kitFont(kFontValue));
        juce::String const label = utf8(r.label);
        if (value.isNotEmpty()) {
            // The value is placed first and the label gets the rest. At w 320 a value 60 wide
            // takes 246 to 310, and the label ends at 236.
            int const t = g.getCurrentFont().getStringWidth(value);
            int const o = t + 4;
            drawTextFitted(g, label, 12, y, w - t - 36, h, J::centredLeft, 1);
            drawTextFitted(g, value, std::max(12, l - o), y, std::min(w - 22, o), h, J::centredRight, 1);
        } else {
            drawTextFitted(g, label, 12, y, w - 22, h, J::centredLeft, 1);
        }
        return;
    }
    juce::String const label = utf8(fieldLabelCase(r.label));
    juce::Font const labelFont = kitFont(kFontLabel);
    juce::Font const valueFont = kitFont(kFontValue);
    int const m = label.isEmpty() ? 0 : labelFont.getStringWidth(label) + 2;
    int const t = value.isEmpty() ? 0 : valueFont.getStringWidth(value) + 2;
    // The width that label and value share, after the margins and a gap that is wider when the
    // mark stands between them: 290 at w 320, or 282 with the mark.
    int const a = w - 22 - (r.more ? 16 : 8);
    int box = m;
    if (m + t > a) {
        // When both do not fit, the label gives way first, but not below half the shared width.
        // With a 290, a label of 200 and a value of 150, the box becomes 145 and the value is left
        // 145 to fit into. A label shorter than that room keeps its full width.
        int const room = std::max(a - t, a / 2);
        if (room < m) box = room;
    }
    g.setColour(fieldLabelColour(s));
    g.setFont(labelFont);
    drawTextFitted(g, label, 12, y, std::max(1, box), h, J::centredLeft, 1);
    if (r.more) drawTextFitted(g, moreMark(), box + 14, y, 12, h, J::centredLeft, 1);
    // The value may start 8 px after the label's box, or 2 px after the mark, which ends at box +
    // 26.
    int const x = label.isEmpty() ? 12 : box + (r.more ? 28 : 20);
    g.setColour(r.info ? theme().text : fieldValueColour(s));
    g.setFont(valueFont);
    drawTextFitted(g, value, x, y, l - x, h, J::centredRight, 1);
}

int drawListPage(juce::Graphics& g, int w, int h, std::array<SoftKey, 3> const& keys, std::string const& title,
                 std::vector<SettingRow> const& rows, int cursor, bool editing, RowCell const& cell, int bottom,
                 int first) {
    // The fill covers the whole page, so it has to come before the band, title and rows.
    g.setColour(theme().base);
    g.fillRect(0, 0, w, h);
    drawSoftKeyBand(g, w, keys);
    drawTitle(g, w, title, "", false);
    return drawRows(g, w, bottom > 0 ? bottom : h, rows, cursor, editing, cell, first);
}

}  // namespace page

void drawListRow(juce::Graphics& g, bool selected, int x, int y, int w, int h, juce::String const& name,
                 juce::String const& right, juce::Colour c) {
    // Drawing a row also adds its rectangle and selected flag to the touch regions, in drawing
    // order, so the call does more than paint.
    touch::drawn().regions.push_back({x, y, w, h, selected});
    Theme const& t = theme();
    if (selected) {
        g.setColour(t.shade.withAlpha(0.22f));
        g.fillRect(x, y, w, h);
        g.setColour(t.accent);
        g.fillRect(x, y, 4, h);
    }
    juce::Font const small = kitFont(kFontSmall);
    // The right text is held to two fifths of the row less 8 px, so a long one cannot squeeze out
    // the name. At w 300 that is 112, which leaves the name 160.
    int const gw =
        right.isEmpty()
            ? 0
            : std::min(2 * w / 5 - 8, static_cast<int>(std::ceil(small.getStringWidthFloat(right))) + 8);
    g.setColour(selected ? t.accent : t.text);
    g.setFont(kitFont(kFontValue));
    drawTextFitted(g, name, x + 10, y, w - gw - 28, h, J::centredLeft, 1);
    if (gw > 0) {
        g.setColour(c);
        g.setFont(small);
        drawTextFitted(g, right, x + w - gw - 8, y, gw, h, J::centredRight, 1);
    }
}

void drawCellGrid(juce::Graphics& g, int w, int top, int bottom, std::array<GridCell, 16> const& cells) {
    Theme const& t = theme();
    // The 17 is a 4 px margin on each side and three gaps of 3 px; the 9 below is the gaps alone.
    // At w 320 a cell is 75 wide.
    int const cw = (w - 17) / 4;
    int const ch = (bottom - top - 9) / 4;
    juce::Font const small = kitFont(kFontSmall);
    for (int i = 0; i < 16; ++i) {
        GridCell const& c = cells[static_cast<size_t>(i)];
        int const x = 4 + (i % 4) * (cw + 3);
        // Cells count from the bottom left, so 0 to 3 form the lowest row and 12 to 15 the top
        // one.
        int const y = top + (3 - i / 4) * (ch + 3);
        bool const hasText = !c.text.empty();
        juce::Colour labelColour;
        if (hasText || c.filled) {
            if (c.lit) {
                g.setColour(c.colour);
                g.fillRect(x, y, cw, ch);
            } else {
                g.setColour(t.inset);
                g.fillRect(x, y, cw, ch);
                if (!hasText) {
                    g.setColour(t.textDim);
                    g.drawRect(x, y, cw, ch, 1);
                }
            }
            juce::Colour const textColour = c.lit ? c.colour.contrasting(1.0f) : t.textDim;
            // Beside a text the label is faded so that the text stands out; alone it takes the
            // full colour.
            labelColour = c.lit ? (hasText ? textColour.withAlpha(0.75f) : textColour)
                                : (hasText ? t.textDim.withAlpha(0.75f) : t.text);
            if (hasText) {
                g.setColour(textColour);
                g.setFont(small);
                // With a label in the top corner the text moves down 13 px and may use two lines;
                // without one it is centred on a single line.
                if (!c.label.empty())
                    drawTextFitted(g, utf8(c.text), x + 3, y + 13, cw - 6, ch - 14, J::centredLeft, 2);
                else
                    drawTextFitted(g, utf8(c.text), x + 3, y, cw - 6, ch, J::centred, 1);
            }
        } else {
            // A cell with neither text nor fill is only an outline, so being lit shows as a
            // thicker frame in its own colour.
            g.setColour(c.lit ? c.colour : t.line);
            g.drawRect(x, y, cw, ch, c.lit ? 2 : 1);
            labelColour = c.lit ? c.colour : t.textDim.withAlpha(0.6f);
        }
        if (!c.label.empty()) {
            g.setColour(labelColour);
            g.setFont(small);
            g.drawText(utf8(c.label), x + 4, y + 1, cw - 8, 14, J::topLeft, true);
        }
    }
}

void drawWizardPage(juce::Graphics& g, int w, int h, std::array<SoftKey, 3> const& keys, std::string const& prompt,
                    std::vector<PickRow> const& rows, int cursor, bool strong) {
    Theme const& t = theme();
    g.setColour(t.base);
    g.fillRect(0, 0, w, h);
    drawSoftKeyBand(g, w, keys);
    int const n = static_cast<int>(rows.size());
    g.setColour(t.text);
    g.setFont(kitFont(kFontValue));
    // Without rows the prompt may use the space they would have had, up to five lines.
    if (n > 0) drawTextFitted(g, utf8(prompt), 10, 32, w - 20, 52, J::topLeft, 2);
    else drawTextFitted(g, utf8(prompt), 10, 32, w - 20, 130, J::topLeft, 5);
    int const top = n > 0 ? 88 : 166;
    int const a = h - top - 52;
    int visible = 1, first = cursor;
    // At least two rows of 30 fit from 60 px up, and the cursor is then kept near the middle. At h
    // 240 with rows, a is 100: three are visible, and cursor 4 of ten starts the list at row 3.
    // With less room only the cursor's row is shown.
    if (a > 59) {
        visible = a / 30;
        first = cursor - a / 60;
    }
    first = std::clamp(first, 0, std::max(0, n - visible));
    for (int i = first; i < n && i < first + visible; ++i) {
        PickRow const& r = rows[static_cast<size_t>(i)];
        int const y = top + 30 * (i - first);
        bool const at = i == cursor;
        if (at) {
            g.setColour(t.shade.withAlpha(strong ? 0.4f : 0.22f));
            g.fillRect(0, y, w, 30);
            g.setColour(t.accent);
            g.fillRect(0, y, 4, 30);
        }
        g.setColour(at ? t.accent : t.text);
        g.setFont(kitFont(kFontValue));
        // A label without a value may use the whole width; otherwise the two split the row in
        // half.
        drawTextFitted(g, utf8(r.label), 12, y, r.value.empty() ? w - 24 : w / 2, 30, J::centredLeft, 1);
        if (!r.value.empty()) {
            // A marked row shows its value in the accent colour even when the cursor is elsewhere.
            g.setColour(at || r.marked ? t.accent : t.textDim);
            drawTextFitted(g, utf8(r.value), w / 2, y, w / 2 - 10, 30, J::centredRight, 1);
        }
    }
    if (visible < n) drawScrollBar(g, w - 3, top, visible * 30, n, visible, first);
}

}  // namespace orvl
