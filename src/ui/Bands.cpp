/*
 * Draws the bands around a panel: soft keys in the top 28 pixels, knob cells in the bottom 52 and
 * a slider column at the left between them, plus field focus marks and a meter scale. The simpler
 * soft-key and knob-row calls fill in SoftKey or KnobCell arrays and hand them to drawSoftKeyBand
 * or drawKnobBand. While drawing, soft keys, knob bands and fields also note what they showed in
 * the one frame behind touch::drawn(), so painting changes shared state.
 */
#include "ui/Bands.h"

#include <cmath>

#include "ui/Fonts.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"
#include "ui/Touch.h"

namespace orvl {

namespace touch {
Frame& drawn() {
    static Frame frame;
    return frame;
}
}  // namespace touch

namespace {

constexpr int kChosenDash = 11;
constexpr int kDash = 5;
constexpr int kDashGap = 3;

// The fill and its rule switch on the same chrome test, so the two must be changed together.
juce::Colour bandFill() { return theme().chrome != 0 ? theme().base : theme().inset; }
juce::Colour bandRule() { return theme().chrome != 0 ? theme().text : theme().line; }

// Must add up to what dashes() paints, or the row sits off centre. Four options with the second
// chosen take 4 * 5 + 6 + 3 * 3 = 35 pixels; a chosen index out of range widens no dash and gives
// 29.
int dashesWidth(int count, int chosen) {
    bool const hasChosen = chosen >= 0 && chosen < count;
    return count * kDash + (hasChosen ? kChosenDash - kDash : 0) + kDashGap * (count - 1);
}

// Draws the dashes from x0; the colour of each comes from `colour(i, chosen)`.
template <typename Colour>
void dashes(juce::Graphics& g, int x0, int y, int count, int chosen, Colour&& colour) {
    int x = x0;
    for (int i = 0; i < count; ++i) {
        int const wi = i == chosen ? kChosenDash : kDash;
        g.setColour(colour(i, i == chosen));
        g.fillRect(x, y, wi, 2);
        x += wi + kDashGap;
    }
}

juce::String const& notEqual() {
    static juce::String const s(juce::CharPointer_UTF8("\xe2\x89\xa0"));
    return s;
}

}  // namespace

void drawSoftKeyBand(juce::Graphics& g, int w, std::array<SoftKey, 3> const& keys) {
    Theme const& t = theme();
    g.setColour(bandFill());
    g.fillRect(0, 0, w, 28);
    g.setColour(bandRule());
    g.fillRect(0, 27, w, 1);
    juce::Font const font = bandFont(kFontLabel);
    for (int i = 0; i < 3; ++i) {
        SoftKey const& k = keys[static_cast<size_t>(i)];
        // Recorded before the empty-text check, so a key without text overwrites what an earlier
        // draw left. A dimmed key is recorded as empty although its text is still drawn.
        touch::drawn().softKeys[static_cast<size_t>(i)] = k.dim ? std::string() : k.text;
        if (k.text.empty()) continue;
        // Rounding each edge from the full width lets neighbours share it and the last cell end at
        // w: 320 gives 0, 107, 213 and 320.
        int const x0 = static_cast<int>(std::lround(i * w / 3.0));
        int const x1 = static_cast<int>(std::lround((i + 1) * w / 3.0));
        g.setColour(k.dim ? t.textDim : k.lit ? t.accent : t.text);
        fitTextResized(g, utf8(k.text), x0, 3, x1 - x0, 20, juce::Justification::centred, font);
        // A single option needs no dashes. They start at y 23, just where the text box ends.
        if (k.options > 1) {
            int const third = w / 3;
            int const start = i * third + (third - dashesWidth(k.options, k.chosen)) / 2;
            dashes(g, start, 23, k.options, k.chosen, [&](int, bool chosen) { return chosen ? t.accent : t.textDim; });
        }
    }
}

void drawSoftKeyLabels(juce::Graphics& g, int w, std::string const& a, std::string const& b, std::string const& c) {
    drawSoftKeyBand(g, w, {SoftKey{a}, SoftKey{b}, SoftKey{c}});
}

void drawSoftKeyRow(juce::Graphics& g, int w, char const* a, char const* b, char const* c, bool enabled) {
    // A null label becomes an empty string, since a std::string must not be built from a null
    // pointer; that key then draws nothing. Only the third key follows enabled.
    std::array<SoftKey, 3> keys{SoftKey{a ? a : ""}, SoftKey{b ? b : ""}, SoftKey{c ? c : ""}};
    keys[2].dim = !enabled;
    drawSoftKeyBand(g, w, keys);
}

namespace sedraw {
void softKeys(juce::Graphics& g, int w, char const* a, char const* b, char const* c, int n, int chosen) {
    std::array<SoftKey, 3> keys{SoftKey{a ? a : ""}, SoftKey{b ? b : ""}, SoftKey{c ? c : ""}};
    // The option dashes belong to the middle key; n of 1 or less draws none.
    keys[1].options = n;
    keys[1].chosen = chosen;
    drawSoftKeyBand(g, w, keys);
}
}  // namespace sedraw

// A set bit i in mask shows option i as disabled; a disabled option that is chosen keeps the
// accent colour, but fainter.
void drawOptionDashes(juce::Graphics& g, int x, int w, int y, int count, int chosen, unsigned mask) {
    if (count <= 0) return;
    Theme const& t = theme();
    int const start = x + (w - dashesWidth(count, chosen)) / 2;
    dashes(g, start, y, count, chosen, [&](int i, bool isChosen) {
        // Shifting a 32-bit mask by 32 or more is undefined, so options from index 32 on count as
        // enabled.
        bool const disabled = i < 32 && ((mask >> i) & 1u) != 0;
        if (isChosen) return disabled ? t.accent.withAlpha(0.45f) : t.accent;
        return disabled ? t.line : t.textDim;
    });
}

void drawKnobBand(juce::Graphics& g, int w, int bottom, std::array<KnobCell, 3> const& cells, bool shift,
                  int highlight) {
    touch::drawn().knobBand = true;
    Theme const& t = theme();
    g.setColour(bandFill());
    g.fillRect(0, bottom - 52, w, 52);
    g.setColour(bandRule());
    g.fillRect(0, bottom - 52, w, 1);
    int const third = w / 3;
    for (int i = 0; i < 3; ++i) {
        KnobCell const& c = cells[static_cast<size_t>(i)];
        // The 2 pixels leave room for the separator at x - 2: with w = 320 the cells start at 2,
        // 108 and 214.
        int const x = 2 + i * third;
        if (i == highlight) {
            g.setColour(t.shade.withAlpha(0.28f));
            g.fillRect(x, bottom - 50, third - 3, 25);
        }
        if (i > 0) {
            g.setColour(t.line);
            g.fillRect(x - 2, bottom - 49, 1, 46);
        }
        // A cell has a second layer only if it has a shift label; the others keep their normal
        // label and value while shift is held.
        bool const layered = !c.shiftLabel.empty();
        bool const showShift = shift && layered;
        if (layered) {
            // 19 is the width of the pair of dashes, 11 + 3 + 5. The long accent dash marks the
            // layer on show, first for normal and second for shift, so the second dash starts 14
            // or 8 pixels in and the pair's width stays the same.
            int const x0 = x - 2 + (third - 19) / 2;
            g.setColour(showShift ? t.textDim : t.accent);
            g.fillRect(x0, bottom - 48, showShift ? kDash : kChosenDash, 2);
            g.setColour(showShift ? t.accent : t.textDim);
            g.fillRect(showShift ? x0 + 8 : x0 + 14, bottom - 48, showShift ? kChosenDash : kDash, 2);
        }
        std::string const& label = showShift ? c.shiftLabel : c.label;
        std::string const& value = showShift ? c.shiftValue : c.value;
        bool const mixed = showShift ? c.shiftMixed : c.mixed;
        // Without a label the value is left out too, but the highlight, separator and dashes above
        // are already painted.
        if (label.empty()) continue;
        g.setColour(t.knob);
        fitTextResized(g, utf8(fieldLabelCase(label)), x, bottom - 45, third - 4, 20, juce::Justification::centred,
                       bandFont(kFontLabel));
        g.setColour(mixed ? t.multi : t.text);
        fitTextResized(g, mixed ? notEqual() + " " + utf8(value) : utf8(value), x, bottom - 26, third - 4, 24,
                       juce::Justification::centred, bandFont(kFontValue));
    }
}

void drawKnobRow(juce::Graphics& g, KnobRow const& row, int w, int bottom) {
    std::array<KnobCell, 3> cells;
    for (size_t i = 0; i < 3; ++i) {
        cells[i].label = row.labels[i];
        cells[i].value = row.values[i];
    }
    // No cell has index -1, so none is highlighted.
    drawKnobBand(g, w, bottom, cells, false, -1);
}

void drawSliderBand(juce::Graphics& g, int h, std::string const& label, std::string const& value, double position,
                    bool mixed) {
    Theme const& t = theme();
    g.setColour(bandFill());
    g.fillRect(0, 28, 80, h - 80);
    g.setColour(bandRule());
    g.fillRect(79, 28, 1, h - 52 - 28);
    // The track runs from y 42 down to h - 114, leaving room below for label and value. With h =
    // 240 it is 84 pixels tall, and position 0.5 fills the 42 from y 84 to 126.
    int const track = h - 156;
    g.setColour(t.textDim.withAlpha(0.35f));
    g.fillRect(34, 42, 10, track);
    // std::clamp would let a NaN through to lround, whose result is then unspecified, so NaN is
    // drawn as an empty track.
    double const p = std::isnan(position) ? 0.0 : std::clamp(position, 0.0, 1.0);
    int const c = static_cast<int>(std::lround(p * track));
    g.setColour(t.accent);
    g.fillRect(34, h - 114 - c, 10, c);
    g.setColour(t.knob);
    fitTextResized(g, utf8(fieldLabelCase(label)), 1, h - 104, 78, 20, juce::Justification::centred,
                   bandFont(kFontLabel));
    g.setColour(mixed ? t.multi : t.text);
    fitTextResized(g, mixed ? notEqual() + utf8(value) : utf8(value), 1, h - 84, 78, 24, juce::Justification::centred,
                   bandFont(kFontValue));
}

// Call this before drawing the field's text, because the editing state fills the box. Each call
// appends a region, in the normal state too, with a flag telling whether the field is focused or
// being edited.
void drawFieldFocus(juce::Graphics& g, FieldState s, int x, int y, int w, int h) {
    touch::drawn().regions.push_back({x, y, w, h, s != FieldState::normal});
    if (s == FieldState::focused) {
        g.setColour(theme().accent);
        g.fillRect(x, y + 2, 4, h - 4);
    } else if (s == FieldState::editing) {
        g.setColour(theme().accent);
        g.fillRect(x, y + 2, w, h - 4);
    }
}

juce::Colour fieldValueColour(FieldState s) {
    switch (s) {
        // The value sits on the accent fill that drawFieldFocus paints while editing, so it needs
        // a contrasting colour.
        case FieldState::editing: return theme().accent.contrasting(1.0f);
        case FieldState::focused: return theme().accent;
        default: return theme().text;
    }
}

juce::Colour fieldLabelColour(FieldState s) {
    return s == FieldState::editing ? theme().accent.contrasting(1.0f).withAlpha(0.7f) : theme().textDim;
}

// Maps a linear level to 0..1 on a decibel scale of five segments, each taking a fifth of the
// meter whatever its span. Level 0.1 is -20 dB, in the third segment (-24 to -12), so the result
// is (2 + 4 / 12) / 5, about 0.47.
float panelMeterPos(float level) {
    // Written as a negated comparison so that NaN returns 0 as well, along with zero and negative
    // levels that have no logarithm.
    if (!(level > 0.000001f)) return 0.0f;
    float const d = 20.0f * std::log10(level);
    if (d <= -60.0f) return 0.0f;
    if (d > 0.0f) return 1.0f;
    static constexpr float bounds[] = {-60.0f, -40.0f, -24.0f, -12.0f, -6.0f, 0.0f};
    int k = 0;
    while (k < 4 && d > bounds[k + 1]) ++k;
    // k stops at 4, so bounds[k + 1] stays inside the table.
    return (static_cast<float>(k) + (d - bounds[k]) / (bounds[k + 1] - bounds[k])) / 5.0f;
}

}  // namespace orvl
