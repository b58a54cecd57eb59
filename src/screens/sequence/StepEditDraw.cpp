/*
 * Paints the event-list page from a prebuilt view: soft keys, a header, a window of up to four
 * rows, a scroll bar and a knob band for the selected event. The view is only read, so rows,
 * texts, selection and editing state must be settled before the call. The one thing left behind
 * besides pixels is a touch region for the selected row.
 */
#include <algorithm>
#include <cmath>

#include "screens/sequence/StepEditView.h"
#include "sequencer/TimeBase.h"
#include "ui/Bands.h"
#include "ui/Fonts.h"
#include "ui/Page.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"
#include "ui/Touch.h"

namespace orvl {

namespace {

using J = juce::Justification;

// Rows start at y 59, 89, 119 and 149; their text boxes begin 4 px higher, so the list fills 55 to
// 175.
constexpr int kRowTop = 59;
constexpr int kRowPitch = 30;
constexpr int kShownRows = 4;

// Indexed by the view filter, so the order must match the filter numbers tested in
// StepEditNav.cpp.
char const* const kFilterNames[] = {"ALL", "NOTES", "AUTO", "SEQ"};

// Bar and beat are stored from zero and shown from one, while the tick is passed as it is.
std::string rowTime(EventRow const& row) {
    return bbtText(static_cast<int>(row.bar) + 1, static_cast<int>(row.beat) + 1, row.tick);
}

// A value-column cell of the selected row: framed when focused, filled while edited.
void drawValueCell(juce::Graphics& g, juce::String const& text, int x, int y, int w, J j, bool focused,
                   bool editing, bool selected) {
    Theme const& t = theme();
    juce::Colour colour = selected ? t.accent : t.textDim;
    if (focused) {
        juce::Rectangle<int> const box(x - 3, y, w + 6, 22);
        g.setColour(t.accent);
        // The filled box is in the accent colour, so the text switches to the base colour to stay
        // readable.
        if (editing) {
            g.fillRect(box);
            colour = t.base;
        } else {
            g.drawRect(box, 1);
        }
    }
    g.setColour(colour);
    g.drawText(text, x, y - 4, w, kRowPitch, j, false);
}

}  // namespace

void drawStepEditScreen(juce::Graphics& g, StepEditView const& view, int w, int h, bool shift) {
    Theme const& t = theme();
    g.fillAll(t.base);

    // Clamped because it indexes the four filter names.
    int const filter = std::clamp(view.viewFilter, 0, 3);
    if (shift)
        drawSoftKeyLabels(g, w, "TC " + view.tcLabel, "SWING " + view.swingText, "OPTIONS");
    else
        drawSoftKeyBand(g, w,
                        {SoftKey{"TRACK", 0, -1, view.pickLatched},
                         SoftKey{std::string("VIEW ") + kFilterNames[filter], 4, filter}, SoftKey{"INSERT"}});

    // Header: the position on the right, the track name fitted into what is left.
    juce::Font const nowFont("Chivo Mono", kFontValue, juce::Font::plain);
    juce::String const now = utf8(view.nowText);
    // The position is measured first and the name gets the rest: with w 320 and nowW 90, nowX is
    // 222 and the name may use 206 px.
    int const nowW = static_cast<int>(std::ceil(nowFont.getStringWidthFloat(now))) + 2;
    int const nowX = w - 8 - nowW;
    g.setColour(t.text);
    g.setFont(nowFont);
    g.drawText(now, nowX, 28, nowW, 26, J::centredRight, false);
    g.setFont(kitFont(kFontValue));
    drawTextFitted(g, utf8(view.trackName), 8, 28, std::max(0, nowX - 8 - 8), 26, J::centredLeft, 1);

    int const built = static_cast<int>(view.rows.size());
    int const shown = std::min(built, kShownRows);
    // The rows start at list index firstRow, and the window slides just far enough to keep the
    // selection in it. With 6 rows built, firstRow 10 and selected 15, first is 2 and list rows 12
    // to 15 are drawn.
    int const first = std::min(built - shown, std::max(view.selected - view.firstRow - shown + 1, 0));
    for (int i = 0; i < shown; ++i) {
        EventRow const& row = view.rows[static_cast<std::size_t>(first + i)];
        bool const selected = view.firstRow + first + i == view.selected;
        int const y = kRowTop + kRowPitch * i;
        if (selected) {
            touch::drawn().regions.push_back({0, y - 4, w, kRowPitch, true});
            g.setColour(t.accent);
            g.fillRect(0, y - 2, 4, 26);
        }
        std::string const time = rowTime(row);
        // Rows are matched to the current position by their formatted text, so both texts need the
        // same format.
        g.setColour(selected ? t.accent : time == view.nowText ? t.text : t.textDim);
        g.setFont(kitFont(kFontLabel));
        g.drawText(utf8(time), 10, y - 4, 84, kRowPitch, J::centredLeft, false);

        bool const hasValue = !row.valueLabel.empty();
        if (hasValue) {
            juce::Font const bold = kitFont(kFontLabel);
            g.setFont(bold);
            juce::String const label = utf8(row.valueLabel), value = utf8(row.valueText);
            int const labelW = static_cast<int>(std::ceil(bold.getStringWidthFloat(label)));
            int const valueW = static_cast<int>(std::ceil(bold.getStringWidthFloat(value)));
            drawValueCell(g, label, w - 156, y, labelW, J::centredLeft, selected && view.column == 1,
                          view.editing, selected);
            drawValueCell(g, value, w - 8 - valueW, y, valueW, J::centredRight, selected && view.column == 2,
                          view.editing, selected);
        }
        // Held wins over selected, so a held note stays in the warning colour under the cursor.
        g.setColour(row.held ? t.warn : selected ? t.accent : t.text);
        g.setFont(kitFont(kFontValue));
        // The event text stops 6 px short of the label column at w - 156.
        int const right = hasValue ? w - 162 : w - 8;
        g.drawText(utf8(row.text), 96, y - 4, std::max(0, right - 96), kRowPitch, J::centredLeft, false);
    }
    if (shown < view.rowCount)
        drawScrollBar(g, w - 3, 55, kRowPitch * shown, view.rowCount, shown, view.firstRow + first);
    if (view.rowCount == 0) {
        g.setColour(t.textDim);
        g.setFont(kitFont(kFontValue));
        drawTextFitted(g, view.viewFilter == 0 ? "No events on this track" : "No events in this view", 8, 55,
                       w - 16, 60, J::centred, 2);
    }

    using Detail = StepEditView::Detail;
    switch (view.detail) {
    case Detail::Tempo:
        drawKnobRow(g, KnobRow{{"TIME", "BPM", ""}, {view.detailTime, view.detailValue, ""}}, w, h);
        break;
    case Detail::Automation:
    case Detail::SeqEvent:
        drawKnobRow(g, KnobRow{{"TIME", "VALUE", ""}, {view.detailTime, view.detailValue, ""}}, w, h);
        break;
    // The note texts lie flat, four to a cell: cell 1 takes entries 4 to 7.
    case Detail::Note: {
        std::array<KnobCell, 3> cells;
        for (std::size_t k = 0; k < 3; ++k)
            cells[k] = KnobCell{view.noteTexts[4 * k], view.noteTexts[4 * k + 1], view.noteTexts[4 * k + 2],
                                view.noteTexts[4 * k + 3]};
        drawKnobBand(g, w, h, cells, shift, -1);
        break;
    }
    case Detail::None: drawKnobRow(g, KnobRow{}, w, h); break;
    }
}

}  // namespace orvl
