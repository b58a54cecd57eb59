/*
 * Paints modal boxes and the editing view of a name, with theme colours and font heights read at
 * each draw. A box is built top down: frame returns the first free row and text returns the height
 * it used, so a caller can place the next piece below. Editing a name takes two steps: drawNameRow
 * goes through drawNameEditCells to drawNameCells, which leaves a request in one shared static,
 * and drawCharRow later turns that request into a strip of characters. The strip must be drawn
 * after the fields, because it paints over whatever lies beneath it.
 */
#include "ui/Dialog.h"

#include <algorithm>
#include <cmath>

#include "ui/Fonts.h"
#include "ui/Page.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"

namespace orvl {

namespace {

using J = juce::Justification;

constexpr int kTextX = 30;
constexpr int kTextW = 260;
// Cell width shared by the name and the character strip; it sets how many characters fit, so 200
// pixels hold 15.
constexpr int kCell = 13;

juce::String const& moreMark() {
    static juce::String const s(juce::CharPointer_UTF8("\xe2\x9f\xa9"));
    return s;
}

juce::Font chivo(float height) { return juce::Font("Chivo Mono", height, juce::Font::plain); }

}  // namespace

// Links drawNameCells, which fills it, to drawCharRow, which reads it. Neither switches `active`
// off, so without the painter's clearing before each frame the strip would stay on screen after
// editing ends.
CharRowRequest& charRowRequest() {
    static CharRowRequest request;
    return request;
}

bool& nameCaps() {
    static bool caps = true;
    return caps;
}

namespace dlg {

// The fill starts at row 28 to spare the soft-key band. Without a title the body starts at 63;
// with one, the title box takes rows 63 to 89, the rule sits at 92 and the body starts at 101.
int frame(juce::Graphics& g, std::string const& title, int w, int h) {
    Theme const& t = theme();
    g.setColour(t.base);
    g.fillRect(0, 28, w, h - 28);
    g.setColour(t.accent);
    g.drawRect(6, 47, 308, 146, 1);
    if (title.empty()) return 63;
    g.setColour(t.text);
    g.setFont(kitFont(kFontValue));
    drawTextFitted(g, utf8(titleCase(title)), kTextX, 63, kTextW, 27, J::topLeft, 1);
    g.setColour(t.accent);
    g.fillRect(kTextX, 92, kTextW, 1);
    return 101;
}

juce::TextLayout textLayout(std::string const& text) {
    juce::AttributedString as;
    as.setWordWrap(juce::AttributedString::byWord);
    as.append(utf8(text), kitFont(kFontValue), theme().text);
    juce::TextLayout layout;
    layout.createLayout(as, static_cast<float>(kTextW));
    return layout;
}

int text(juce::Graphics& g, std::string const& s, int y, int maxHeight) {
    // Drawn from the layout it is measured by, so the next line starts below
    // what was drawn; lines past the box are cut off.
    juce::TextLayout const layout = textLayout(s);
    float const laid = layout.getHeight();
    juce::Font const font = kitFont(kFontValue);
    int const lh = static_cast<int>(std::ceil(font.getHeight())) + 1;
    // Rounds the box down to a multiple of the line height but keeps at least one line: with lh
    // 23, a maxHeight of 80 gives 69 and a maxHeight of 10 still gives 23.
    int const b = std::max(lh, lh * (maxHeight / lh));
    g.setFont(font);
    fitTextLog(g, utf8(s), kTextW, std::max(1, b / lh));
    // Puts the clip region back on return; otherwise the caller's next drawing would be confined
    // to this text box.
    juce::Graphics::ScopedSaveState keep(g);
    g.reduceClipRegion(kTextX, y, kTextW, b);
    layout.draw(g, juce::Rectangle<float>(static_cast<float>(kTextX), static_cast<float>(y), static_cast<float>(kTextW),
                                          std::max(laid, static_cast<float>(b))));
    return std::min(b, static_cast<int>(std::ceil(laid)) + 2);
}

void note(juce::Graphics& g, std::string const& s, int w, int yCentre, int h) {
    Theme const& t = theme();
    juce::Font const font = kitFont(kFontSmall);
    juce::String const text = utf8(s);
    // The 12 extra pixels are 4 of padding on each side and 4 to spare. Long text stops at w - 2,
    // and fitting it is left to drawTextFitted.
    int const bw = std::min(w - 2, static_cast<int>(std::ceil(font.getStringWidthFloat(text))) + 12);
    int const x = (w - bw) / 2;
    int const top = yCentre - h / 2;
    g.setColour(t.base);
    g.fillRect(x, top, bw, h);
    g.setColour(t.accent);
    g.drawRect(x, top, bw, h, 1);
    g.setColour(t.text);
    g.setFont(font);
    drawTextFitted(g, text, x + 4, top, bw - 8, h, J::centred, 1);
}

void row(juce::Graphics& g, int y, juce::String const& label, juce::String const& value, bool selected, bool editing,
         bool more) {
    // `editing` counts only on the selected row; an unselected row stays normal whatever it says.
    FieldState const s = !selected ? FieldState::normal : editing ? FieldState::editing : FieldState::focused;
    drawFieldFocus(g, s, 24, y, 272, 26);
    g.setColour(fieldLabelColour(s));
    g.setFont(kitFont(kFontLabel));
    g.drawText(fieldLabelText(label), 32, y, 130, 26, J::centredLeft, true);
    if (more) g.drawText(moreMark(), 146, y, 12, 26, J::centredLeft, true);
    g.setColour(fieldValueColour(s));
    g.setFont(kitFont(kFontValue));
    drawTextFitted(g, value, 150, y, 140, 26, J::centredRight, 1);
}

void progress(juce::Graphics& g, int y, float fraction) {
    Theme const& t = theme();
    // NaN is caught first because std::clamp would pass it on and lround has no meaningful result
    // for it. A fraction of 0.256 fills 67 of the 260 pixels and reads 26%.
    float const f = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
    g.setColour(t.line);
    g.fillRect(kTextX, y + 6, kTextW, 12);
    g.setColour(t.accent);
    g.fillRect(kTextX, y + 6, static_cast<int>(std::lround(f * kTextW)), 12);
    g.setColour(t.text);
    g.setFont(kitFont(kFontValue));
    g.drawText(juce::String(std::lround(f * 100.0f)) + "%", kTextX, y + 22, kTextW, 26, J::centred, true);
}

}  // namespace dlg

namespace page {

void drawNameRow(juce::Graphics& g, char const* label, std::string const& name, int cursor, int length, char current,
                 std::string const& charset, FieldState s, int y, int h, int w) {
    drawFieldFocus(g, s, 0, y, w, h);
    g.setColour(fieldLabelColour(s));
    g.setFont(kitFont(kFontLabel));
    g.drawText(fieldLabelText(juce::String(juce::CharPointer_UTF8(label ? label : ""))), 12, y, w / 2, h,
               J::centredLeft, true);
    // Editing replaces the fitted, right-aligned name with fixed cells, where trailing blanks keep
    // their places; the resting view trims them so that they don't push the name away from the
    // right edge.
    if (s == FieldState::editing) {
        drawNameEditCells(g, name, cursor, length, current, charset, y, h, w);
        return;
    }
    g.setColour(fieldValueColour(s));
    g.setFont(kitFont(kFontValue));
    drawTextFitted(g, utf8(name).trimEnd(), w / 3, y, 2 * w / 3 - 10, h, J::centredRight, 1);
}

}  // namespace page

void drawNameEditCells(juce::Graphics& g, std::string const& name, int cursor, int length, char current,
                       std::string const& charset, int y, int h, int w) {
    // The 3-pixel inset makes the strip's requested top land exactly on the row's lower edge: (y +
    // 3) + (h - 6) + 3 is y + h.
    drawNameCells(g, name, cursor, length, w / 3 + 4, y + 3, w - w / 3 - 14, h - 6, kFontValue,
                  theme().accent.contrasting(1.0f), charset, current);
}

void drawNameCells(juce::Graphics& g, std::string const& name, int cursor, int length, int x, int y, int width,
                   int height, float fontHeight, juce::Colour colour, std::string const& charset, char current) {
    Theme const& t = theme();
    int const size = static_cast<int>(name.size());
    int const visible = std::max(1, width / kCell);
    // Scrolls to keep the cursor near the middle, stopping one cell past the longer of `length`
    // and the cursor's end. With 15 visible cells and length 16, cursor 12 gives min(17 - 15, 12 -
    // 7), so the view starts at 2; cursor 5 gives a negative start, which becomes 0.
    int const end = std::max(length + 1, cursor + 2);
    int const first = std::max(0, std::min(end - visible, cursor - visible / 2));
    juce::Font const font = chivo(fontHeight);
    g.setFont(font);
    // Centres ascent plus descent in the cell: height 20, ascent 17 and descent 5 put the baseline
    // 16 below y.
    int const baseline =
        y + static_cast<int>(std::lround((height + font.getAscent() - font.getDescent()) * 0.5f));
    for (int i = first; i < size && i - first < visible; ++i) {
        int const cx = x + kCell * (i - first);
        char const c = name[static_cast<size_t>(i)];
        if (i == cursor) {
            g.setColour(colour);
            g.fillRect(cx, y + 1, kCell, height - 2);
            g.setColour(colour.contrasting(1.0f));
        } else {
            g.setColour(c == ' ' ? t.textDim.withAlpha(0.35f) : colour);
        }
        // Each byte is one cell. The cast through unsigned char keeps bytes from 0x80 up from
        // turning negative where char is signed.
        g.drawSingleLineText(juce::String::charToString(static_cast<juce::juce_wchar>(static_cast<unsigned char>(c))),
                             cx + 6, baseline, J::horizontallyCentred);
    }
    // A cursor past the last character, or an empty name, asks for no strip. A `current` of 0
    // means the character under the cursor is used instead.
    if (cursor >= 0 && cursor < size) {
        CharRowRequest& r = charRowRequest();
        r.active = true;
        r.top = y + height + 3;
        r.charset = charset;
        r.current = current != 0 ? current : name[static_cast<size_t>(cursor)];
    }
    g.setColour(colour.withAlpha(0.6f));
    if (first > 0) g.fillRect(x - 3, y + height / 2 - 2, 2, 4);
    if (first + visible < std::max(cursor + 1, length)) g.fillRect(x + visible * kCell + 1, y + height / 2 - 2, 2, 4);
}

void drawCharRow(juce::Graphics& g, int w, int h) {
    CharRowRequest const& r = charRowRequest();
    if (!r.active || r.charset.empty()) return;
    Theme const& t = theme();
    int const n = static_cast<int>(r.charset.size());
    // Moves a strip requested too low up until its 24 rows fit on the screen.
    int const top = std::min(h - 24, std::max(0, r.top));
    g.setColour(t.base);
    g.fillRect(0, top, w, 24);
    g.setColour(t.accent);
    g.drawRect(0, top, w, 24, 1);

    // Capitals are looked up as small letters, so `charset` must hold the small ones for a capital
    // to be found. If nothing matches, f is -1 and no cell is highlighted.
    char const want = r.current >= 'A' && r.current <= 'Z' ? static_cast<char>(r.current - 'A' + 'a') : r.current;
    auto const at = r.charset.find(want);
    int const f = at == std::string::npos ? -1 : static_cast<int>(at);
    int const cells = (w - 4) / kCell;
    // (w - 4) / 26 is half the visible cells, which centres the match. At w 320 there are 24
    // cells; with 40 characters, f 20 starts at 8 and f 38 is held at 16. The test for cells < n
    // also keeps clamp's upper bound above its lower one.
    int const first = cells < n ? std::clamp(f - (w - 4) / 26, 0, n - cells) : 0;
    int const shown = std::min(cells, n);
    g.setFont(chivo(kFontLabel));
    for (int k = 0; k < shown; ++k) {
        int const cx = (w - shown * kCell) / 2 + 1 + k * kCell;
        char c = r.charset[static_cast<size_t>(first + k)];
        // Changes only the letter drawn; the match above has already been made on the charset's
        // own characters.
        if (nameCaps() && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (first + k == f) {
            g.setColour(t.accent);
            g.fillRect(cx - 1, top + 2, kCell, 20);
            g.setColour(t.accent.contrasting(1.0f));
        } else {
            g.setColour(c == ' ' ? t.textDim : t.text);
        }
        // A blank would be invisible, so it is drawn as a flat line with two short upright ends.
        if (c == ' ') {
            g.fillRect(cx, top + 18, 11, 1);
            g.fillRect(cx, top + 15, 1, 3);
            g.fillRect(cx + 10, top + 15, 1, 3);
        } else {
            g.drawText(juce::String::charToString(static_cast<juce::juce_wchar>(static_cast<unsigned char>(c))),
                       cx - 1, top, kCell, 24, J::centred, true);
        }
    }
}

}  // namespace orvl
