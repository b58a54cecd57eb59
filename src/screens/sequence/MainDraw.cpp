/*
 * Paints one frame of the Main screen from a MainView. drawMainScreen works from top to bottom:
 * soft-key band, progress strip, the two split rows, the panel and the knob band. The numbers 0 to
 * 4 in view.focus tie the parts together, since stateOf compares them with each row half and the
 * panel, while mainSoftKeyLabels picks the key texts from the same number. Later blocks paint over
 * earlier ones, so the order of the calls matters.
 */
#include "screens/sequence/MainDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sequencer/TimeBase.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/Page.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"

namespace orvl {

namespace {

// Halves round away from zero, so 11.5 gives 12 and -11.5 gives -12, which keeps waves symmetric
// about their middle line.
int nearest(double x) { return static_cast<int>(std::lround(x)); }

// A fixed-width face keeps the running position from changing width as its digits change.
juce::Font chivoNow() { return juce::Font("Chivo Mono", kFontNow, juce::Font::plain); }

// `editing` counts only for the place that has the focus; the other places stay normal.
FieldState stateOf(MainView const& v, int place, bool editing) {
    if (v.focus != place)
        return FieldState::normal;
    return editing ? FieldState::editing : FieldState::focused;
}

std::string bbt(MainView const& v) { return bbtText(v.bar, v.beat, v.tick); }

void drawTempoCell(juce::Graphics& g, int w, double tempo) {
    juce::String const text = utf8(tempoText(tempo));
    juce::Font const font = bandFont(kFontLabel);
    float const t = font.getStringWidthFloat(text);
    float const x0 = (static_cast<float>(w) / 3.0f - (t + 15.14433f)) * 0.5f;
    Theme const& th = theme();
    drawMetronome(g, x0, 6.3f, 12.0f, th.text, th.chrome != 0 ? th.base : th.inset, false);
    g.setColour(th.text);
    g.setFont(font);
    g.drawText(text, juce::Rectangle<float>(x0 + 10.14433f + 5.0f, 3.0f, t + 2.0f, 20.0f),
               juce::Justification::centredLeft, false);
}

// The sign sits just left of the middle of the first row, its centre at w / 2 - 17. The arrowhead
// is centred on y 35.5, the top edge of the loop outline.
void drawLoopSign(juce::Graphics& g, int w, bool on) {
    float const c = static_cast<float>(w / 2 - 28) + 11.0f;
    juce::Colour const colour = on ? theme().accent : theme().textDim.withAlpha(0.45f);
    g.setColour(colour);
    g.drawRoundedRectangle(c - 7.0f, 35.5f, 14.0f, 9.0f, 4.5f, 1.8f);
    juce::Path tri;
    tri.addTriangle(c + 1.0f, 32.3f, c + 1.0f, 38.7f, c + 5.0f, 35.5f);
    g.fillPath(tri);
}

// Draws one pixel column per pair, where first is the lowest and second the highest sample value.
// `count` must not exceed cols.size(), as nothing here checks it.
void drawColumns(juce::Graphics& g, std::vector<std::pair<float, float>> const& cols, std::size_t count, int x0,
                 int middle, int half) {
    g.setColour(theme().wave);
    for (std::size_t j = 0; j < count; ++j) {
        int const hi = nearest(std::clamp(cols[j].second, -1.0f, 1.0f) * half);
        int const lo = nearest(std::clamp(cols[j].first, -1.0f, 1.0f) * half);
        // The + 1 keeps a one-pixel line for silence. With middle 161 and half 23, the pair (-0.5,
        // 0.25) gives lo -12 and hi 6, so the column starts at y 155 and is 19 high.
        g.fillRect(x0 + static_cast<int>(j), middle - hi, 1, hi - lo + 1);
    }
}

}  // namespace

char const* timeSigScopeLabel(int scope) {
    switch (scope) {
    case 1:
        return "THIS BAR";
    case 2:
        return "TO END";
    default:
        return "ALL BARS";
    }
}

// With SHIFT, places 1 and 4 have no actions and get three empty labels.
std::array<std::string, 3> mainSoftKeyLabels(int focus, bool shift, int timeSigScope) {
    if (shift) {
        switch (focus) {
        case 0:
            return {"ACTIONS", "SAVE SEQ", "DELETE SEQ"};
        case 2:
            return {"ACTIONS", "", "DELETE TRK"};
        case 3:
            return {"ACTIONS", "SAVE PGM", "DELETE PGM"};
        default:
            return {"", "", ""};
        }
    }
    switch (focus) {
    case 0:
        return {"TEMPO", "LOAD SEQ", "ADD SEQ"};
    case 1:
        return {"TEMPO", timeSigScopeLabel(timeSigScope), ""};
    case 2:
        return {"TEMPO", "", "ADD TRACK"};
    case 3:
        return {"TEMPO", "LOAD PGM", "ADD PGM"};
    default:
        return {"TEMPO", "TRACK MIX", "PAD MIX"};
    }
}

std::string tempoText(double bpm) {
    char buf[32];
    // The small addend stops a product that lands a hair under a whole hundredth from being cut
    // one hundredth too low. 120.999 still gives "120.99".
    std::snprintf(buf, sizeof buf, "%.2f", std::floor(bpm * 100.0 + 0.000001) / 100.0);
    return buf;
}

// Each block starts where the one above ends: 28 + 53 = 81, 81 + 53 = 134, and the panel ends at
// 134 + 54 = 188. Changing one height means moving everything below it.
void drawMainScreen(juce::Graphics& g, MainView const& v, int w, int h, bool shift, bool editing) {
    using namespace detail_main_screen;
    Theme const& th = theme();
    g.fillAll(th.base);

    std::array<std::string, 3> const labels = mainSoftKeyLabels(v.focus, shift, v.timeSigScope);
    if (shift) {
        drawSoftKeyLabels(g, w, labels[0], labels[1], labels[2]);
    } else {
        // keys[0] stays without text because drawTempoCell fills that third, after the band so
        // that it lands on top.
        std::array<SoftKey, 3> keys;
        keys[1].text = labels[1];
        keys[2].text = labels[2];
        if (v.focus == 1) {
            keys[1].options = 3;
            // The clamp keeps the chosen mark within the three options, as timeSigScopeLabel also
            // accepts other values.
            keys[1].chosen = std::clamp(v.timeSigScope, 0, 2);
        }
        drawSoftKeyBand(g, w, keys);
        drawTempoCell(g, w, v.tempo);
    }

    // The length test guards the division. At w 240, position 960 of 3840 fills 60 pixels, and the
    // min stops the strip at full width.
    if (v.seqLength != 0) {
        int const width = nearest(w * std::min(1.0, static_cast<double>(v.seqPos) / v.seqLength));
        if (width > 0) {
            g.setColour(th.accent);
            g.fillRect(0, 26, width, 2);
        }
    }

    std::string const seqValue = (v.next ? "Next: " : "") + std::to_string(v.seqIndex + 1) + " " +
                                 (v.seqName.empty() ? std::string("Sequence") : v.seqName);
    drawRow(g, 28, 53, w, stateOf(v, 0, editing), stateOf(v, 1, editing), "SEQUENCE", seqValue, "NOW", bbt(v), false);
    // Must follow drawRow, which fills the row's background and would erase the sign.
    drawLoopSign(g, w, v.loopOn);
    std::string const trackValue =
        std::to_string(v.trackIndex + 1) + " " + (v.trackName.empty() ? std::string("Track") : v.trackName);
    drawRow(g, 81, 53, w, stateOf(v, 2, editing), stateOf(v, 3, editing), "TRACK", trackValue, "PROGRAM",
            v.programName.empty() ? std::string("None") : v.programName, true);
    drawPanel(g, 134, 54, w, v, stateOf(v, 4, editing));

    std::array<KnobCell, 3> cells;
    cells[0] = {"BARS", std::to_string(v.bars), "BARS FINE", std::to_string(v.bars)};
    cells[1] = {"TC", v.tcLabel == "OFF" ? std::string("Off") : v.tcLabel, "TIME SIG",
                std::to_string(v.sigNum) + "/" + std::to_string(v.sigDen)};
    char shiftText[16];
    // Only positive values need an explicit plus: 3 prints "+3", 0 prints "0" and -3 prints "-3".
    std::snprintf(shiftText, sizeof shiftText, v.shiftTiming >= 1 ? "+%d" : "%d", v.shiftTiming);
    cells[2] = {"SWING", std::to_string(v.swing) + "%", "SHIFT TIMING", shiftText};
    drawKnobBand(g, w, h, cells, shift, -1);
}

namespace detail_main_screen {

// A row splits at w / 2 as soon as the right side has a label or a value; otherwise the left field
// takes the full width. The separator goes on last so that the focus drawing cannot cover it.
void drawRow(juce::Graphics& g, int y, int height, int w, FieldState leftState, FieldState rightState,
             std::string const& leftLabel, std::string const& leftValue, std::string const& rightLabel,
             std::string const& rightValue, bool plainFont) {
    g.setColour(theme().base);
    g.fillRect(0, y, w, height);
    bool const split = !rightLabel.empty() || !rightValue.empty();
    int const m = split ? w / 2 : w;
    drawFieldFocus(g, leftState, 0, y, m, height);
    if (split)
        drawFieldFocus(g, rightState, m, y, w - m, height);
    auto const left = juce::Justification::centredLeft;
    g.setFont(kitFont(kFontLabel));
    g.setColour(fieldLabelColour(leftState));
    g.drawText(fieldLabelText(utf8(leftLabel)), 10, y + 2, m - 16, 20, left, false);
    if (split) {
        g.setColour(fieldLabelColour(rightState));
        g.drawText(fieldLabelText(utf8(rightLabel)), m + 10, y + 2, w - m - 20, 20, left, false);
    }
    g.setFont(kitFont(kFontValue));
    g.setColour(fieldValueColour(leftState));
    fitTextLog(g, utf8(leftValue), m - 16, 1);
    g.drawText(utf8(leftValue), 10, y + 21, m - 16, height - 22, left, false);
    if (split) {
        g.setFont(plainFont ? kitFont(kFontValue) : chivoNow());
        g.setColour(fieldValueColour(rightState));
        g.drawText(utf8(rightValue), m + 10, y + 21, w - m - 20, height - 22, left, false);
    }
    g.setColour(theme().line);
    g.fillRect(0, y + height - 1, w, 1);
}

// Pages 0, 1, 2 and 4 have their own case, and other values show the 32 bands. With height 54 at y
// 134, top is 138, bottom 185, d 47, middle 161 and half 23.
void drawPanel(juce::Graphics& g, int y, int height, int w, MainView const& v, FieldState state) {
    Theme const& th = theme();
    g.setColour(th.base);
    g.fillRect(0, y, w, height);
    drawFieldFocus(g, state, 0, y, w, height);
    int const top = y + 4;
    int const bottom = y + height - 3;
    int const d = height - 7;
    int const middle = (top + bottom) / 2;
    int const half = d / 2;
    switch (v.panelPage) {
    case 0: {
        // Without a drum program the panel keeps only its background and focus drawing.
        if (!v.isDrum)
            return;
        // At w 240 a column is 13.75 wide and its bar 8, centred in the column. A pad without
        // sound leaves its column empty, so the others keep their places.
        double const c = (w - 20) / 16.0;
        int const b = std::max(4, static_cast<int>(0.62 * c));
        for (int i = 0; i < 16; ++i) {
            auto const k = static_cast<std::size_t>(i);
            if (!v.padHasSound[k])
                continue;
            int const x = 10 + nearest(i * c + (c - b) / 2.0);
            g.setColour(th.inset);
            g.fillRect(x, top, b, d);
            int const lv = nearest(d * panelMeterPos(v.padLevel[k]));
            g.setColour(th.wave);
            g.fillRect(x, bottom - lv, b, lv);
            if (v.padPeak[k] > 0.000001f) {
                g.setColour(th.text);
                // At least 2 pixels up, so the 2-pixel mark of a very quiet peak stays above the
                // bottom edge.
                g.fillRect(x, bottom - std::max(2, nearest(d * panelMeterPos(v.padPeak[k]))), b, 2);
            }
        }
        return;
    }
    case 1: {
        // Two bars and the 3-pixel gap fill the inner height: 22 + 3 + 22 = 47 for height 54.
        int const r = (height - 10) / 2;
        for (int ch = 0; ch < 2; ++ch) {
            auto const k = static_cast<std::size_t>(ch);
            int const row = top + ch * (r + 3);
            g.setFont(kitFont(kFontSmall));
            g.setColour(th.textDim);
            g.drawText(ch == 0 ? "L" : "R", 6, row - 3, 14, r + 6, juce::Justification::centredLeft, false);
            g.setColour(th.inset);
            g.fillRect(20, row, w - 24, r);
            g.setColour(th.wave);
            g.fillRect(20, row, nearest((w - 24) * panelMeterPos(v.outLevel[k])), r);
            if (v.outPeak[k] > 0.000001f) {
                g.setColour(th.text);
                // The limit w - 26 makes the 2-pixel mark end at w - 4, exactly where the bar's
                // background ends.
                g.fillRect(20 + std::min(nearest((w - 24) * panelMeterPos(v.outPeak[k])), w - 26), row, 2, r);
            }
        }
        return;
    }
    case 2: {
        g.setColour(th.inset);
        g.fillRect(4, top, w - 8, d);
        int const n = static_cast<int>(v.mixWave.size());
        // Right-aligned: the last column ends at the box's right edge, and a short wave leaves the
        // left part empty.
        drawColumns(g, v.mixWave, v.mixWave.size(), w - n - 4, middle, half);
        return;
    }
    case 4: {
        g.setColour(th.inset);
        g.fillRect(4, top, w - 8, d);
        // The max with 0 comes before the cast, because a negative width would turn into a huge
        // unsigned count.
        std::size_t const n = std::min(static_cast<std::size_t>(std::max(w - 8, 0)), v.padWave.size());
        drawColumns(g, v.padWave, n, 4, middle, half);
        // A negative playPos means there is no playhead. Otherwise it is a fraction of the box
        // width, limited so that the mark stays inside the box.
        if (v.playPos >= 0) {
            g.setColour(th.playhead);
            g.fillRect(4 + std::min(nearest((w - 8) * v.playPos), w - 10), top, 2, d);
        }
        return;
    }
    default: {
        g.setColour(th.inset);
        g.fillRect(10, top, w - 20, d);
        double const l = (w - 20) / 32.0;
        int const bw = std::max(2, static_cast<int>(l - 2));
        for (int i = 0; i < 32; ++i) {
            auto const k = static_cast<std::size_t>(i);
            int const x = 10 + nearest(i * l + 1);
            // Maps -60..0 linearly onto the inner height: -15 gives 45 / 60 * 47 = 35.25, so 35
            // pixels.
            int const kh = nearest((std::clamp(v.bandLevel[k], -60.0f, 0.0f) + 60.0f) / 60.0f * d);
            g.setColour(th.wave);
            g.fillRect(x, bottom - kh, bw, kh);
            // A peak at the -60 floor gets no mark.
            if (v.bandPeak[k] > -60.0f) {
                g.setColour(th.text);
                g.fillRect(x, bottom - std::max(2, nearest((std::clamp(v.bandPeak[k], -60.0f, 0.0f) + 60.0f) / 60.0f * d)),
                           bw, 2);
            }
        }
        return;
    }
    }
}

}  // namespace detail_main_screen
}  // namespace orvl
