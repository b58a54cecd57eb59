/*
 * Paints one frame of the mixer from a MixerNav: the soft keys, a run of 40-pixel strips, and
 * under them the knob band and scroll bar. The strip's kind and the pointers nav returns decide
 * which parts a strip shows; a null pan or level leaves that control out. Meter levels come
 * through a callback, for which stripLevelsOf picks a strip's figures out of an EngineStatus.
 * stopText and shortName turn a row or strip into text and draw nothing themselves.
 */
#include "screens/mixer/MixerDraw.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "model/Program.h"
#include "model/Project.h"
#include "plugins/FxCatalog.h"
#include "plugins/SlotTexts.h"
#include "screens/PadParams.h"
#include "ui/Bands.h"
#include "ui/Dialog.h"
#include "ui/Fonts.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"

namespace orvl {

namespace {

using J = juce::Justification;
using Strip = MixerNav::Strip;
using Row = MixerNav::Row;

// 39 pixels for the strip and one for the line at its right edge; a width of 320 holds eight.
constexpr int kStripW = 40;
constexpr int kTop = 28;      // below the soft-key band
constexpr int kBottom = 52;   // the knob band
constexpr int kTopBoxW = 38;

// lround takes halves away from zero, so 5.5 becomes 6 and -5.5 becomes -6.
int nearest(double v) { return static_cast<int>(std::lround(v)); }

// "K3", "T12", "U1/2": a letter and a number or text, written without the
// string concatenation GCC 12 warns about.
std::string lettered(char letter, std::string const& rest) {
    std::string s(1, letter);
    s.append(rest);
    return s;
}

// Asked both for the send text and for the send bars, so a kind added here gains both.
bool hasSends(int kind) { return kind == Strip::Pad || kind == Strip::Track || kind == Strip::Program; }

// The text in the strip's top box: its route, "COMP" for the main output, "Trk" for a program.
std::string topText(MixerNav const& nav, Strip s) {
    switch (s.kind) {
        case Strip::Main: return "COMP";
        case Strip::OutPair: return {};
        case Strip::Program: return "Trk";
        default: {
            std::uint8_t d = 0, sub = 0, bits = 3;
            return nav.routeOf(s, d, sub, bits) ? pm::route::shortText(d, sub, bits) : std::string();
        }
    }
}

juce::Font smallFont() { return juce::Font(kFontSmall); }

void box(juce::Graphics& g, int x, int y, int w, int h, juce::Colour c, int thick = 1) {
    g.setColour(c);
    g.drawRect(x, y, w, h, thick);
}

// A meter bar and its peak mark, drawn up from `base`.
void meter(juce::Graphics& g, int x, int base, int span, float level, float peak) {
    Theme const& t = theme();
    if (level > 1e-6f) {
        int const bar = nearest(span * panelMeterPos(level));
        g.setColour(t.wave);
        g.fillRect(x, base - bar, 4, bar);
    }
    if (peak > 1e-6f) {
        // The mark is two pixels high and drawn down from this point, so a height of at least 2
        // keeps it from dropping below the base.
        int const up = std::max(nearest(span * panelMeterPos(peak)), 2);
        g.setColour(peak >= 1.0f ? t.warn : t.text);
        g.fillRect(x, base - up, 4, 2);
    }
}

}  // namespace

// Indexes are handled by kind: a pad, track or program out of range gives empty levels, while
// returns, buses and output pairs are clamped, so bus index 9 reads bus 7.
StripLevels stripLevelsOf(EngineStatus const& st, Project const& project, Strip const& s, std::uint32_t programId) {
    auto of = [](EngineStatus::Meter4 const& m) { return StripLevels{m[0], m[1], m[2], m[3]}; };
    int const i = s.index;
    switch (s.kind) {
        case Strip::Pad:
            // The status holds pad levels for one program at a time. If that isn't the program
            // asked for, its figures would light the wrong pads, so the strip stays empty. Id 0
            // counts as no program.
            if (programId == 0 || programId != st.padProgramId || i < 0 || i >= 128)
                return {};
            return {st.padVoiceLevel[static_cast<std::size_t>(i)], st.padVoicePeak[static_cast<std::size_t>(i)],
                    st.padLevel[static_cast<std::size_t>(i)], st.padPeak[static_cast<std::size_t>(i)]};
        case Strip::Track:
            return i >= 0 && i < 128 ? of(st.stripMeters[static_cast<std::size_t>(i)]) : StripLevels{};
        case Strip::Return: return of(st.returnMeters[static_cast<std::size_t>(std::clamp(i, 0, 3))]);
        case Strip::Bus: return of(st.busMeters[static_cast<std::size_t>(std::clamp(i, 0, 7))]);
        case Strip::OutPair: return of(st.outPairMeters[static_cast<std::size_t>(std::clamp(i, 0, 7))]);
        case Strip::Main: return of(st.mainMeters);
        case Strip::Program: {
            if (i < 0 || i >= static_cast<int>(project.programs.size()))
                return {};
            // The strip's index is a place in the project's list, but the meters are tagged by
            // program id, so the index is turned into an id and searched for. A program without a
            // meter gives empty levels.
            std::uint32_t const id = project.programs[static_cast<std::size_t>(i)].id;
            for (EngineStatus::ProgramMeter const& m : st.programMeters)
                if (m.programId == id && id != 0)
                    return of(m.levels);
            return {};
        }
        default: return {};
    }
}

namespace mixdraw {

void stopText(MixerNav const& nav, MixerNav::Strip const& strip, MixerNav::Row row, std::string& label,
              std::string& value) {
    label = MixerNav::rowLabel(row);
    // Cleared first because a row may have nothing to say, such as pan on a strip without one, and
    // the caller's old text must not remain.
    value.clear();
    switch (row.kind) {
        case Row::Pan:
            if (float const* pan = nav.panOf(strip))
                value = pm::text(Prm::Pan, *pan);
            break;
        case Row::Fx:
            // A missing slot and a slot with an empty id both read "Empty"; the bypass note is
            // added only to a filled one.
            if (FxSlot const* slot = nav.fx(strip, row.index); slot && !slot->id.empty())
            {
                value = fxp::slotName(*slot);
                if (slot->bypass)
                    value.append(" (bypassed)");
            }
            else
                value = "Empty";
            break;
        case Row::Send:
            // The kind is tested before nav is asked, so a strip without sends leaves the value
            // blank. A send of 0.126 reads 13.
            if (float const* send = hasSends(strip.kind) ? nav.sendOf(strip, row.index) : nullptr)
                value = std::to_string(nearest(*send * 100.0));
            break;
        case Row::Out: {
            // These are filled by routeOf and count only when it returns true; without a route the
            // text is "Out 1/2". Destination 1 is a bus, shown by its strip name, with sub held to
            // 7, the last of the eight buses.
            std::uint8_t d = 0, sub = 0, bits = 3;
            if (!nav.routeOf(strip, d, sub, bits))
                value = "Out 1/2";
            else if (d == 1)
                value = nav.stripName({Strip::Bus, std::min<int>(sub, 7)});
            else
                value = pm::route::text(d, sub, bits);
            break;
        }
        case Row::Name: value = nav.stripName(strip); break;
        default: break;
    }
}

// A return or bus goes by its own name if it has one, otherwise by a letter and a number counted
// from one: return index 2 is "R3". Pads of a keygroup program are numbered with K instead of
// using the pad label.
std::string shortName(MixerNav const& nav, int kind, int index) {
    Project const* p = nav.project;
    switch (kind) {
        case Strip::Pad:
            if (nav.program && nav.program->type == ProgramType::Keygroup)
                return lettered('K', std::to_string(index + 1));
            return padLabel(index);
        case Strip::Track: return lettered('T', std::to_string(index + 1));
        case Strip::Return:
            if (p && index >= 0 && index < 4 && !p->returns[static_cast<std::size_t>(index)].name.empty())
                return p->returns[static_cast<std::size_t>(index)].name;
            return lettered('R', std::to_string(index + 1));
        case Strip::Bus:
            if (p && index >= 0 && index < 8 && !p->buses[static_cast<std::size_t>(index)].name.empty())
                return p->buses[static_cast<std::size_t>(index)].name;
            return lettered('B', std::to_string(index + 1));
        case Strip::Main: return "1/2";
        case Strip::OutPair: return lettered('U', pm::route::outName(static_cast<std::uint8_t>(index + 1), 3, false));
        case Strip::Program: return nav.stripName({kind, index});
        default: return {};
    }
}

}  // namespace mixdraw

void drawMixer(juce::Graphics& g, MixerNav const& navIn, int w, int h, bool editing, bool shift,
               StripLevelsFn const& levels, std::string const& note) {
    Theme const& t = theme();
    g.fillAll(t.base);
    MixerNav& nav = const_cast<MixerNav&>(navIn);  // keeps the row and the first column valid, as every reader does
    // Has to come before the focus tests, which compare nav.row with the rows of the selected
    // strip.
    nav.fitRow();
    int const n = nav.count();
    Strip const sel = nav.selStrip();
    FxSlot const* focused = nav.focusedSlot();
    bool const focusedFx = focused && !focused->id.empty();

    std::array<SoftKey, 3> keys;
    keys[0].text = "BACK";
    if (!shift) {
        keys[1].text = MixerNav::pageTitle(nav.page);
        keys[1].options = MixerNav::kPages;
        keys[1].chosen = nav.page;
        // The bypass key appears only while the cursor is on a filled slot; on other rows the
        // third key is left as it was built.
        if (focusedFx) {
            keys[2].text = focused->bypass ? "BYPASS ON" : "BYPASS OFF";
            keys[2].options = 2;
            keys[2].chosen = focused->bypass ? 1 : 0;
        }
    } else {
        // With no strips sel stands for nothing, so the count is tested before canMute.
        bool const can = n > 0 && nav.canMute(sel);
        keys[1].text = "MUTE";
        keys[2].text = "SOLO";
        keys[1].dim = keys[2].dim = !can;
    }
    drawSoftKeyBand(g, w, keys);

    int const bandH = h - 80;  // the strips' height between the bands
    if (n == 0) {
        g.setColour(t.textDim);
        g.setFont(juce::Font(kFontValue));
        g.drawText(nav.page == 0 ? "No pads" : nav.page == 1 ? "No programs" : "No tracks", 0, kTop, w, bandH,
                   J::centred, false);
    } else {
        // Never below one, so a very narrow window still has a column to scroll by. At width 320
        // with the first column at 3, columns 3 to 10 are shown.
        int const visible = std::max(w / kStripW, 1);
        int const firstCol = nav.firstShown(visible);
        int const lastCol = std::min(n, firstCol + visible);

        // One top-box font and one name font serve the whole frame: the smallest any strip needs.
        juce::Font topFont = smallFont(), nameFont = smallFont();
        for (int c = firstCol; c < lastCol; ++c) {
            Strip const s = nav.stripAt(nav.page, c);
            if (std::string const top = topText(nav, s); !top.empty()) {
                juce::Font const f = fontToFit(smallFont(), utf8(top), kTopBoxW);
                if (f.getHeight() < topFont.getHeight())
                    topFont = f;
            }
            // Only these two kinds share nameFont, so only they are measured; the other names are
            // fitted one by one when drawn.
            if (s.kind == Strip::Main || s.kind == Strip::OutPair) {
                juce::Font const f = fontToFit(smallFont(), utf8(mixdraw::shortName(nav, s.kind, s.index)), kTopBoxW);
                if (f.getHeight() < nameFont.getHeight())
                    nameFont = f;
            }
        }

        int const span = h - 180;  // meter and fader travel
        // Base minus span is 91 at any height, the top of the meter and fader tracks. A height of
        // 240 gives a span of 60 and a base of 151.
        int const meterBase = h - 89;
        for (int c = firstCol; c < lastCol; ++c) {
            int const x = kStripW * (c - firstCol);
            // Reached only when w is under 40, where visible was raised to one strip that doesn't
            // fit.
            if (x + 39 >= w)
                break;
            Strip const s = nav.stripAt(nav.page, c);
            bool const isSel = s == sel;
            auto const focusOn = [&](Row r) { return isSel && nav.row == r; };

            // Painted first, as it fills the strip's whole height and would cover whatever was
            // there.
            if (isSel) {
                g.setColour(t.surface);
                g.fillRect(x, kTop, kStripW, bandH);
            }
            g.setColour(t.line);
            g.fillRect(x + 39, kTop, 1, h - kBottom - kTop);

            if (nav.canMute(s)) {
                g.setFont(smallFont());
                // k = 0 is mute and k = 1 solo, the flag's second argument; a null flag is drawn
                // as off.
                for (int k = 0; k < 2; ++k) {
                    bool const* f = nav.flag(s, k == 1);
                    bool const on = f && *f;
                    int const bx = k == 0 ? x + 3 : x + 20;
                    if (on) {
                        g.setColour(k == 0 ? t.warn : t.multi);
                        g.fillRect(bx, h - 87, 16, 16);
                    } else {
                        box(g, bx, h - 87, 16, 16, t.line);
                    }
                    g.setColour(on ? t.base : t.textDim);
                    g.drawText(k == 0 ? "M" : "S", bx, h - 87, 16, 16, J::centred, false);
                }
            }

            // Name.
            juce::String const name = utf8(mixdraw::shortName(nav, s.kind, s.index));
            // Only returns and buses highlight their name; on other kinds the Name row leaves it
            // in its usual colours.
            bool const nameFocus = focusOn({Row::Name, 0}) && (s.kind == Strip::Return || s.kind == Strip::Bus);
            if (nameFocus) {
                g.setColour(t.accent);
                g.fillRect(x + 2, h - 70, 36, 18);
            }
            g.setColour(nameFocus ? t.base : isSel ? t.accent : t.text);
            if (s.kind == Strip::Main || s.kind == Strip::OutPair) {
                g.setFont(nameFont);
                g.drawText(name, x + 1, h - 70, 38, 18, J::centred, false);
            } else {
                g.setFont(smallFont());
                g.drawFittedText(name, x + 1, h - 70, 38, 18, J::centred, 1, 1.0f);
            }

            // Top box.
            if (std::string const top = topText(nav, s); !top.empty() || s.kind == Strip::Main) {
                // One box serves two rows, the main output's compressor and the other strips'
                // route. While editing it is filled and its text inverted; with the cursor merely
                // on it, it is outlined. Sends and pan follow the same scheme.
                bool const boxFocus = focusOn({Row::Comp, 0}) || focusOn({Row::Out, 0});
                if (boxFocus && editing) {
                    g.setColour(t.accent);
                    g.fillRect(x + 1, 29, 38, 14);
                } else if (boxFocus) {
                    box(g, x + 1, 29, 38, 14, t.accent);
                }
                g.setColour(boxFocus && editing ? t.base : s.kind == Strip::Program ? t.textDim : t.text);
                g.setFont(topFont);
                g.drawText(utf8(top), x + 1, 29, 38, 14, J::centred, false);
            }

            // Sends.
            if (hasSends(s.kind))
                for (int i = 0; i < 4; ++i) {
                    bool const f = focusOn({Row::Send, i});
                    if (f && editing) {
                        g.setColour(t.accent);
                        g.fillRect(x + 3 + 8 * i, 44, 10, 15);
                    } else if (f) {
                        box(g, x + 3 + 8 * i, 44, 10, 15, t.accent);
                    }
                    g.setColour(f && editing ? t.base : t.line);
                    g.fillRect(x + 5 + 8 * i, 46, 6, 11);
                    float const* send = nav.sendOf(s, i);
                    // The bar grows up from the bottom of an 11-pixel well: a send of 0.5 gives
                    // 5.5, rounded to 6, so it starts at y 51. A missing send leaves the well
                    // empty.
                    int const fill = send ? nearest(std::clamp(*send, 0.0f, 1.0f) * 11.0) : 0;
                    g.setColour(t.fader);
                    g.fillRect(x + 5 + 8 * i, 46 + 11 - fill, 6, fill);
                }

            // Insert slots.
            int const slots = s.kind == Strip::Return ? 2 : 4;
            int const slotX = s.kind == Strip::Return ? x + 10 : x + 1;
            for (int i = 0; i < slots; ++i) {
                int const sx = slotX + 9 * i;
                FxSlot const* slot = nav.fx(s, i);
                bool const used = slot && !slot->id.empty();
                // A bypassed effect keeps its coloured outline but loses the fill, which tells it
                // from an empty slot's grey one.
                if (used && !slot->bypass) {
                    g.setColour(t.fx);
                    g.fillRoundedRectangle(static_cast<float>(sx + 2), 61.0f, 7.0f, 12.0f, 1.5f);
                }
                g.setColour(used ? t.fx : t.line);
                // The half-pixel offsets centre the one-pixel stroke on whole pixels, so the
                // outline stays sharp.
                g.drawRoundedRectangle(static_cast<float>(sx) + 2.5f, 61.5f, 6.0f, 11.0f, 1.5f, 1.0f);
                if (focusOn({Row::Fx, i}))
                    box(g, sx, 59, 11, 16, t.accent, editing ? 2 : 1);
            }

            // Pan.
            if (float const* pan = nav.panOf(s)) {
                if (focusOn({Row::Pan, 0})) {
                    if (editing) {
                        g.setColour(t.accent);
                        g.fillRect(x + 1, 76, 38, 12);
                    } else {
                        box(g, x + 1, 76, 38, 12, t.accent);
                    }
                }
                bool const inverted = focusOn({Row::Pan, 0}) && editing;
                g.setColour(inverted ? t.base : t.line);
                g.fillRect(x + 5, 82, 30, 1);
                g.fillRect(x + 20, 79, 1, 7);
                g.setColour(inverted ? t.base : t.pan);
                // Pan -1 to 1 maps to 0 to 30 pixels, and the 3 taken off centres the 7-pixel
                // handle. Pan 0 puts it at x + 17, with its middle on the centre mark at x + 20.
                g.fillRect(x + 5 + nearest((std::clamp(*pan, -1.0f, 1.0f) + 1.0) * 15.0) - 3, 79, 7, 7);
            }

            // Meters.
            StripLevels const lv = levels ? levels(s) : StripLevels{};
            g.setColour(t.inset);
            g.fillRect(x + 10, 91, 4, span);
            g.fillRect(x + 26, 91, 4, span);
            meter(g, x + 10, meterBase, span, lv.left, lv.leftPeak);
            meter(g, x + 26, meterBase, span, lv.right, lv.rightPeak);

            // Fader.
            g.setColour(t.line);
            g.fillRect(x + 19, 91, 2, span);
            if (float const* level = nav.levelOf(s)) {
                double const p = std::clamp(pm::toPos(Prm::Level, *level), 0.0, 1.0);
                // The clamp keeps the 4-pixel handle inside the track. At height 240, position 0.5
                // gives y 119, position 1 would give 89 and is held at 91, and position 0 would
                // give 149 and is held at 147.
                int const y = std::min(std::max(91, h - 91 - nearest(span * p)), h - 93);
                g.setColour(isSel ? t.fader : t.text);
                if (isSel)
                    g.fillRect(x + 14, y, 12, 4);
                else
                    g.fillRect(x + 16, y, 8, 4);
            }

            // Drawn after the strip's contents so that none of them cuts into the frame.
            if (isSel)
                box(g, x, kTop, kStripW, bandH, t.accent, 2);
        }

        // The note belongs to the selected strip, so it is left out when that strip is scrolled
        // away or doesn't fit the width.
        if (!note.empty() && nav.selColumn() >= firstCol && nav.selColumn() < lastCol &&
            kStripW * (nav.selColumn() - firstCol) + 39 < w)
            dlg::note(g, note, w, (h + 5) / 2, 20);

        // The first knob decides for the whole band: without a parameter on it nothing is drawn. A
        // later knob without one leaves its cell blank, and an effect the catalogue doesn't know
        // shows labels without values.
        if (nav.knobParam(0)) {
            std::array<KnobCell, 3> cells;
            FxPlugin const* pl = focused ? FxCatalog::get().find(focused->id) : nullptr;
            for (int k = 0; k < 3; ++k)
                if (FxParam const* p = nav.knobParam(k)) {
                    cells[static_cast<std::size_t>(k)].label = p->name;
                    if (pl)
                        cells[static_cast<std::size_t>(k)].value = pl->text(p->id, nav.fxValue(*p), *focused);
                }
            drawKnobBand(g, w, h, cells, shift, -1);
        }

        // This test also keeps the division by n - visible from being by zero. With 20 strips, 8
        // shown and a width of 320, the thumb is 128 wide and has 192 to travel, so first column 3
        // puts it at 48 and column 12 at the right edge.
        if (n > visible) {
            g.setColour(t.line);
            g.fillRect(0, h - 51, w, 3);
            int const thumb = std::max(8, visible * w / n);
            int const tx = std::min(w - thumb, nearest(static_cast<double>(w - thumb) * firstCol / (n - visible)));
            g.setColour(t.textDim);
            g.fillRect(tx, h - 51, thumb, 3);
        }
    }
}

}  // namespace orvl
