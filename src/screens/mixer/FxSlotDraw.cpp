/*
 * Paints the effect window's settings list, its soft keys and the bands showing what the knobs and
 * slider control, plus the single-row form of a slot used in lists. Everything is derived from the
 * FxSlotNav or the slot at each call, including the scroll position, so nothing is remembered
 * between frames. On a page, parameters 0 to 2 belong to the knobs, 3 to 5 to the knobs with
 * shift, 6 and 7 to the slider without and with shift, and the rest to list rows.
 */
#include "screens/mixer/FxSlotDraw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "plugins/FxCatalog.h"
#include "plugins/SlotTexts.h"
#include "sequencer/FxTravel.h"
#include "ui/Fonts.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"

namespace orvl {

namespace {

using J = juce::Justification;

// The editing flag belongs to the whole window, so it counts only for the focused row.
FieldState stateOf(bool focused, bool editing) {
    return !focused ? FieldState::normal : editing ? FieldState::editing : FieldState::focused;
}

juce::Colour labelColour(FieldState s) {
    Theme const& t = theme();
    return s == FieldState::editing ? t.accent.contrasting(1.0f).withAlpha(0.7f) : t.textDim;
}

// One line, never squeezed, logged first when it does not fit.
void fitted(juce::Graphics& g, juce::String const& text, int x, int y, int w, int h, J j) {
    fitTextLog(g, text, w, 1);
    g.drawFittedText(text, x, y, w, h, j, 1, 1.0f);
}

// The mark is UTF-8 bytes, so it is joined to the text before the conversion to a JUCE string.
juce::String shown(std::string const& text, bool mixed) {
    return utf8(mixed ? std::string(fxdraw::kNe) + text : text);
}

// Empty without a slot or a known plug-in, since the plug-in is what turns a value into text.
std::string valueText(FxSlotNav const& nav, FxParam const& p) {
    FxSlot const* s = nav.slot();
    FxPlugin const* pl = nav.plugin();
    return s && pl ? pl->text(p.id, nav.value(p), *s) : std::string();
}

}  // namespace

// The seventh parameter alone decides, even while shift is held, so the window does not change its
// layout when shift is pressed.
bool sliderInUse(FxSlotNav const& nav) {
    FxPage const* pg = nav.curPage();
    return pg && pg->params.size() >= 7 && nav.pageParam(6);
}

void fxWindowKeys(juce::Graphics& g, FxSlotNav const& nav, int w, bool shift) {
    std::array<SoftKey, 3> keys;
    FxSlot const* s = nav.slot();
    FxPlugin const* pl = nav.plugin();
    if (shift) {
        if (pl)
            keys[1].text = "PRESETS";
    } else {
        keys[0].text = "BACK";
        // The middle key offers the choice only for a plug-in with a page of its own that is not
        // switched off; the label names the state now in force.
        if (pl && pl->hasScreen && !pl->pageOff) {
            bool const view = nav.viewing();
            keys[1].text = view ? "VIEW" : "SETTINGS";
            keys[1].options = 2;
            keys[1].chosen = view ? 0 : 1;
        }
        // Bypass depends on the slot's id and not on pl, so an effect missing from the catalogue
        // still shows its bypass state. Instruments have no such key.
        if (!nav.instrument && s && !s->id.empty()) {
            keys[2].text = s->bypass ? "BYPASS ON" : "BYPASS OFF";
            keys[2].options = 2;
            keys[2].chosen = s->bypass ? 1 : 0;
        }
    }
    drawSoftKeyBand(g, w, keys);
}

void fxKnobs(juce::Graphics& g, FxSlotNav const& nav, int w, int h, bool shift) {
    FxPage const* pg = nav.curPage();
    // No band at all when the page's first parameter is missing or unknown to the plug-in; a gap
    // further on only leaves its part of a cell blank.
    if (!pg || pg->params.empty() || !nav.pageParam(0))
        return;
    std::array<KnobCell, 3> cells;
    for (int k = 0; k < 3; ++k) {
        KnobCell& c = cells[static_cast<std::size_t>(k)];
        if (FxParam const* p = nav.pageParam(k)) {
            c.label = p->name;
            c.value = valueText(nav, *p);
            c.mixed = nav.paramMixed(*p);
        }
        if (FxParam const* p = nav.pageParam(k + 3)) {
            c.shiftLabel = p->name;
            c.shiftValue = valueText(nav, *p);
            c.shiftMixed = nav.paramMixed(*p);
        }
    }
    drawKnobBand(g, w, h, cells, shift, -1);
}

void fxSlider(juce::Graphics& g, FxSlotNav const& nav, int h, bool shift) {
    if (!sliderInUse(nav))
        return;
    if (FxParam const* p = nav.pageParam(shift ? 7 : 6))
        drawSliderBand(g, h, p->name, valueText(nav, *p), fxToTravel(*p, nav.value(*p)), nav.paramMixed(*p));
    else
        drawSliderBand(g, h, {}, {}, 0.0, false);
}

void drawFxSlot(juce::Graphics& g, FxSlotNav const& nav, int w, int h, bool editing, juce::String const& caption,
                bool shift) {
    Theme const& t = theme();
    g.fillAll(t.base);
    fxWindowKeys(g, nav, w, shift);

    bool const slider = sliderInUse(nav);
    // A slider takes 80 pixels on the left, and title and labels move right by the same amount,
    // from 8 to 88 and from 12 to 92.
    int const x0 = slider ? 80 : 0;
    int const W = w - x0;
    int const titleX = slider ? 88 : 8;
    int const labelX = slider ? 92 : 12;
    FxSlot const* s = nav.slot();
    FxPlugin const* pl = nav.plugin();
    int const current = nav.currentRow();

    g.setColour(t.text);
    g.setFont(juce::Font(kFontValue));
    fitted(g, utf8(nav.title), titleX, 28, W - 100, 26, J::centredLeft);

    if (caption.isNotEmpty()) {
        juce::Font const f(kFontSmall);
        // The width is rounded up and padded by 12 so the frame clears the text; its right edge
        // stays 8 pixels from the window's edge.
        int const cw = static_cast<int>(std::ceil(f.getStringWidthFloat(caption))) + 12;
        juce::Rectangle<float> const r(static_cast<float>(w - cw - 8), 31.0f, static_cast<float>(cw), 20.0f);
        g.setColour(t.multi);
        g.drawRoundedRectangle(r, 3.0f, 1.0f);
        g.setFont(f);
        g.drawText(caption, r, J::centred, false);
    }

    // The effect row.
    {
        FieldState const st = stateOf(current == 0, editing);
        drawFieldFocus(g, st, x0, 54, W, 25);
        juce::Font const lf(kFontLabel);
        juce::String const label = fieldLabelText(nav.instrument ? "INSTRUMENT" : "EFFECT");
        // The label takes its own width, up to a limit that leaves room for the value, which then
        // runs to 10 pixels before the right edge.
        int const lw = std::min(W - 60, static_cast<int>(std::ceil(lf.getStringWidthFloat(label))) + 2);
        g.setFont(lf);
        g.setColour(fieldLabelColour(st));
        g.drawText(label, labelX, 54, lw, 25, J::centredLeft, false);
        bool const mixed = nav.effectMixed();
        // The colour for differing slots wins over the focus and editing colours.
        g.setColour(mixed ? t.multi : fieldValueColour(st));
        g.setFont(juce::Font(kFontValue));
        fitted(g, s ? shown(fxp::slotName(*s), mixed) : juce::String(), labelX + lw + 8, 54, w - labelX - lw - 18, 25,
               J::centredRight);
    }
    g.setColour(t.line);
    g.fillRect(x0, 80, w - x0, 1);

    // This line sits where the first list row would be. For a plug-in not in the catalogue rows()
    // is 1, so the loop below draws nothing over it.
    if (s && (s->id == "stock" || (!s->id.empty() && !pl))) {
        g.setColour(t.textDim);
        g.setFont(juce::Font(kFontSmall));
        char const* why = s->id == "stock" ? "Not supported: bypassed."
                          : nav.instrument  ? "Missing: silent."
                                            : "Missing: bypassed.";
        g.drawText(why, labelX, 85, W - 24, 20, J::centredLeft, false);
    }

    int const rows = nav.rows();
    // Number of 25-pixel rows that fit under the effect row: a height of 240 gives 105 / 25 = 4.
    // Low windows still get one row, which the scroll sums below rely on.
    int const V = h > 184 ? (h - 135) / 25 : 1;
    // First list index shown, one less than its row number because the effect row does not scroll.
    // With V 4, 11 rows and row 7 current, f is min(3, 6) = 3, so rows 4 to 7 show and the focus
    // is at the bottom.
    int const f = current == 0 ? 0 : std::min(std::max(0, current - V), std::max(0, rows - 1 - V));
    int const last = std::min(f + V, rows - 1);
    for (int i = f; i < last; ++i) {
        int const y = 81 + 25 * (i - f);
        int const r = i + 1;
        FieldState const st = stateOf(current == r, editing);
        drawFieldFocus(g, st, x0, y, W, 25);
        std::string label, value;
        bool mixed = false;
        switch (nav.rowKind(r)) {
            case FxSlotNav::RowKind::sidechain: {
                label = "SIDECHAIN";
                int const bus = s ? s->scBus : 0;
                value = bus > 0 ? "Bus " + std::to_string(bus) : "Off";
                // The row shows the first slot's bus; a single other slot on a different bus is
                // enough to mark it.
                if (nav.slots)
                    for (FxSlot const* o : nav.slots())
                        if (o && o->scBus != bus)
                            mixed = true;
                break;
            }
            case FxSlotNav::RowKind::page:
                label = "PAGE";
                if (FxPage const* pg = nav.curPage())
                    value = pg->name;
                break;
            default:
                // A parameter the plug-in does not know leaves the row in place with no text, so
                // the row numbers still match the model.
                if (FxParam const* p = nav.pageParam(nav.paramOfRow(r))) {
                    label = p->name;
                    value = nav.paramText(*p);
                    mixed = nav.paramMixed(*p);
                }
                break;
        }
        g.setFont(juce::Font(kFontLabel));
        g.setColour(labelColour(st));
        g.drawText(fieldLabelText(utf8(label)), labelX, y, W / 2, 25, J::centredLeft, false);
        g.setFont(juce::Font(kFontValue));
        g.setColour(mixed ? t.multi : fieldValueColour(st));
        fitted(g, shown(value, mixed), x0 + W / 2, y, W / 2 - 10, 25, J::centredRight);
    }

    // Drawn only when rows are hidden, which also keeps rows - 1 - V above zero for the division.
    // With V 4 and 11 rows the thumb is 16 * 25 / 10 = 40 high in a track of 100; at f 3 it sits
    // at 81 + 60 * 3 / 6 = 111.
    if (V < rows - 1) {
        g.setColour(t.line);
        g.fillRect(w - 3, 81, 3, 25 * V);
        int const F = std::max(8, V * V * 25 / (rows - 1));
        int const span = 25 * V - F;
        int const ty = 81 + std::min(span, static_cast<int>(std::lround(static_cast<double>(span) * f / (rows - 1 - V))));
        g.setColour(t.textDim);
        g.fillRect(w - 3, ty, 3, F);
    }

    fxSlider(g, nav, h, shift);
    fxKnobs(g, nav, w, h, shift);
}

namespace fxdraw {

void slotRow(juce::Graphics& g, juce::String const& label, FxSlot const& slot, FieldState state, bool mixed, int y,
             int h, int w) {
    Theme const& t = theme();
    drawFieldFocus(g, state, 0, y, w, h);
    g.setFont(juce::Font(kFontLabel));
    g.setColour(labelColour(state));
    g.drawText(fieldLabelText(label), 12, y, 44, h, J::centredLeft, false);

    juce::String const name = shown(fxp::slotName(slot), mixed);
    juce::String const detail = utf8(fxp::slotDetail(slot));
    juce::Font const valueFont(kFontValue), detailFont(kFontLabel);
    int gw = 0;
    if (detail.isNotEmpty()) {
        // The detail gets at most two fifths of the width less 10, so 118 of 320. It is dropped
        // whole when the name needs the room: with a detail of 50 pixels gw is 58, and a name 195
        // wide or more removes it.
        gw = std::min(2 * w / 5 - 10, static_cast<int>(std::ceil(detailFont.getStringWidthFloat(detail))) + 8);
        if (gw != 0 && valueFont.getStringWidthFloat(name) >= static_cast<float>(w - gw - 67))
            gw = 0;
    }
    int const r = w - gw - 10;
    g.setFont(valueFont);
    // A slot without an effect is dimmed unless its row is focused or differs between the slots.
    g.setColour(mixed ? t.multi
                : (state != FieldState::normal || !slot.id.empty()) ? fieldValueColour(state)
                                                                     : t.textDim);
    fitted(g, name, 58, y, r - 58, h, J::centredLeft);
    if (gw > 0) {
        g.setFont(detailFont);
        g.setColour(state == FieldState::editing ? t.accent.contrasting(1.0f) : t.textDim);
        fitted(g, detail, r, y, gw, h, J::centredRight);
    }
}

void editKeys(juce::Graphics& g, FxSlot const* slot, int w) {
    std::array<SoftKey, 3> keys;
    // Without a slot the band is still drawn, with its three keys blank.
    if (slot)
        keys[1].text = "EDIT";
    if (slot && !slot->id.empty()) {
        keys[2].text = slot->bypass ? "BYPASS ON" : "BYPASS OFF";
        keys[2].options = 2;
        keys[2].chosen = slot->bypass ? 1 : 0;
    }
    drawSoftKeyBand(g, w, keys);
}

}  // namespace fxdraw

}  // namespace orvl
