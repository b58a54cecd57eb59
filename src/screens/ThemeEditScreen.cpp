/*
 * Edits one named theme on a working copy while the global theme() shows the result. Encoder, step
 * and knob input goes through set(), which groups undo steps, updates the linked colours and calls
 * applyCurrent(); that shows the working copy when nothing clashes and the fallback otherwise.
 * Saving makes the working copy the new fallback, and the destructor puts the fallback back, so
 * unsaved colours end with the editor. The preview screen draws the host's base screens in the
 * working colours and restores the earlier theme when it is destroyed.
 */
#include "screens/ThemeEditScreen.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "screens/ScreenHost.h"
#include "ui/Bands.h"
#include "ui/Dialog.h"
#include "ui/Fonts.h"
#include "ui/Page.h"
#include "ui/TextFit.h"
#include "ui/ThemeClash.h"
#include "ui/ThemeFiles.h"

namespace orvl {

namespace {

// Every colour of a theme, for the unsaved-changes test.
constexpr juce::Colour Theme::*kAllColours[] = {
    &Theme::base, &Theme::surface, &Theme::inset, &Theme::line,  &Theme::text,   &Theme::textDim, &Theme::accent,
    &Theme::shade, &Theme::cursor, &Theme::playhead, &Theme::good, &Theme::warn, &Theme::wave,   &Theme::slice,
    &Theme::loop,  &Theme::fader,  &Theme::pan,     &Theme::fx,    &Theme::knob, &Theme::multi};

// A pair marked overShade also depends on the shade colour, so a failure there marks the shade
// field as well as the pair's two ends.
bool involvedInClash(Theme const& t, juce::Colour Theme::*role) {
    for (ContrastPair const& p : contrastPairs()) {
        bool const mine = p.fg == role || p.bg == role || (p.overShade && role == &Theme::shade);
        if (mine && pairFails(t, p)) return true;
    }
    return false;
}

}  // namespace

ThemeEditScreenA::ThemeEditScreenA(ScreenHost& owner, std::string themeName) : host(owner), name(std::move(themeName)) {
    themes::load(name, working);
    saved = working;
    // The fallback must be set before applyCurrent(), which needs it at once if the loaded theme
    // already clashes. When the theme in use cannot be loaded, the one on display serves.
    if (!themes::load(themes::inUse(), fallback)) fallback = theme();
    ++themes::editorOpen();
    applyCurrent();
}

ThemeEditScreenA::~ThemeEditScreenA() {
    theme() = fallback;
    --themes::editorOpen();
}

void ThemeEditScreenA::applyCurrent() { theme() = clashes(working).empty() ? working : fallback; }

bool ThemeEditScreenA::changed() const {
    for (auto role : kAllColours)
        if (working.*role != saved.*role) return true;
    return false;
}

std::array<float, 3> ThemeEditScreenA::hsb() const {
    juce::Colour const c = selected();
    float h = 0, s = 0, b = 0;
    c.getHSB(h, s, b);
    // Grey has no hue and black has neither hue nor saturation, so the values of the last knob
    // turn fill in. They count only while the same field still holds the colour that turn
    // produced; after an encoder step, an undo or a cursor move to another field, the colour
    // speaks for itself.
    if (cursor == knobField && c == knobColour) {
        if (s <= 0) {
            h = keptHue;
            if (b <= 0) s = keptSat;
        } else if (b <= 0) {
            h = keptHue;
            s = keptSat;
        }
    }
    return {h, s, b};
}

void ThemeEditScreenA::set(juce::Colour c, int source) {
    if (c == selected()) return;
    std::uint32_t const now = host.millis();
    // A change joins the open undo step only on the same field, from the same source (knobs 0 to
    // 2, encoder 3, step 4) and within kGroupMs of the last: 799 ms joins, 800 starts a new step.
    // The unsigned difference stays right when the millisecond counter wraps.
    if (cursor != lastField || source != lastSource || now - lastTime > kGroupMs) {
        undo.push_back(working);
        redo.clear();
    }
    lastField = cursor;
    lastSource = source;
    lastTime = now;
    selected() = c;
    // These three roles follow others, so an edit of any field brings them into line too.
    working.fader = working.wave;
    working.pan = working.loop;
    working.fx = working.good;
    applyCurrent();
}

void ThemeEditScreenA::shiftEncoder(int steps) {
    cursor = std::clamp(cursor + steps, 0, static_cast<int>(themeFields().size()) - 1);
}

void ThemeEditScreenA::encoder(int steps) {
    if (steps == 0) return;
    int const n = nearestSwatch(selected());
    bool const exact = swatchColour(n) == selected();
    // A colour off the palette first snaps to its nearest swatch, which uses up one step. With
    // nearest swatch 20, a turn of +1 lands on 20 and +2 on 21; had the colour been swatch 20
    // exactly, +1 would give 21.
    int const index = exact ? n + steps : steps > 0 ? n + steps - 1 : n + steps + 1;
    set(swatchColour(std::clamp(index, 0, kSwatches - 1)), 3);
}

bool ThemeEditScreenA::step(int steps) {
    if (!host.editing() || steps == 0)
        return false;
    // Moves one palette row of 16 whatever the size of the step: swatch 20 goes to 36 or 4. From
    // 4, going back gives -12, which is ignored rather than clamped so that the column is not
    // lost.
    int const index = nearestSwatch(selected()) + (steps < 1 ? -16 : 16);
    if (index >= 0 && index < kSwatches) set(swatchColour(index), 4);
    return true;
}

void ThemeEditScreenA::knob(KnobEvent const& e) {
    if (e.knob < 0 || e.knob > 2) return;
    std::array<float, 3> v = hsb();
    v[static_cast<std::size_t>(e.knob)] = static_cast<float>(std::clamp(e.value, 0, 127)) / 127.0f;
    set(juce::Colour::fromHSV(v[0], v[1], v[2], 1.0f), e.knob);
    // Kept after set() so that knobColour is the colour as stored, rounded to 8 bits a channel;
    // hsb() compares against exactly that.
    keptHue = v[0];
    keptSat = v[1];
    knobField = cursor;
    knobColour = selected();
}

bool ThemeEditScreenA::knobRange(int knob, bool, int& low, int& high) const {
    if (knob < 0 || knob > 2) return false;
    float const v = 127.0f * hsb()[static_cast<std::size_t>(knob)];
    // The colour may lie between two knob positions, so both neighbours are given: a hue of 0.5 is
    // 63.5, hence 63 to 64.
    low = static_cast<int>(std::floor(v));
    high = static_cast<int>(std::ceil(v));
    return true;
}

bool ThemeEditScreenA::undoStep(bool isRedo) {
    std::vector<Theme>& from = isRedo ? redo : undo;
    std::vector<Theme>& to = isRedo ? undo : redo;
    if (!from.empty()) {
        to.push_back(working);
        working = from.back();
        from.pop_back();
        // No cursor equals -1, so the next change opens a new undo step and clears the redo list.
        lastField = -1;
        applyCurrent();
    }
    return true;
}

std::string ThemeEditScreenA::leaveQuestion() const {
    return changed() ? "Discard the changes to " + name + "?" : std::string();
}

void ThemeEditScreenA::softKey(int key, bool) {
    host.setEditing(false);
    if (key == 0) {
        if (!changed()) {
            host.popScreen();
            return;
        }
        OverlayModel m = makeConfirm("DISCARD CHANGES", leaveQuestion(), "DO IT");
        m.fields[0].key.push_back('l');
        host.openOverlay(std::move(m), [&nav = host](OverlayModel const&) { nav.popScreen(); });
        return;
    }
    if (key == 1) {
        // The preview is made before theme() changes, because its constructor records the theme it
        // will restore.
        auto preview = std::make_unique<ThemePreviewScreenA>(host);
        theme() = working;
        host.pushScreen(std::move(preview));
        return;
    }
    if (key != 2) return;
    if (!clashes(working).empty()) {
        host.showMessage("COLORS CLASH", clashSummary(working));
        return;
    }
    if (!themes::save(name, working)) {
        host.showMessage("SAVE THEME", "Save theme failed.");
        return;
    }
    themes::setInUse(name);
    // From here changed() is false and the destructor leaves the saved theme showing. A failed
    // save returns earlier with both copies untouched.
    fallback = saved = working;
    host.applyThemePadColors(working.pads, working.padHit);
    host.notify("Theme saved", name, 1500);
}

void ThemeEditScreenA::draw(juce::Graphics& g, int w, int h, bool, bool editing) {
    Theme const t = theme();
    auto const& fields = themeFields();
    std::vector<SettingRow> rows;
    int rowCursor = cursor;
    if (editing) {
        rows.push_back({fields[static_cast<std::size_t>(cursor)].label, ""});
        rows.back().custom = true;
        rowCursor = 0;
    } else {
        for (ThemeField const& f : fields) {
            rows.push_back({f.label, ""});
            rows.back().custom = true;
        }
    }
    g.fillAll(t.base);
    drawSoftKeyBand(g, w, {SoftKey{"BACK"}, SoftKey{"PREVIEW"}, SoftKey{"SAVE"}});
    page::drawTitle(g, w, name, "", true);
    auto cell = [&](int i, int y, int rh, int rw, FieldState s) {
        ThemeField const& f = fields[static_cast<std::size_t>(editing ? cursor : i)];
        // The swatch and hex text come from the working copy, even while a clash has the rest
        // drawn in the fallback.
        juce::Colour const c = working.*f.role;
        bool const clash = involvedInClash(working, f.role);
        drawFieldFocus(g, s, 0, y, rw, rh);
        g.setColour(clash && s != FieldState::editing ? t.warn : fieldLabelColour(s));
        g.setFont(kitFont(kFontLabel));
        g.drawText(fieldLabelText(f.label), 12, y, 170, rh, juce::Justification::centredLeft);
        g.setColour(fieldValueColour(s));
        g.setFont(kitFont(kFontValue));
        g.drawText("#" + c.toDisplayString(false).toUpperCase(), rw - 150, y, 110, rh,
                   juce::Justification::centredRight);
        g.setColour(c);
        g.fillRect(rw - 34, y + 6, 24, rh - 12);
        if (clash) {
            g.setColour(t.warn);
            g.drawRect(rw - 36, y + 4, 28, rh - 8, 2);
        } else {
            g.setColour(t.line);
            g.drawRect(rw - 34, y + 6, 24, rh - 12, 1);
        }
    };
    int const y = page::drawRows(g, w, h - 52, rows, rowCursor, editing, cell, -1);
    if (editing) {
        g.setColour(t.inset);
        g.fillRect(0, y + 1, w, h - y - 1);
        g.setColour(t.line);
        g.drawHorizontalLine(y + 1, 0.0f, static_cast<float>(w));
        int const cw = w / 16, rh = (h - y - 5) / 6;
        for (int i = 0; i < kSwatches; ++i) {
            int const col = i % 16, row = i / 16;
            g.setColour(swatchColour(i));
            g.fillRect(cw * col + 2, y + 4 + rh * row, cw - 4, rh - 4);
            if (swatchColour(i) == selected()) {
                g.setColour(t.text);
                g.drawRect(cw * col, y + 2 + rh * row, cw, rh, 2);
            }
        }
        return;
    }
    std::array<float, 3> const v = hsb();
    auto pct = [](float x) { return std::to_string(static_cast<int>(std::lround(x * 100))) + "%"; };
    // A hue just under 1 rounds to 360, which the remainder shows as 0.
    std::array<KnobCell, 3> const cells{
        KnobCell{"HUE", std::to_string(static_cast<int>(std::lround(v[0] * 360)) % 360), "", ""},
        KnobCell{"SAT", pct(v[1]), "", ""}, KnobCell{"BRIGHT", pct(v[2]), "", ""}};
    drawKnobBand(g, w, h, cells, false, -1);
}

void ThemePreviewScreenA::encoder(int steps) { page = std::clamp(page + steps, 0, 5); }

void ThemePreviewScreenA::push() { host.popScreen(); }

void ThemePreviewScreenA::softKey(int, bool) { host.popScreen(); }

void ThemePreviewScreenA::draw(juce::Graphics& g, int w, int h, bool, bool) {
    g.fillAll(theme().base);
    if (IScreen* shown = host.baseScreen(kPages[static_cast<std::size_t>(page)])) shown->draw(g, w, h, false, false);
    // The last page is the main screen again, with a sample dialog over it to show the dialog's
    // colours.
    if (page == 5) {
        int const y = dlg::frame(g, "Delete Sequence", w, h);
        dlg::text(g, "Delete Sequence 01?", y, 1000);
    }
}

}  // namespace orvl
