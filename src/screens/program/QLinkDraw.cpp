// The drawing of the Q-Link page, the slot screen and the target list.

#include <algorithm>

#include "plugins/FxCatalog.h"
#include "screens/program/QLinkScreens.h"
#include "sequencer/QLinkText.h"
#include "ui/Bands.h"
#include "ui/Fonts.h"
#include "ui/Page.h"
#include "ui/SettingsList.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"

namespace orvl {

namespace {

// The summary in its box: "head: value" as a small head over the value, else up to two lines.
void drawSummary(juce::Graphics& g, std::string const& text, int x, int y, int w, int h, bool selected) {
    // Splits the text at its first ": " and draws the two parts in stacked halves; text without a
    // split goes on one line if it fits the width at label size, otherwise on two.
    Theme const& t = theme();
    juce::Colour const ink = selected ? t.accent : t.text;
    juce::Font const label = kitFont(kFontLabel);
    // The search starts at 1, so a text that begins with ": " is not split into an empty head and
    // a value. "Pad 3: 50" splits at 5, and the value starts two characters later at 7.
    std::size_t const colon = text.size() > 1 ? text.find(": ", 1) : std::string::npos;
    if (colon != std::string::npos) {
        // With an odd height the value gets the extra pixel: 21 gives 10 for the head and 11 for
        // the value.
        int const half = h / 2;
        g.setColour(t.textDim);
        fitTextResized(g, utf8(text.substr(0, colon)), x, y, w, half, juce::Justification::centred,
                       kitFont(kFontSmall));
        g.setColour(ink);
        fitTextResized(g, utf8(text.substr(colon + 2)), x, y + half, w, h - half, juce::Justification::centred, label);
        return;
    }
    juce::String const s = utf8(text);
    g.setColour(ink);
    if (label.getStringWidth(s) <= w) {
        fitTextResized(g, s, x, y, w, h, juce::Justification::centred, label);
        return;
    }
    // Two lines, the font lowered until the text fits them.
    g.setFont(fontToFit(label, s, w * 2));
    drawTextFitted(g, s, x, y, w, h, juce::Justification::centred, 2);
}

}  // namespace

void QLinkScreenA::draw(juce::Graphics& g, int w, int h, bool shift, bool) {
    Theme const& t = theme();
    int const shown = bank();
    bool const on = bankOn();
    g.fillAll(t.base);
    std::array<SoftKey, 3> keys;
    if (shift) {
        keys[1].text = on ? "BANK ON" : "BANK OFF";
        // The first bank has no off state here: its mark below is also drawn as on whatever the
        // mask holds, so its switch key is dimmed.
        keys[1].dim = shown == 0;
        keys[2].text = "SET DEFAULT";
    } else {
        keys[0].text = "BACK";
        keys[1].text = "< BANK";
        keys[2].text = "BANK >";
    }
    drawSoftKeyBand(g, w, keys);

    // The title band: the bank, "OFF" after it, and the ten bank marks.
    g.setColour(t.surface);
    g.fillRect(0, 28, w, 26);
    g.setColour(t.line);
    g.fillRect(0, 53, w, 1);
    juce::Font const label = kitFont(kFontLabel);
    juce::String const title = "KNOB BANK " + juce::String(shown + 1);
    g.setFont(label);
    g.setColour(t.text);
    g.drawText(title, 10, 28, w / 2, 26, juce::Justification::centredLeft, false);
    // The word starts 8 pixels after the measured title, so it moves along when the bank number
    // gets wider.
    if (!on) {
        g.setColour(t.textDim);
        g.drawText("OFF", 18 + label.getStringWidth(title), 28, label.getStringWidth("OFF") + 2, 26,
                   juce::Justification::centredLeft, false);
    }
    int x = w / 2 + (w / 2 - 93) / 2;
    std::uint16_t const mask = host_.project().qlinkBanksOn;
    for (int b = 0; b < kQLinkBanks; ++b) {
        // Bit b of the mask belongs to bank b, counted from 0; bit 0 is ignored because that bank
        // counts as on.
        bool const bOn = b == 0 || ((mask >> b) & 1u);
        // Exactly one mark is wide, so the strip keeps its total width whichever bank is shown.
        int const mw = b == shown ? 11 : 5;
        if (b == shown)
            g.setColour(on ? t.accent : t.accent.withMultipliedAlpha(0.45f));
        else
            g.setColour(bOn ? t.textDim : t.line);
        g.fillRect(x, 40, mw, 2);
        x += mw + 3;
    }

    // Two equal columns remain after 62 pixels for the control names, a gap of 2 and a right
    // margin of 4. A width of 480 gives c = 206, with columns at 62 and 270.
    int const c = (w - 68) / 2;
    g.setFont(kitFont(kFontSmall));
    g.setColour(t.textDim);
    g.drawText("NORMAL", 62, 54, c, 20, juce::Justification::centred, false);
    g.drawText("SHIFT", c + 64, 54, c, 20, juce::Justification::centred, false);
    g.setColour(t.line);
    g.fillRect(0, 74, w, 1);

    static char const* const kControls[] = {"Slider", "Knob 1", "Knob 2", "Knob 3"};
    qlink::Ctx const ctx = qlinkContext(host_, host_);
    // The four rows share the height below the header line at 74; a height of 272 gives 49 pixels
    // each.
    int const n = (h - 75) / 4;
    for (int r = 0; r < 4; ++r) {
        int const y0 = 79 + r * n;
        g.setFont(label);
        g.setColour(t.textDim);
        g.drawText(kControls[r], 6, y0 - 4, 54, n, juce::Justification::centredLeft, false);
        for (int side = 0; side < 2; ++side) {
            // Boxes 0 to 3 are the normal column and 4 to 7 the shift column, top to bottom. This
            // order must match sel and the stored slots: Knob 2 with shift is box 6, and with
            // shown at 3 it reads qlinks[30].
            int const box = r + side * 4;
            int const bx = side == 0 ? 62 : c + 64;
            bool const selected = sel == box;
            if (selected) {
                g.setColour(t.shade.withMultipliedAlpha(0.25f));
                g.fillRect(bx + 2, y0 - 1, c - 4, n - 6);
                g.setColour(t.accent);
                g.drawRect(bx + 2, y0 - 1, c - 4, n - 6, 1);
            } else {
                g.setColour(t.surface);
                g.fillRect(bx + 2, y0 - 1, c - 4, n - 6);
            }
            QLinkSlot const& q = host_.project().qlinks[static_cast<std::size_t>(shown * 8 + box)];
            // The insets could push the size below zero on a very small area, so both are held at
            // 0 or more.
            drawSummary(g, qlink::summary(q, ctx), bx + 6, y0, std::max(c - 12, 0), std::max(n - 8, 0), selected);
        }
    }
}

// Builds one text row per kind that qlinkSlotRows returns, so the order of that list decides what
// row points at.
void QLinkSlotScreenA::draw(juce::Graphics& g, int w, int h, bool, bool editing) {
    std::vector<QLinkRow> const kinds = qlinkSlotRows(host_, slot);
    // The set of rows can differ between calls, so the stored row is pulled back into the list
    // before it is used as an index. The list must hold at least one row, or the clamp's upper
    // bound falls below its lower one.
    row = std::clamp(row, 0, static_cast<int>(kinds.size()) - 1);
    QLinkSlot const& q = assignment();
    qlink::Ctx const ctx = qlinkContext(host_, host_);
    std::uint32_t const flags = qlink::def(q.t).flags;

    std::vector<SettingRow> rows;
    // This heading takes list position 0, which is why the cursor passed to drawList is row + 1.
    rows.push_back({qlinkRowName(slot), ""});
    for (QLinkRow kind : kinds) {
        switch (kind) {
        case QLinkRow::target: rows.push_back({"Target", qlinkTargetText(q)}); break;
        case QLinkRow::change: rows.push_back({"Change", q.on ? "Note On" : "Real Time"}); break;
        case QLinkRow::pad:
            // A negative pad means no fixed pad. It reads "Pad Hit" only when the slot works on
            // Note On and its target has the kNoteOnMode flag; otherwise it reads "Selected".
            rows.push_back({"Pad", q.pad >= 0                              ? qlink::padName(q.pad)
                                   : q.on && (flags & qlink::kNoteOnMode) ? "Pad Hit"
                                                                           : "Selected"});
            break;
        case QLinkRow::track: rows.push_back({"Track", q.trk < 0 ? "Current" : std::to_string(q.trk + 1)}); break;
        // Send, bus, return and CC all read the same idx field. The first three count from 0 and
        // are shown from 1, while a CC number is shown as stored.
        case QLinkRow::send: rows.push_back({"Send", std::to_string(q.idx + 1)}); break;
        case QLinkRow::bus: rows.push_back({"Bus", std::to_string(q.idx + 1)}); break;
        case QLinkRow::ret: rows.push_back({"Return", std::to_string(q.idx + 1)}); break;
        case QLinkRow::fx: {
            FxSlot const* fx = qlink::fxSlot(q, ctx);
            // The plugin stays null when the slot does not resolve, is empty, or has an id the
            // catalogue does not know. All three read "(empty)" after the slot number, so q.fx = 1
            // gives "2 (empty)".
            FxPlugin const* plugin = fx && !fx->empty() ? FxCatalog::get().find(fx->id) : nullptr;
            std::string value = std::to_string(q.fx + 1);
            value += plugin ? " " + plugin->name : std::string(" (empty)");
            rows.push_back({"FX", value});
            break;
        }
        case QLinkRow::setting: {
            FxParam const* param = qlink::fxParam(q, ctx);
            rows.push_back({"Setting", param ? param->name : std::string("-")});
            break;
        }
        case QLinkRow::cc: rows.push_back({"CC", std::to_string(q.idx)}); break;
        // Both range ends go through the same formatter with the slot and context, so they read as
        // values of the current target rather than as raw numbers.
        case QLinkRow::low: rows.push_back({"Low", qlink::text(q, ctx, q.lo)}); break;
        case QLinkRow::high: rows.push_back({"High", qlink::text(q, ctx, q.hi)}); break;
        }
    }
    std::array<SoftKey, 3> keys;
    keys[0].text = "BACK";
    // The target row is never drawn as a value under edit, even while editing is on.
    bool const valueEditing = editing && kinds[static_cast<std::size_t>(row)] != QLinkRow::target;
    settings_detail::drawList(g, w, h, keys, rows, row + 1, valueEditing);
}

void QLinkPickScreenA::draw(juce::Graphics& g, int w, int h, bool, bool) {
    std::vector<SettingRow> rows;
    rows.push_back({"TARGET", ""});
    int cursor = 0;
    if (stage == 0) {
        rows.push_back({"Off", ""});
        // The bound is inclusive: kCatMidi is the last category and gets a row too.
        for (int c = 0; c <= qlink::kCatMidi; ++c)
            rows.push_back({qlink::catName(static_cast<qlink::Cat>(c)), ""});
        // The title is row 0 and Off is row 1, so category 0 sits on row 2 and a cat of -1 marks
        // Off.
        cursor = cat + 2;
    } else {
        // This stage lists the targets of the category in cat, so cat must name a real category by
        // now.
        for (std::uint8_t target : qlink::targetsIn(static_cast<qlink::Cat>(cat)))
            rows.push_back({qlink::def(target).name, ""});
        // There is no Off row here, so only the title shifts the cursor: index 0 is row 1.
        cursor = index + 1;
    }
    std::array<SoftKey, 3> keys;
    keys[0].text = stage == 0 ? "CANCEL" : "BACK";
    settings_detail::drawList(g, w, h, keys, rows, cursor, false);
}

}  // namespace orvl
