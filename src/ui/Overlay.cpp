/*
 * Holds the rows of a modal menu or message, edits them and paints them. A row can hide itself
 * through shownWhen, which sees the whole model, so moving the focus and drawing both work from
 * visibleIndices(), and edit() checks afterwards that the focused row is still shown. focus is an
 * index into fields, not a position among the visible rows. drawOverlay chooses the look: one
 * visible row that is not info makes it a settings page, otherwise it is a dialog of scrolling
 * text.
 */
#include "ui/Overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <juce_graphics/juce_graphics.h>

#include "ui/Bands.h"
#include "ui/Dialog.h"
#include "ui/Fonts.h"
#include "ui/Page.h"
#include "ui/Theme.h"

namespace orvl {

// Sixteen pads to a letter: pad 37 is in group 2 with remainder 5, which gives "C06".
std::string padName(int pad) {
    pad = std::clamp(pad, 0, 127);
    int const n = pad % 16 + 1;
    std::string s(1, static_cast<char>('A' + pad / 16));
    if (n < 10) s += '0';
    return s + std::to_string(n);
}

std::string OverlayField::displayValue() const {
    switch (kind) {
        case Kind::list:
            // An index outside the options, as in an empty list, shows as blank.
            return index >= 0 && index < static_cast<int>(options.size()) ? options[static_cast<std::size_t>(index)]
                                                                            : std::string();
        case Kind::number: return std::to_string(value) + suffix;
        case Kind::toggle: return on ? "On" : "Off";
        case Kind::text:
        case Kind::info: return text;
        case Kind::pad: return value < 0 ? "None" : padName(value);
        case Kind::padSet:
            // A set with no pad marked stands for all of them.
            return std::find(pads.begin(), pads.end(), true) != pads.end() ? "Selected Pads" : "All Pads";
    }
    return {};
}

std::vector<int> OverlayModel::visibleIndices() const {
    std::vector<int> v;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (!fields[i].shownWhen || fields[i].shownWhen(*this)) v.push_back(static_cast<int>(i));
    return v;
}

// Info rows cannot take the focus here, so a model showing nothing else ends with focus -1.
void OverlayModel::setFocusFirst() {
    focus = -1;
    for (int i : visibleIndices())
        if (fields[static_cast<std::size_t>(i)].kind != OverlayField::Kind::info) {
            focus = i;
            return;
        }
}

// Walks one selectable row per step, passing over info rows and stopping at the ends without
// wrapping. With a list, an info row and a number visible, one step from the list lands on the
// number. A focus that is not visible counts as the first visible row.
void OverlayModel::moveFocus(int steps) {
    std::vector<int> const v = visibleIndices();
    if (steps == 0 || v.empty()) return;
    auto const isInfo = [&](int pos) { return fields[static_cast<std::size_t>(v[static_cast<std::size_t>(pos)])].kind == OverlayField::Kind::info; };
    int const n = static_cast<int>(v.size());
    auto at = std::find(v.begin(), v.end(), focus);
    int p = at == v.end() ? 0 : static_cast<int>(at - v.begin());
    int const dir = steps > 0 ? 1 : -1;
    for (int r = std::abs(steps); r > 0; --r) {
        int q = p + dir;
        while (q >= 0 && q < n && isInfo(q)) q += dir;
        // Only info rows, or none, remain in this direction; p stays on the last row that could be
        // selected.
        if (q < 0 || q >= n) break;
        p = q;
    }
    // p can still be an info row if the walk began on one and found no other; the focus is then
    // left alone.
    if (!isInfo(p)) focus = v[static_cast<std::size_t>(p)];
}

void OverlayModel::edit(int steps) {
    // Without a valid focus, this call only picks a row and changes no value.
    if (focus < 0 || focus >= static_cast<int>(fields.size())) {
        setFocusFirst();
        return;
    }
    OverlayField& f = fields[static_cast<std::size_t>(focus)];
    bool const shown = !f.shownWhen || f.shownWhen(*this);
    if (shown) {
        switch (f.kind) {
            case OverlayField::Kind::list:
                if (!f.options.empty())
                    f.index = std::clamp(f.index + steps, 0, static_cast<int>(f.options.size()) - 1);
                break;
            // The result stops at the limits: 98 with a step of 5 and a maximum of 100 goes to
            // 100.
            case OverlayField::Kind::number: f.value = std::min(f.max, std::max(f.min, f.value + steps * f.step)); break;
            // The direction sets the state instead of flipping it, so repeated steps the same way
            // change nothing more.
            case OverlayField::Kind::toggle: f.on = steps > 0; break;
            // -1 is the value shown as "None", reachable only where allowNone is set.
            case OverlayField::Kind::pad: f.value = std::min(127, std::max(f.allowNone ? -1 : 0, f.value + steps)); break;
            case OverlayField::Kind::padSet:
                // Steps down clear the whole set, which then reads "All Pads"; steps up do nothing
                // here.
                if (steps < 0) std::fill(f.pads.begin(), f.pads.end(), false);
                break;
            case OverlayField::Kind::text:
            case OverlayField::Kind::info: break;
        }
    }
    // The new value may have changed what shownWhen answers, even for the focused row, so
    // visibility is worked out again.
    std::vector<int> const v = visibleIndices();
    if (focus < 0 || std::find(v.begin(), v.end(), focus) == v.end()) setFocusFirst();
}

int OverlayModel::listIndex(std::string const& key) const {
    for (auto const& f : fields)
        if (f.key == key) return f.index;
    return -1;
}

// The first row with the key wins. A missing key gives 0, which a caller cannot tell from a stored
// 0; listIndex returns -1 instead.
int OverlayModel::intValue(std::string const& key) const {
    for (auto const& f : fields)
        if (f.key == key) return f.value;
    return 0;
}

OverlayField infoRow(std::string key, std::string text) {
    OverlayField f;
    f.key = std::move(key);
    f.kind = OverlayField::Kind::info;
    f.text = std::move(text);
    return f;
}

OverlayField listRow(std::string key, std::string label, std::vector<std::string> options, int index) {
    OverlayField f;
    f.key = std::move(key);
    f.label = std::move(label);
    f.kind = OverlayField::Kind::list;
    f.options = std::move(options);
    // The inner max keeps the upper limit at 0 for an empty list, since clamp needs its limits in
    // order. With three options, index 7 becomes 2.
    f.index = std::clamp(index, 0, std::max(0, static_cast<int>(f.options.size()) - 1));
    return f;
}

OverlayField textRow(std::string key, std::string label, std::string text) {
    OverlayField f;
    f.key = std::move(key);
    f.label = std::move(label);
    f.kind = OverlayField::Kind::text;
    f.text = std::move(text);
    return f;
}

OverlayField padRow(std::string key, std::string label, int pad) {
    OverlayField f;
    f.key = std::move(key);
    f.label = std::move(label);
    f.kind = OverlayField::Kind::pad;
    f.value = pad;
    return f;
}

OverlayModel makeMessage(std::string title, std::vector<OverlayField> lines, std::array<std::string, 3> softKeys) {
    OverlayModel m;
    m.title = std::move(title);
    m.fields = std::move(lines);
    m.softKeys = std::move(softKeys);
    m.setFocusFirst();
    return m;
}

OverlayModel makeConfirm(std::string title, std::string text, std::string okLabel) {
    std::vector<OverlayField> lines;
    lines.push_back(infoRow({}, std::move(text)));
    return makeMessage(std::move(title), std::move(lines), {"CANCEL", "", std::move(okLabel)});
}

void drawOverlayPage(juce::Graphics& g, OverlayModel const& m, int w, int h) {
    g.fillAll(theme().base);
    std::vector<SettingRow> rows;
    int cursor = -1;
    for (int i : m.visibleIndices()) {
        OverlayField const& f = m.fields[static_cast<std::size_t>(i)];
        SettingRow r;
        if (f.kind == OverlayField::Kind::info) {
            r.value = f.text;
            r.info = true;
        } else {
            r.label = f.label;
            r.value = f.displayValue();
            r.more = static_cast<bool>(f.onLongPush);
        }
        // Translates the focus from a field index to a position among the drawn rows: with fields
        // 0 and 2 visible and focus 2, the cursor is 1.
        if (i == m.focus) cursor = static_cast<int>(rows.size());
        rows.push_back(std::move(r));
    }
    page::drawTitle(g, w, m.title, "", false);
    page::drawRows(g, w, h, rows, cursor, m.editing, RowCell(), -1);
    drawSoftKeyLabels(g, w, m.softKeys[0], m.softKeys[1], m.softKeys[2]);
}

void drawOverlay(juce::Graphics& g, OverlayModel const& m, int w, int h) {
    std::vector<int> const v = m.visibleIndices();
    for (int i : v)
        if (m.fields[static_cast<std::size_t>(i)].kind != OverlayField::Kind::info) {
            drawOverlayPage(g, m, w, h);
            return;
        }
    int const top = dlg::frame(g, m.title, w, h);
    std::vector<int> heights;
    heights.reserve(v.size());
    int total = 0;
    for (int i : v) {
        auto const layout = dlg::textLayout(m.fields[static_cast<std::size_t>(i)].text);
        // Heights are rounded up, with 2 px of space after each row: 17.3 becomes 20.
        heights.push_back(static_cast<int>(std::ceil(layout.getHeight())) + 2);
        total += heights.back();
    }
    auto at = std::find(v.begin(), v.end(), m.focus);
    int const p = at == v.end() ? 0 : static_cast<int>(at - v.begin());
    // Finds the first row to draw so that the focused row fits above y 189, dropping rows from the
    // top as the sum grows. With 129 px of room, four rows of 50 and the last focused, first ends
    // at 2. The test first < j keeps at least the row itself, however tall.
    int first = 0, sum = 0;
    for (int j = 0; j <= p && j < static_cast<int>(v.size()); ++j) {
        sum += heights[static_cast<std::size_t>(j)];
        while (sum > 189 - top && first < j) sum -= heights[static_cast<std::size_t>(first++)];
    }
    int scrolled = 0;
    for (int j = 0; j < first; ++j) scrolled += heights[static_cast<std::size_t>(j)];

    int y = top, lastBottom = top;
    {
        // The narrowed clip ends with this scope, so the scroll bar and soft-key labels are drawn
        // outside it.
        juce::Graphics::ScopedSaveState saved(g);
        g.reduceClipRegion(7, top, 306, 192 - top);
        float const lineHeight = std::ceil(kitFont(kFontValue).getHeight());
        for (std::size_t j = static_cast<std::size_t>(first); j < v.size(); ++j) {
            // Stops once not even one line of text would fit in what is left.
            if (lineHeight >= static_cast<float>(189 - y)) break;
            y += dlg::text(g, m.fields[static_cast<std::size_t>(v[j])].text, y, 189 - y);
            lastBottom = y - 2;
        }
    }
    // ht leaves out the space after the last row; shown puts it back, to compare with total, which
    // counts it for each row.
    int const ht = lastBottom - top, shown = ht + 2;
    if (total > std::max(shown, 0)) {
        g.setColour(theme().line);
        g.fillRect(299, top, 3, ht);
        // The thumb's share of the bar is the share of the text shown, but at least 8 px. With ht
        // 98, total 200 and scrolled 50 it is 49 high and starts 25 down.
        int const thumb = std::max(8, ht * shown / total);
        int const pos = std::min(ht - thumb, static_cast<int>(std::lround(static_cast<double>(ht - thumb) * scrolled /
                                                                           std::max(1, total - shown))));
        g.setColour(theme().textDim);
        g.fillRect(299, top + pos, 3, thumb);
    }
    drawSoftKeyLabels(g, w, m.softKeys[0], m.softKeys[1], m.softKeys[2]);
}

}  // namespace orvl
