/*
 * Shows the MIDI settings record as a scrolling list and edits it one row at a time. The record
 * stays with the App: config() fetches a copy for each use, changed() returns an altered copy, and
 * encoder() hands that back and then refocuses. The screen itself keeps just the focused row id,
 * the scroll place and the part of the start time being edited. Which rows are shown depends on
 * the record, so a stored row id can become hidden; effectiveRow() turns it into a shown one
 * before it is used.
 */
#include "screens/browse/MidiConfigScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ui/Bands.h"
#include "ui/Fonts.h"
#include "ui/Page.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"

namespace orvl {
namespace {

constexpr int kStart = MidiConfig::kStartRow;

bool shows(std::vector<int> const& rows, int id) { return std::find(rows.begin(), rows.end(), id) != rows.end(); }

int positionOf(std::vector<int> const& rows, int id) {
    auto const it = std::find(rows.begin(), rows.end(), id);
    return it == rows.end() ? 0 : static_cast<int>(it - rows.begin());
}

}  // namespace

int MidiConfigNav::effectiveRow(MidiConfig const& config) const {
    std::vector<int> const rows = config.visible();
    if (shows(rows, row))
        return row;
    if ((row == 9 || row == kStart) && shows(rows, 6))
        return 6;
    // Needs at least one visible row, as front() on an empty vector is undefined.
    return rows.front();
}

int MidiConfigNav::position(MidiConfig const& config) const {
    return positionOf(config.visible(), effectiveRow(config));
}

void MidiConfigNav::move(MidiConfig const& config, int delta) {
    std::vector<int> const rows = config.visible();
    // Counts from the effective row, so a turn made while the stored row is hidden starts at its
    // fallback. The ends stop the focus; it does not wrap.
    int const p = std::clamp(position(config) + delta, 0, static_cast<int>(rows.size()) - 1);
    row = rows[static_cast<std::size_t>(p)];
    scroll(config);
}

MidiConfig MidiConfigNav::changed(MidiConfig c, int delta) const {
    int const at = effectiveRow(c);
    if (at == kStart) {
        switch (part) {
            // Each part stops at its own limits without carrying: minute 58 turned by 5 gives 59
            // and leaves the hour alone. Frames are held only at 0 here, and clampFrames() follows
            // for their upper end.
            case 0: c.mtcStartH = std::clamp(c.mtcStartH + delta, 0, 23); break;
            case 1: c.mtcStartM = std::clamp(c.mtcStartM + delta, 0, 59); break;
            case 2: c.mtcStartS = std::clamp(c.mtcStartS + delta, 0, 59); break;
            default: c.mtcStartF = std::max(c.mtcStartF + delta, 0); break;
        }
        c.clampFrames();
        return c;
    }
    if (delta == 0)
        return c;
    // Rows with a few choices move one place however fast the turn, while the channel rows take
    // the whole delta. A delta of 5 takes syncIn from 0 to 1, but inChannel from 3 to 8.
    int const step = delta > 0 ? 1 : -1;
    switch (at) {
        case 0: c.port = std::clamp(c.port + step, 0, 1); break;
        case 1: c.inChannel = std::clamp(c.inChannel + delta, 0, 16); break;
        case 2: c.outChannel = std::clamp(c.outChannel + delta, 1, 16); break;
        // The direction alone decides: a turn up sets 1, a turn down sets 0, whatever the value
        // was.
        case 3: c.padIn = delta > 0 ? 1 : 0; break;
        case 4: c.padOut = std::clamp(c.padOut + step, 0, 2); break;
        case 5: c.syncIn = std::clamp(c.syncIn + step, 0, 2); break;
        case 6: c.syncOut = std::clamp(c.syncOut + step, 0, 2); break;
        case 7: c.thru = delta > 0 ? 1 : 0; break;
        case 8: c.programChange = std::clamp(c.programChange + step, 0, 1); break;
        case 9:
            c.mtcRate = std::clamp(c.mtcRate + step, 0, 3);
            c.clampFrames();
            break;
        default: break;
    }
    return c;
}

void MidiConfigNav::refocus(MidiConfig const& config) {
    // Stores the fallback as the real focus, so a row that was hidden does not regain the focus
    // when it is shown again.
    row = effectiveRow(config);
    scroll(config);
}

void MidiConfigNav::scroll(MidiConfig const& config) {
    int const count = static_cast<int>(config.visible().size());
    // Pulls the window back first in case the list got shorter, then moves it just far enough to
    // show the focus. With 10 rows, first at 0 and the focus at 8, first becomes 8 - 6 = 2.
    first = std::clamp(first, 0, std::max(count - kRows, 0));
    int const p = position(config);
    if (p < first)
        first = p;
    else if (p >= first + kRows)
        first = p - (kRows - 1);
}

void drawMidiConfig(juce::Graphics& g, MidiConfigNav const& nav, MidiConfig const& config, int w, int h,
                    bool editing) {
    std::vector<int> const ids = config.visible();
    int const at = nav.effectiveRow(config);
    bool const editingStart = editing && at == kStart;
    std::vector<SettingRow> rows;
    rows.reserve(ids.size());
    for (int id : ids) {
        SettingRow r{MidiConfig::label(id), config.text(id)};
        r.custom = editingStart && id == kStart;
        rows.push_back(std::move(r));
    }
    RowCell const startCell = [&g, &config, &nav](int, int y, int rh, int width, FieldState state) {
        drawFieldFocus(g, state, 0, y, width, rh);
        g.setFont(juce::Font(kFontLabel));
        g.setColour(fieldLabelColour(state));
        g.drawText(fieldLabelText(MidiConfig::label(kStart)), 12, y, width / 2, rh, juce::Justification::centredLeft,
                   false);
        juce::Font const font(kFontValue);
        g.setFont(font);
        // Right-aligned by the width of the whole start text, so the pieces drawn below have to
        // add up to that same text.
        int x = width - static_cast<int>(std::ceil(font.getStringWidthFloat(utf8(config.startText())))) - 10;
        int const parts[4] = {config.mtcStartH, config.mtcStartM, config.mtcStartS, config.mtcStartF};
        char const* const seps[4] = {"", ":", ":", config.mtcRate == 2 ? ";" : ":"};
        juce::Colour const accent = theme().accent;
        for (int i = 0; i < 4; ++i) {
            if (*seps[i]) {
                g.setColour(fieldValueColour(state));
                int const sw = static_cast<int>(std::ceil(font.getStringWidthFloat(seps[i])));
                g.drawText(seps[i], x, y, sw, rh, juce::Justification::centredLeft, false);
                x += sw;
            }
            char digits[16];
            std::snprintf(digits, sizeof digits, "%02d", parts[i]);
            int const dw = static_cast<int>(std::ceil(font.getStringWidthFloat(digits)));
            // The part being edited is drawn in the accent colour on a contrasting box.
            if (i == nav.part) {
                g.setColour(accent.contrasting(1.0f));
                g.fillRect(x - 1, y + 4, dw + 2, rh - 8);
                g.setColour(accent);
            } else {
                g.setColour(fieldValueColour(state));
            }
            g.drawText(digits, x, y, dw, rh, juce::Justification::centredLeft, false);
            x += dw;
        }
    };
    std::array<SoftKey, 3> const keys{SoftKey{"BACK"}, SoftKey{}, SoftKey{}};
    page::drawListPage(g, w, h, keys, "MIDI CONFIG", rows, positionOf(ids, at), editing, startCell, 0, nav.first);
}

MidiConfig MidiConfigScreenA::config() const { return calls_ ? calls_->midiConfig() : MidiConfig{}; }

void MidiConfigScreenA::shiftEncoder(int steps) { nav.move(config(), steps); }

void MidiConfigScreenA::encoder(int steps) {
    MidiConfig const next = nav.changed(config(), steps);
    if (calls_)
        calls_->setMidiConfig(next);
    // Reads the record again rather than using next, so the focus follows what the App now holds.
    nav.refocus(config());
}

void MidiConfigScreenA::push() {
    if (nav.effectiveRow(config()) != kStart)
        return;
    // With editing on, the first part is chosen. With editing off, the next part is chosen and
    // editing goes back on, until part 3, where it stays off and the field is done.
    if (panel_.editing()) {
        nav.part = 0;
    } else if (nav.part < 3) {
        ++nav.part;
        panel_.setEditing(true);
    }
}

void MidiConfigScreenA::softKey(int key, bool) {
    if (key == 0)
        nav_.popScreen();
}

void MidiConfigScreenA::draw(juce::Graphics& g, int w, int h, bool, bool editing) {
    drawMidiConfig(g, nav, config(), w, h, editing);
}

void addMidiConfigScreen(ScreenRegistry& registry, MidiConfigCalls* calls) {
    registry.set(ScreenId::midiConfig, [calls](ScreenHost& host, OpenArgs const&) {
        if (IScreen* top = host.topScreen(); top && top->id() == ScreenId::midiConfig)
            return;
        // The host serves as both navigation and panel. The entry keeps calls as a plain pointer,
        // so a non-null one must outlive the screens made here.
        host.pushScreen(std::make_unique<MidiConfigScreenA>(host, host, calls));
        host.setEditing(false);
    });
}

}  // namespace orvl
