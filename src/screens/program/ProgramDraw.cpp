/*
 * Paints the program edit screen from the state of its ProgramModeNav and keeps nothing between
 * frames. drawProgramMode is the way in: it clears the background, draws the soft keys and the
 * context line, hands the middle to the painter of the current tab, and ends with the knob and
 * slider bands. The tab painters share hasSlider, which decides whether their content must leave
 * room on the left. Focus and mixed values come from the nav, while editing and shift are passed
 * in by the caller.
 */
#include "screens/program/ProgramDraw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "model/PadCutoff.h"
#include "model/Project.h"
#include "model/Sample.h"
#include "screens/PadParams.h"
#include "screens/program/ProgramModeNav.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/NameField.h"
#include "ui/ProgramIcons.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"

namespace orvl {

namespace pmdraw {

namespace {

// Editing changes the look of the focused field only; the rest stay normal while an edit is under
// way.
FieldState stateOf(bool focused, bool editing) {
    return !focused ? FieldState::normal : editing ? FieldState::editing : FieldState::focused;
}

juce::Colour labelColour(FieldState s) {
    Theme const& t = theme();
    return s == FieldState::editing ? t.accent.contrasting(1.0f).withAlpha(0.7f) : t.textDim;
}

char const* labelOf(Prm p) { return pm::paramDef(p).label; }

int tabIndex(PTab t) { return static_cast<int>(t); }

// The second soft-key group holds ROUTE, FX and MIX.
int groupOf(PTab t) { return t == PTab::Route || t == PTab::Fx || t == PTab::Mix ? 2 : 1; }

// Without shift, the second and third keys each stand for a group of tabs. The key of the current
// group is lit and shows the current tab and its place among the group's tabs; the other shows the
// first tab of its group. With shift, the keys show actions instead, and the third depends on
// whether the Colors tab is open.
void drawSoftKeys(juce::Graphics& g, ProgramModeNav const& nav, int width, bool shift) {
    std::array<SoftKey, 3> keys;
    if (shift) {
        keys[0].text = "ACTIONS";
        keys[1].text = "PROGRAM";
        if (nav.tab == PTab::Colors) {
            keys[2].text = "SET DEFAULT";
        } else {
            keys[2] = {nav.allPads ? "ALL PADS" : "ONE PAD", 2, nav.allPads ? 1 : 0};
        }
        drawSoftKeyBand(g, width, keys);
        return;
    }
    keys[0] = {nav.programSide ? "PROGRAM" : "PAD", 2, nav.programSide ? 1 : 0};
    bool const kg = nav.keygroupProgram();
    int const current = groupOf(nav.tab);
    for (int group = 1; group <= 2; ++group) {
        std::vector<PTab> const& tabs = groupTabs(group, kg, nav.programSide);
        SoftKey& key = keys[static_cast<std::size_t>(group)];
        // A group without tabs for this kind of program leaves its key blank; front() below needs
        // at least one.
        if (tabs.empty())
            continue;
        key.options = static_cast<int>(tabs.size());
        if (group == current) {
            auto const at = std::find(tabs.begin(), tabs.end(), nav.tab);
            key.text = tabName(nav.tab);
            key.chosen = at == tabs.end() ? -1 : static_cast<int>(at - tabs.begin());
            key.lit = true;
        } else {
            key.text = tabName(tabs.front());
        }
    }
    drawSoftKeyBand(g, width, keys);
}

}  // namespace

// Relies on the order of PTab: tabs placed after Mix get no slider, whatever controlFor returns. A
// tab added to the enum must go on the right side of Mix.
bool hasSlider(ProgramModeNav const& nav) {
    return tabIndex(nav.tab) <= tabIndex(PTab::Mix) && nav.controlFor(3, false) != Prm::None;
}

// Gives the level in dB of a filter type at one frequency, for drawing only. Both frequency and
// cutoff must be above 0, since their ratio goes into a logarithm. At the cutoff the ratio is 1
// and its logarithm 0, which is where the resonance peak and the band curve are highest.
float filterDb(int type, float frequency, float cutoff, float resonance) {
    double const r = static_cast<double>(frequency) / static_cast<double>(cutoff);
    double const q = resonance;
    double const l = std::log2(r);
    // A narrow bump around the cutoff, 14 dB high at full resonance and gone at resonance 0.
    double const peak = q * 14.0 * std::exp(l * l / -0.04);
    // The band's width in octaves shrinks as resonance rises: 0.75 at 0 and 0.15 at 1.
    double const s = (1.0 - q) * 0.6 + 0.15;
    double const band = std::exp(-l * l / (2.0 * s * s));
    // The exponent sets the slope, about 3 dB per octave for each unit: 4 gives 12 dB and 8 gives
    // 24 dB. A negative exponent mirrors the curve into a high-pass. Without resonance the level
    // at the cutoff is 3 dB down.
    auto steep = [&](double n) { return peak - 10.0 * std::log10(std::pow(r, n) + 1.0); };
    auto db20 = [](double v) { return 20.0 * std::log10(v); };
    double out = 0.0;
    switch (type) {
    // The gentle low-pass and its high-pass twin in the next case fall 6 dB per octave and ignore
    // resonance.
    case 1: out = -10.0 * std::log10(1.0 + r * r); break;
    case 6: out = -10.0 * std::log10(1.0 + 1.0 / (r * r)); break;
    case 2: case 24: case 29: out = steep(4); break;
    case 25: out = steep(6); break;
    case 3: case 23: out = steep(8); break;
    case 4: out = steep(12); break;
    case 5: out = steep(16); break;
    case 7: out = steep(-4); break;
    case 8: out = steep(-8); break;
    case 9: out = steep(-12); break;
    case 10: out = steep(-16); break;
    // Powers 1 to 4 narrow the band from type to type. The floor of 0.001, or -60 dB, keeps the
    // logarithm finite far from the cutoff.
    case 11: case 12: case 13: case 14: out = db20(std::max(std::pow(band, type - 10), 0.001)); break;
    case 15: case 16: case 17: case 18:
        // Roots 1 to 4 of the band widen the dip from type to type, while its depth stays at 1 -
        // 0.97 = 0.03, about -30 dB.
        out = db20(std::max(1.0 - 0.97 * std::pow(band, 1.0 / (type - 14)), 0.001));
        break;
    // These four types share one curve, a boost at the cutoff: full resonance gives a factor of 8,
    // about 18 dB, and resonance 0 gives a flat line.
    case 19: case 20: case 21: case 22: out = db20(1.0 + 7.0 * q * band); break;
    case 26: case 27: case 28: {
        // The three types differ only in this factor, which moves all the formants up together.
        double const h = type == 26 ? 1.0 : type == 27 ? 1.17 : 1.35;
        // Places the cutoff on a scale from 16 Hz (0) to 20 kHz (1), as 2 to the power 10.287712
        // is 1250 and 16 times 1250 is 20000.
        double const b = std::clamp(std::log2(static_cast<double>(cutoff) / 16.0) / 10.287712, 0.0, 1.0);
        auto formant = [&](double hz) {
            double const d = std::log2(static_cast<double>(frequency) / hz);
            return std::exp(d * d / -0.02);
        };
        // The first two peaks glide with the cutoff, from 300 to 750 Hz and from 870 to 2270 Hz
        // before the factor, while the third stays put. The added 0.02 holds the floor near -34 dB
        // and keeps the logarithm finite between peaks.
        out = db20(formant((300.0 + 450.0 * b) * h) + 0.02 + 0.6 * formant((870.0 + 1400.0 * b) * h) +
                   0.35 * formant(2400.0 * h));
        break;
    }
    case 30: out = -10.0 * std::log10(std::pow(r, 12.0) + 1.0); break;
    // Types without a curve here are drawn flat at 0 dB.
    default: break;
    }
    return static_cast<float>(out);
}

// Layer -1 asks for the value of the pad as a whole rather than of one layer. When the edited
// targets differ, the text gets the kNe prefix and the multi colour, which takes the place of the
// colour for the focus state.
void valueText(juce::Graphics& g, ProgramModeNav const& nav, Prm p, int layer, FieldState state, int x, int y, int width,
               float fontHeight, int height, juce::Justification justification) {
    std::string text = nav.text(p, layer);
    bool const mixed = nav.mixed(p, layer);
    if (mixed)
        text = kNe + text;
    g.setColour(mixed ? theme().multi : fieldValueColour(state));
    g.setFont(juce::Font(fontHeight));
    drawTextFitted(g, utf8(text), x, y, width, height, justification, 1);
}

void fieldRow(juce::Graphics& g, ProgramModeNav const& nav, Prm p, bool editing, int y, int height, int right, int x) {
    FieldState const s = stateOf(p == nav.focusPrm(), editing);
    int const rowWidth = right - x;
    drawFieldFocus(g, s, x, y, rowWidth, height);
    juce::String const label = fieldLabelText(labelOf(p));
    juce::Font const labelFont(kFontLabel);
    int const half = rowWidth / 2;
    int const labelX = x + 12;
    g.setFont(labelFont);
    g.setColour(labelColour(s));
    drawTextFitted(g, label, labelX, y, half, height, juce::Justification::centredLeft, 1);
    int const labelWidth = static_cast<int>(std::ceil(labelFont.getStringWidthFloat(label)));
    // The value starts 8 pixels after the label but no further right than the middle of the row,
    // so long labels can't squeeze it out. With x at 0 and right at 320, a label 60 wide puts it
    // at 80, and one 200 wide is held at 160.
    int const vx = std::min(labelX + std::min(half, labelWidth) + 8, x + half);
    valueText(g, nav, p, -1, s, vx, y, right - 10 - vx, kFontValue, height, juce::Justification::centredRight);
}

// Laid out from the right: the focus text goes first, then the ALL badge, and the program name
// gets what is left. Each step lowers right, so the order of the blocks matters.
void context(juce::Graphics& g, ProgramModeNav const& nav, int width) {
    Theme const& t = theme();
    Program const* program = nav.program();
    juce::Font const value(kFontValue);
    bool const programFx = nav.tab == PTab::Fx && nav.programSide;
    std::string focus;
    // The Settings tab and the program's own effects don't belong to one pad, so no focus text is
    // shown for them.
    if (nav.tab != PTab::Settings && !programFx) {
        // The range check guards the access below; a focus beyond the keygroups falls through to
        // the bank or pad label.
        if (program && nav.keygroupProgram() && nav.focus >= 0 &&
            static_cast<std::size_t>(nav.focus) < program->keygroups.size()) {
            Keygroup const& k = program->keygroups[static_cast<std::size_t>(nav.focus)];
            focus = "KG " + std::to_string(nav.focus + 1) + "  " + noteName(k.lo) + "\xE2\x80\x93" + noteName(k.hi);
        } else if (nav.tab == PTab::Mix) {
            // A bank is 16 pads: focus 37 gives 37 / 16 = 2, so Bank C.
            focus = std::string("Bank ") + static_cast<char>('A' + std::clamp(nav.focus, 0, 127) / 16);
        } else {
            focus = padLabel(nav.focus);
        }
    }
    int right = width - 8;
    if (!focus.empty()) {
        int const fw = static_cast<int>(std::ceil(value.getStringWidthFloat(utf8(focus))));
        g.setFont(value);
        g.setColour(t.text);
        g.drawText(utf8(focus), right - fw, 28, fw, 26, juce::Justification::centredRight, false);
        right -= fw;
    }
    // Hidden on the tabs where ALL PADS has no bearing on what is shown; the count is the number
    // of targets the nav reports.
    if (nav.allPads && nav.tab != PTab::Settings && nav.tab != PTab::Colors && !programFx) {
        std::string const badge = "ALL \xC2\xB7 " + std::to_string(nav.targets().size());
        juce::Font const small(kFontSmall);
        // The extra 12 pixels are the room between the text and the frame, 6 on each side.
        int const bw = static_cast<int>(std::ceil(small.getStringWidthFloat(utf8(badge)))) + 12;
        int const bx = right - 8 - bw;
        g.setColour(t.multi);
        g.drawRoundedRectangle(static_cast<float>(bx), 31.0f, static_cast<float>(bw), 20.0f, 3.0f, 1.0f);
        g.setFont(small);
        g.drawText(utf8(badge), bx, 31, bw, 20, juce::Justification::centred, false);
        right = bx;
    }
    int x = hasSlider(nav) ? 88 : 8;
    if (program)
        x = drawProgramIconBefore(g, static_cast<int>(program->type), x, 28, 26, t.text, t.base);
    // The width is held at 0 or more, as a long focus text and the badge can use up the whole
    // line.
    g.setFont(value);
    g.setColour(t.text);
    drawTextFitted(g, utf8(program ? program->name : std::string("None")), x, 28, std::max(0, right - 8 - x), 26,
                   juce::Justification::centredLeft, 1);
}

// Shows three layer rows of the focused pad, each with a sample cell, a reverse mark, a loop icon
// and a slice cell. The row in the nav counts cells rather than layers, so the focused cell is
// first looked up as a pair of layer and column.
void layerTab(juce::Graphics& g, ProgramModeNav const& nav, bool editing, int width) {
    Theme const& t = theme();
    Pad const* pad = nav.pad();
    if (!pad || !nav.project)
        return;
    bool const slider = hasSlider(nav);
    int const left = slider ? 80 : 0;
    int const numberX = left + 10;
    int const valueX = left + 32;
    std::vector<std::pair<int, int>> const cells = nav.layerCells();
    // The empty test has to come first, since the clamp needs a last index of at least 0.
    std::pair<int, int> const focused =
        cells.empty() ? std::pair<int, int>{0, 0} : cells[static_cast<std::size_t>(std::clamp<int>(nav.row, 0, static_cast<int>(cells.size()) - 1))];
    // Scrolls so that the focused layer is at the latest the third row: layer index 4 gives first
    // = 2, which shows layers 3 to 5. The limit of 5 ends the list at layer 8.
    int const first = std::clamp(nav.layerRow() - 2, 0, 5);
    Project const& project = *nav.project;
    for (int r = 0; r < 3; ++r) {
        int const i = first + r;
        int const y = 55 + 33 * r;
        bool const sampleFocus = focused == std::pair<int, int>{i, ProgramModeNav::kSampleCell};
        bool const sliceFocus = focused == std::pair<int, int>{i, ProgramModeNav::kSliceCell};
        FieldState const sampleState = stateOf(sampleFocus, editing);
        // A place past the pad's layers offers one wide sample cell and no slice cell, and the
        // loop moves on before anything reads a layer.
        if (static_cast<std::size_t>(i) >= pad->layers.size()) {
            drawFieldFocus(g, sampleState, left, y, width - left, 33);
            g.setFont(juce::Font(kFontValue));
            g.setColour(sampleFocus ? fieldValueColour(sampleState) : t.textDim);
            g.drawText("empty", valueX, y, width - valueX - 16, 33, juce::Justification::centredLeft, false);
            continue;
        }
        Layer const& layer = pad->layers[static_cast<std::size_t>(i)];
        // Stops 66 pixels short of the right edge to leave the slice cell its own box; the reverse
        // mark and loop icon sit inside the sample box, past the end of its text.
        drawFieldFocus(g, sampleState, left, y, width - left - 66, 33);
        g.setFont(juce::Font(kFontLabel));
        g.setColour(sliceFocus ? t.accent : fieldLabelColour(sampleState));
        g.drawText(juce::String(i + 1), numberX, y, 20, 33, juce::Justification::centredLeft, false);
        valueText(g, nav, Prm::Sample, i, sampleState, valueX, y, width - valueX - 116, kFontValue, 33,
                  juce::Justification::centredLeft);

        // The reverse mark: a bar and an arrow pointing left.
        float const w = static_cast<float>(width - 101);
        float const fy = static_cast<float>(y);
        // The mark is drawn faintly when the layer is not reversed, so its place can still be
        // seen.
        g.setColour(layer.rev ? t.accent : t.textDim.withAlpha(0.45f));
        g.fillRect(juce::Rectangle<float>(w + 4.0f, fy + 11.5f, 1.8f, 10.0f));
        g.drawLine(w + 3.0f, fy + 16.5f, w - 4.0f, fy + 16.5f, 1.8f);
        juce::Path arrow;
        arrow.addTriangle(w - 7.0f, fy + 16.5f, w - 2.5f, fy + 12.5f, w - 2.5f, fy + 20.5f);
        g.fillPath(arrow);

        Sample const* sample = project.findSample(layer.sample);
        // With lov set the layer's own loop mode counts; otherwise it comes from the region worked
        // out from the sample. A missing sample is passed on as null with 0 frames.
        LoopMode const mode = layer.lov ? layer.llm : layerRegion(layer, sample, sample ? sample->frames : 0).loopMode;
        drawLoopModeIcon(g, width - 90, y, 33, mode);

        FieldState const sliceState = stateOf(sliceFocus, editing);
        drawFieldFocus(g, sliceState, width - 64, y, 60, 33);
        valueText(g, nav, Prm::Slice, i, sliceState, width - 60, y, 52, kFontValue, 33, juce::Justification::centredRight);
    }
    drawScrollBar(g, width - 3, 55, 99, ProgramModeNav::kMaxLayers, 3, first);
}

void listTab(juce::Graphics& g, ProgramModeNav const& nav, bool editing, int width) {
    std::vector<Prm> const fields = fieldsFor(nav.tab);
    int const count = static_cast<int>(fields.size());
    // Must come before the clamp, whose upper limit would otherwise be -1.
    if (count == 0)
        return;
    int const focus = std::clamp<int>(nav.row, 0, count - 1);
    // The window of four follows the focus and stops at the end of the list: with 7 fields, focus
    // 5 gives first = 2, and focus 6 gives 3, the last start that fills all four rows.
    int const first = std::clamp(focus - 3, 0, std::max(0, count - 4));
    int const x = hasSlider(nav) ? 80 : 0;
    for (int r = 0; r < 4 && first + r < count; ++r)
        fieldRow(g, nav, fields[static_cast<std::size_t>(first + r)], editing, 55 + 30 * r, 30, width, x);
    if (count > 4)
        drawScrollBar(g, width - 3, 55, 120, count, 4, first);
}

// Draws the filter type row and, under it, the response curve between y 96 and 174. The type comes
// from the focused pad, while cutoff and resonance come through the nav.
void filterTab(juce::Graphics& g, ProgramModeNav const& nav, bool editing, int width) {
    Theme const& t = theme();
    fieldRow(g, nav, Prm::FilterType, editing, 56, 30, width, 0);
    g.setColour(t.line);
    g.drawHorizontalLine(174, 16.0f, static_cast<float>(width - 16));
    Pad const* pad = nav.pad();
    // Type 0 means the filter is off, so there is no curve to draw.
    if (!pad || pad->ft == 0) {
        g.setFont(juce::Font(kFontLabel));
        g.setColour(t.textDim);
        g.drawText("Filter off", 16, 96, width - 32, 78, juce::Justification::centred, false);
        return;
    }
    float const cutoff = static_cast<float>(nav.value(Prm::Cutoff));
    float const resonance = static_cast<float>(nav.value(Prm::Resonance));
    int const w = width - 32;
    juce::Path curve;
    for (int x = 0; x <= w; x += 2) {
        // The horizontal position, from 0 to 1, is turned into a frequency, so the curve uses the
        // same scale as the cutoff control. One point for every second pixel is enough for a
        // smooth line.
        float const f = cutoffHz(static_cast<float>(x) / static_cast<float>(w));
        float const db = std::clamp(filterDb(pad->ft, f, cutoff, resonance), -36.0f, 18.0f);
        // Maps 54 dB onto 78 pixels: 18 dB lands at 96, 0 dB at 122 and -36 dB at 174, the line
        // drawn above. The clamp keeps steep curves inside that area.
        float const y = (18.0f - db) * 78.0f / 54.0f + 96.0f;
        if (x == 0)
            curve.startNewSubPath(16.0f, y);
        else
            curve.lineTo(static_cast<float>(x + 16), y);
    }
    g.setColour(t.accent);
    g.strokePath(curve, juce::PathStrokeType(2.0f));
    // The inverse of the frequency scale: 6.9077554 is the natural logarithm of 1000, the span
    // from 20 Hz to 20 kHz. A cutoff of 200 Hz falls a third of the way across. If the range of
    // cutoffHz changes, this must change too, or the marker drifts off the curve.
    float const xc = static_cast<float>(w) * std::log(cutoff / 20.0f) / 6.9077554f + 16.0f;
    g.setColour(t.textDim);
    // Makes a dashed line, 3 pixels drawn and 3 left open; the last dash is cut at the base line.
    for (float y = 96.0f; y < 174.0f; y += 6.0f)
        g.drawLine(xc, y, xc, std::min(y + 3.0f, 174.0f), 1.0f);
}

// Draws the amp or filter envelope of the focused pad. One-shot pads first get their field rows,
// and the shape takes the height that remains. The shape is built either in real time, when the
// decay is counted from the end of the sample, or on a compressed time scale.
void envTab(juce::Graphics& g, ProgramModeNav const& nav, bool editing, int width, int height, bool filterEnvelope) {
    Theme const& t = theme();
    Pad const* pad = nav.pad();
    bool const slider = hasSlider(nav);
    int const left = slider ? 80 : 0;
    float const x0 = slider ? 96.0f : 16.0f;
    bool const oneShot = pad && pad->trig == 0;
    int rows = 0;
    if (oneShot) {
        // rows counts the fields drawn and pushes the top of the shape down by 26 pixels each: two
        // rows put it at 63 + 52 = 115.
        for (Prm p : fieldsFor(nav.tab))
            fieldRow(g, nav, p, editing, 55 + 26 * rows++, 26, width, left);
    }
    float const x1 = static_cast<float>(width - 16);
    float const top = static_cast<float>(63 + 26 * rows);
    float const base = static_cast<float>(height - 66);
    float const peak = top + 2.0f;
    g.setColour(t.line);
    g.drawHorizontalLine(static_cast<int>(base), x0, x1);
    if (!pad)
        return;
    Envelope const& env = filterEnvelope ? pad->fenv : pad->amp;
    // The attack-decay setting counts for one-shot pads only; other pads keep their sustain and
    // release whatever ad holds.
    bool const ad = oneShot && env.ad != 0;
    float const span = x1 - x0;
    juce::Path shape;
    shape.startNewSubPath(x0, base);
    bool drawn = false;
    // Counting back from the end needs a real length, taken from the first layer. If the layer,
    // the sample or a region with frames is lacking, drawn stays false and the general shape below
    // is used.
    if (ad && env.decayFromEnd != 0 && !pad->layers.empty() && nav.project) {
        Layer const& layer = pad->layers.front();
        Sample const* sample = nav.project->findSample(layer.sample);
        if (sample && sample->frames > 0 && sample->rate > 0) {
            PlayRegion const region = layerRegion(layer, sample, sample->frames);
            if (region.end > region.start) {
                double const pitch = std::pow(2.0, (layer.cents / 100.0 + layer.semitone) / 12.0);
                // Playing time in seconds at the layer's tuning: 48000 frames at a rate of 48000,
                // tuned up 12 semitones, have a pitch factor of 2 and last 0.5 s.
                double const length = static_cast<double>(region.end - region.start) / sample->rate / pitch;
                double const attack = std::min<double>(env.attack, length);
                // The fall starts decay seconds before the end but not before the attack is over,
                // so the line can't run backwards. With a length of 0.5, an attack of 0.1 and a
                // decay of 0.2 it starts at 0.3, which is 60% of the way across.
                double const fall = std::max(attack, length - env.decay);
                shape.lineTo(x0 + static_cast<float>(attack / length) * span, peak);
                shape.lineTo(x0 + static_cast<float>(fall / length) * span, peak);
                shape.lineTo(x1, base);
                drawn = true;
            }
        }
    }
    if (!drawn) {
        // Cube roots let short and long times share one picture: 1 ms against 1 s becomes 0.1
        // against 1. Negative times are treated as 0.
        float const a = std::cbrt(std::max(0.0f, env.attack)), h = std::cbrt(std::max(0.0f, env.hold));
        float const d = std::cbrt(std::max(0.0f, env.decay)), r = std::cbrt(std::max(0.0f, env.release));
        // The sustain part has no length of its own and gets a fixed 0.6, which also keeps the
        // divisor above 0 when all four times are 0.
        float const scale = span / (a + h + d + 0.6f + r);
        // Without a sustain stage the decay runs down to the base line, and the rest of the shape
        // stays flat there.
        float const level = ad ? 0.0f : std::clamp(env.sustain, 0.0f, 1.0f);
        float const sustainY = base - level * (base - peak);
        float x = x0 + a * scale;
        shape.lineTo(x, peak);
        x += h * scale;
        shape.lineTo(x, peak);
        x += d * scale;
        shape.lineTo(x, sustainY);
        x += 0.6f * scale;
        shape.lineTo(x, sustainY);
        float const release = x;
        shape.lineTo(x1, base);
        // Marks where the release begins; drawn before the fill and the outline so that they lie
        // over it.
        g.setColour(t.line);
        g.drawVerticalLine(static_cast<int>(std::lround(release)), top, base);
    }
    // The path starts and ends on the base line, so closing it runs along that line and gives the
    // fill a closed area.
    shape.closeSubPath();
    g.setColour(t.accent.withAlpha(0.12f));
    g.fillPath(shape);
    g.setColour(t.accent);
    g.strokePath(shape, juce::PathStrokeType(2.0f));
}

// Draws 16 level strips for the bank that holds the focused pad, in columns that share the width
// beside the slider. At a width of 320 a column is 19.25 pixels without the slider and 14.25 with
// it; the 9-pixel strip is centred in either.
void mixTab(juce::Graphics& g, ProgramModeNav const& nav, bool editing, int width) {
    Theme const& t = theme();
    if (!nav.project)
        return;
    int const margin = hasSlider(nav) ? 86 : 6;
    float const column = static_cast<float>(width - margin - 6) / 16.0f;
    int const bank = std::clamp(nav.focus, 0, 127) / 16;
    g.setFont(juce::Font(kFontSmall));
    for (int i = 0; i < 16; ++i) {
        int const index = bank * 16 + i;
        Pad const* pad = nav.project->findPad(nav.programId, index);
        // A pad the project doesn't have leaves its column empty, and the others keep their
        // places.
        if (!pad)
            continue;
        float const cx = static_cast<float>(margin) + column * static_cast<float>(i);
        float const sx = cx + (column - 9.0f) / 2.0f;
        // Mute is tested first, so a pad that is both muted and soloed shows M.
        if (pad->mute) {
            g.setColour(t.warn);
            g.drawText("M", juce::Rectangle<float>(cx, 56.0f, column, 18.0f), juce::Justification::centred, false);
        } else if (pad->solo) {
            g.setColour(t.good);
            g.drawText("S", juce::Rectangle<float>(cx, 56.0f, column, 18.0f), juce::Justification::centred, false);
        }
        g.setColour(t.surface);
        g.fillRoundedRectangle(sx, 76.0f, 9.0f, 108.0f, 1.5f);
        bool const focused = index == nav.focus;
        // A pad without layers shows only the empty strip, whatever its level.
        if (!pad->layers.empty()) {
            // The bar follows the control's position, not the raw level, and is rounded to whole
            // pixels. A position of 0.5 gives 54 pixels, from 130 down to 184.
            float const fill = std::round(static_cast<float>(std::clamp(pm::toPos(Prm::Level, pad->level), 0.0, 1.0)) * 108.0f);
            g.setColour(focused ? t.accent : t.textDim);
            g.fillRoundedRectangle(sx, 184.0f - fill, 9.0f, fill, 1.5f);
        }
        if (editing && focused) {
            g.setColour(t.accent);
            g.drawRoundedRectangle(sx - 1.5f, 74.5f, 12.0f, 111.0f, 2.0f, 1.0f);
        }
    }
}

// Lists the keygroups with low note, high note, root and first sample, followed by three fixed
// rows: add, AutoSet and pitch bend. The nav's row indexes this combined list, so a change to the
// fixed rows must be matched in every index test here.
void keysTab(juce::Graphics& g, ProgramModeNav const& nav, bool editing, int width) {
    Theme const& t = theme();
    Program const* program = nav.program();
    if (!program || !nav.project)
        return;
    juce::Font const value(kFontValue);
    float widest = 0.0f;
    for (int n = 0; n < 24; ++n)
        widest = std::max(widest, value.getStringWidthFloat(utf8(noteName(n))));
    // The note columns are as wide as the widest name measured over two octaves plus a pixel, and
    // at least 48. At 48 the high note starts at 62, the root at 114 and the sample name at 170.
    int const d = std::max(static_cast<int>(std::ceil(widest)) + 1, 48);
    int const highX = d + 14, rootX = 2 * d + 18;
    int const sampleX = std::max(3 * d + 22, 170);
    int const count = static_cast<int>(program->keygroups.size());
    int const total = count + 3;
    // The last window starts at total - 4, which equals count - 1. With 2 keygroups there are 5
    // rows, and row 4 gives first = 1, so rows 1 to 4 show. Without keygroups the list stays at 0.
    int const first = std::min(std::max(count - 1, 0), std::max(nav.row - 3, 0));
    for (int r = 0; r < 4 && first + r < total; ++r) {
        int const index = first + r;
        int const y = 55 + 30 * r;
        bool const focused = index == nav.row;
        // The add and AutoSet rows are actions without a value, so they don't take the editing
        // look.
        bool const editable = index < count || index >= count + 2;
        FieldState const s = stateOf(focused, editing && editable);
        drawFieldFocus(g, s, 0, y, width - 6, 30);
        if (index < count) {
            Keygroup const& k = program->keygroups[static_cast<std::size_t>(index)];
            g.setFont(value);
            g.setColour(fieldValueColour(s));
            g.drawText(utf8(noteName(k.lo)), 10, y, d, 30, juce::Justification::centredLeft, false);
            g.drawText(utf8(noteName(k.hi)), highX, y, d, 30, juce::Justification::centredLeft, false);
            int root = 60;
            std::string name = "empty";
            if (!k.layers.empty()) {
                Layer const& layer = k.layers.front();
                Sample const* sample = nav.project->findSample(layer.sample);
                // A negative layer root means the sample's own root applies; 60 stands in when
                // there is no layer or the sample can't be found.
                root = layer.root >= 0 ? layer.root : sample ? sample->root : 60;
                // The name stays "empty" when the layer's sample isn't in the project, just as for
                // a keygroup without layers.
                if (sample)
                    name = sample->name;
            }
            g.setColour(focused ? fieldValueColour(s) : t.textDim);
            g.drawText(utf8(noteName(root)), rootX, y, sampleX - rootX - 4, 30, juce::Justification::centredLeft, false);
            g.setColour(fieldValueColour(s));
            drawTextFitted(g, utf8(name), sampleX, y, width - 12 - sampleX, 30, juce::Justification::centredLeft, 1);
        } else if (index < count + 2) {
            g.setFont(value);
            g.setColour(focused ? fieldValueColour(s) : t.textDim);
            g.drawText(index == count ? "+ Add Keygroup" : "AutoSet...", 10, y, width - 26, 30,
                       juce::Justification::centredLeft, false);
        } else {
            g.setFont(juce::Font(kFontLabel));
            g.setColour(fieldLabelColour(s));
            g.drawText(fieldLabelText("PITCH BEND"), 10, y, width / 2, 30, juce::Justification::centredLeft, false);
            // The stored bend runs from 0 to 1 over 12 semitones, so 0.5 shows as 6 st.
            double const st = std::clamp(static_cast<double>(program->bend), 0.0, 1.0) * 12.0;
            char text[16];
            // Drops the decimal when the value is within 0.05 of a whole number: 6.02 shows as 6
            // st and 6.5 as 6.5 st.
            std::snprintf(text, sizeof text, std::fabs(st - std::round(st)) < 0.05 ? "%.0f st" : "%.1f st", st);
            g.setFont(value);
            g.setColour(fieldValueColour(s));
            g.drawText(text, width / 2, y, width / 2 - 16, 30, juce::Justification::centredRight, false);
        }
    }
    if (total > 4)
        drawScrollBar(g, width - 3, 55, 120, total, 4, first);
}

// Draws the colour fields as a list, or, while the colour itself is being edited, that one row
// with a palette below it.
void colorsTab(juce::Graphics& g, ProgramModeNav const& nav, bool editing, int width) {
    Theme const& t = theme();
    // Only the 24 colour bits are kept, for the hex text and the swatch comparison; the drawn
    // colour gets full opacity on the next line. Without a program it is black.
    std::uint32_t const rgb = nav.program() ? nav.shownColour() & 0xFFFFFFu : 0u;
    juce::Colour const colour(0xFF000000u | rgb);
    // Shared by the list and the palette view, so the row looks the same in both: label, hex value
    // and a sample box that shrinks with the row height.
    auto colourRow = [&](int y, int h, FieldState s) {
        drawFieldFocus(g, s, 0, y, width, h);
        g.setFont(juce::Font(kFontLabel));
        g.setColour(labelColour(s));
        g.drawText(fieldLabelText(labelOf(Prm::Color)), 12, y, width / 2, h, juce::Justification::centredLeft, false);
        char text[16];
        std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb));
        g.setFont(juce::Font(kFontValue));
        g.setColour(fieldValueColour(s));
        g.drawText(text, width - 150, y, 104, h, juce::Justification::centredRight, false);
        g.setColour(colour);
        g.fillRect(width - 38, y + 6, 26, h - 12);
        g.setColour(t.line);
        g.drawRect(width - 38, y + 6, 26, h - 12, 1);
    };
    if (editing && nav.focusPrm() == Prm::Color) {
        colourRow(55, 30, FieldState::editing);
        g.setColour(t.inset);
        g.fillRect(0, 86, width, 102);
        int const cell = width / 16;
        for (int n = 0; n < 96; ++n) {
            // Sets 96 swatches in 6 rows of 16. At a width of 320 a cell is 20 pixels, so swatch
            // 35 is in column 3 of row 2, at x 62 and y 121.
            int const x = cell * (n % 16) + 2, y = 89 + 16 * (n / 16);
            juce::Colour const sw = swatchColour(n).withAlpha(1.0f);
            g.setColour(sw);
            g.fillRect(x, y, cell - 4, 12);
            // Frames each swatch equal to the current colour, leaving opacity out of the
            // comparison. A colour outside the palette gets no frame.
            if ((sw.getARGB() & 0xFFFFFFu) == rgb) {
                g.setColour(t.text);
                g.drawRect(x - 2, y - 2, cell, 16, 2);
            }
        }
        return;
    }
    std::vector<Prm> const fields = fieldsFor(PTab::Colors);
    int const count = static_cast<int>(fields.size());
    int const focus = std::clamp<int>(nav.row, 0, count - 1);
    int const first = std::clamp(focus - 3, 0, std::max(0, count - 4));
    for (int r = 0; r < 4 && first + r < count; ++r) {
        Prm const p = fields[static_cast<std::size_t>(first + r)];
        int const y = 55 + 30 * r;
        // The colour needs its own painter for the sample box; the other fields use the common
        // row.
        if (p == Prm::Color)
            colourRow(y, 30, stateOf(p == nav.focusPrm(), editing));
        else
            fieldRow(g, nav, p, editing, y, 30, width, 0);
    }
    if (count > 4)
        drawScrollBar(g, width - 3, 55, 120, count, 4, first);
}

// Shows the four effect slots of what the nav edits, either the program's own or those of the
// targeted pads.
void fxRows(juce::Graphics& g, ProgramModeNav const& nav, bool editing, int width) {
    Pad const* pad = nav.pad();
    if (!nav.programSide && !pad)
        return;
    int const focused = std::clamp<int>(nav.row, 0, 3);
    for (int i = 0; i < 4; ++i) {
        std::vector<FxSlot*> const slots = nav.fxTargets(i);
        // The first target stands for all of them. With no targets the focused pad's own slot is
        // shown, and without a pad the row is left out.
        FxSlot const* shown = !slots.empty() ? slots.front() : pad ? &pad->fx[static_cast<std::size_t>(i)] : nullptr;
        if (!shown)
            continue;
        bool mixed = false;
        for (std::size_t k = 1; k < slots.size(); ++k)
            mixed = mixed || slots[k]->id != shown->id || slots[k]->name != shown->name;
        fxdraw::slotRow(g, "FX " + juce::String(i + 1), *shown, stateOf(i == focused, editing), mixed, 56 + 30 * i, 30,
                        width);
    }
}

void knobs(juce::Graphics& g, ProgramModeNav const& nav, int width, int height, bool shift) {
    bool const kg = nav.keygroupProgram();
    // In a keygroup program Warp and Beats are left out, so a knob assigned to one of them gets a
    // blank cell.
    auto usable = [kg](Prm p) { return p != Prm::None && !(kg && (p == Prm::Warp || p == Prm::Beats)); };
    std::array<KnobCell, 3> cells;
    for (int k = 0; k < 3; ++k) {
        KnobCell& c = cells[static_cast<std::size_t>(k)];
        if (Prm const p = nav.controlFor(k, false); usable(p)) {
            c.label = labelOf(p);
            c.value = nav.text(p, -1);
            c.mixed = nav.mixed(p, -1);
        }
        // Both assignments of a knob are filled in whether shift is held or not; the band receives
        // shift and chooses how to show them.
        if (Prm const p = nav.controlFor(k, true); usable(p)) {
            c.shiftLabel = labelOf(p);
            c.shiftValue = nav.text(p, -1);
            c.shiftMixed = nav.mixed(p, -1);
        }
    }
    drawKnobBand(g, width, height, cells, shift, -1);
}

}  // namespace pmdraw

// Draws from the back forward: the fill covers the last frame, so it must come first.
void drawProgramMode(juce::Graphics& g, ProgramModeNav const& nav, int width, int height, bool shift, bool editing) {
    Theme const& t = theme();
    g.fillAll(t.base);
    pmdraw::drawSoftKeys(g, nav, width, shift);
    pmdraw::context(g, nav, width);
    // The soft keys and the context line are already drawn at this point, so the screen still
    // shows them without a program. The tab painters and bands are skipped.
    if (!nav.program()) {
        g.setFont(juce::Font(kFontValue));
        g.setColour(t.textDim);
        g.drawText("The selected track has no program", 0, 54, width, 100, juce::Justification::centred, false);
        return;
    }
    switch (nav.tab) {
    case PTab::Samples: pmdraw::layerTab(g, nav, editing, width); break;
    case PTab::Amp: pmdraw::envTab(g, nav, editing, width, height, false); break;
    case PTab::Filter: pmdraw::filterTab(g, nav, editing, width); break;
    case PTab::Fenv: pmdraw::envTab(g, nav, editing, width, height, true); break;
    case PTab::Fx: pmdraw::fxRows(g, nav, editing, width); break;
    case PTab::Mix: pmdraw::mixTab(g, nav, editing, width); break;
    case PTab::Keys: pmdraw::keysTab(g, nav, editing, width); break;
    case PTab::Colors: pmdraw::colorsTab(g, nav, editing, width); break;
    // The remaining tabs are plain field lists, so a new tab with fields shows up here without a
    // painter of its own.
    default: pmdraw::listTab(g, nav, editing, width); break;
    }
    // The effects tab ends with its slot rows and has neither the knob band nor the slider band.
    if (nav.tab == PTab::Fx)
        return;
    pmdraw::knobs(g, nav, width, height, shift);
    if (pmdraw::hasSlider(nav)) {
        Prm const p = nav.controlFor(3, false);
        double const v = nav.value(p, -1);
        // The value can be NaN, which toPos must not turn into a position; the slider is then
        // drawn at 0, while the text and the mixed mark still come from the nav.
        drawSliderBand(g, height, pm::paramDef(p).label, nav.text(p, -1), std::isnan(v) ? 0.0 : pm::toPos(p, v),
                       nav.mixed(p, -1));
    }
}

}  // namespace orvl
