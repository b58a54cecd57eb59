/*
 * Turns encoder and step input into tempo and metronome changes and paints both pages. Neither
 * screen keeps its own copy of the values: they are read from the host, altered, and handed back,
 * and drawing reads the host again. The metronome's row number ties its parts together, since the
 * encoder, the labels and the value texts all switch on the same 0 to 4 order.
 */
#include "screens/sequence/TempoScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "screens/ScreenHost.h"
#include "ui/Bands.h"
#include "ui/Fonts.h"
#include "ui/Page.h"
#include "ui/Theme.h"

namespace orvl {

namespace {

// Rounds instead of cutting, because a float such as 0.29f times 100 falls just below 29 and would
// otherwise show as 28.
int percent(float v) { return static_cast<int>(std::lround(v * 100.0)); }

// The table's size is deduced from the array, and an index outside it gives the nearest end entry
// instead of reading past it.
template <std::size_t N>
char const* textOf(char const* const (&table)[N], int v) {
    return table[static_cast<std::size_t>(std::clamp(v, 0, static_cast<int>(N) - 1))];
}

}  // namespace

// A whole step keeps the decimals: 120.37 plus one detent is 121.37, or 120.38 when fine. The
// small addend stops a product that lands just under a whole hundredth from being cut to the one
// below.
double TempoScreenA::stepped(double bpm, int d, bool fine) {
    double const t = std::floor((bpm + (fine ? d * 0.01 : d)) * 100.0 + 0.000001) / 100.0;
    return std::clamp(t, 20.0, 999.0);
}

void TempoScreenA::change(int d) { transport_.turnTempo(stepped(transport_.shownTempo().bpm, d, fine)); }

// With SHIFT held the tempo stays as it is, but the call still returns true.
bool TempoScreenA::step(int steps) {
    if (!panel_.shiftHeld())
        change(steps);
    return true;
}

void TempoScreenA::softKey(int key, bool) {
    if (key == 0)
        screens_.popScreen();
}

void TempoScreenA::softKeyUp(int key) {
    if (key == 0 && closeOnRelease)
        screens_.popScreen();
}

void TempoScreenA::draw(juce::Graphics& g, int w, int h, bool, bool) {
    Theme const& th = theme();
    g.fillAll(th.base);
    char buf[32];
    // Cut to hundredths the same way as in stepped, because "%.2f" alone would round 120.999 up to
    // 121.00.
    std::snprintf(buf, sizeof buf, "%.2f", std::floor(transport_.shownTempo().bpm * 100.0 + 0.000001) / 100.0);
    std::string const text = buf;
    std::size_t const dot = text.find('.');
    std::string const pieces[3] = {text.substr(0, dot), ".", dot == std::string::npos ? "" : text.substr(dot + 1)};
    juce::Font const font(56.0f, juce::Font::bold);
    // The three pieces are measured separately so that they can differ in colour while the number
    // as a whole stays centred.
    float widths[3];
    float total = 0;
    for (int i = 0; i < 3; ++i)
        total += widths[i] = font.getStringWidthFloat(utf8(pieces[i]));
    g.setFont(font);
    float x = (static_cast<float>(w) - total) / 2.0f;
    for (int i = 0; i < 3; ++i) {
        // The accent marks the part that the encoder turns at present: decimals when fine, whole
        // beats otherwise.
        bool const changes = fine ? i == 2 : i == 0;
        g.setColour(changes ? th.accent : th.text);
        g.drawText(utf8(pieces[i]), juce::Rectangle<float>(x, static_cast<float>(h / 2 - 44), widths[i], 64.0f),
                   juce::Justification::centred, false);
        x += widths[i];
    }
    g.setFont(juce::Font(kFontLabel, juce::Font::bold));
    g.setColour(th.textDim);
    g.drawText("BPM", 0, h / 2 + 24, w, 20, juce::Justification::centred, false);
    drawSoftKeyLabels(g, w, "BACK", "", "");
}

void MetroScreenA::shiftEncoder(int d) { row = std::clamp(row + d, 0, 4); }

// The choice rows move one entry per call however large d is, while the level rows add d in full
// as percent: 0.50 with d = 3 becomes 0.53. Each limit matches the last index of that row's text
// table in metroRowText.
void MetroScreenA::encoder(int d) {
    MetroSettings s = settings_.metroSettings();
    if (d != 0) {
        int const step = d < 0 ? -1 : 1;
        switch (row) {
        case 0:
            s.countIn = std::clamp(s.countIn + step, 0, 2);
            break;
        case 1:
            s.playMode = std::clamp(s.playMode + step, 0, 3);
            break;
        case 2:
            s.rate = std::clamp(s.rate + step, 0, 4);
            break;
        case 3:
            s.level = static_cast<float>(std::clamp(percent(s.level) + d, 0, 100)) / 100.0f;
            break;
        default:
            s.accentLevel = static_cast<float>(std::clamp(percent(s.accentLevel) + d, 0, 100)) / 100.0f;
            break;
        }
    }
    settings_.setMetroSettings(s, false);
}

void MetroScreenA::softKey(int key, bool) {
    if (key == 0)
        screens_.popScreen();
}

void MetroScreenA::draw(juce::Graphics& g, int w, int h, bool, bool) {
    drawMetro(g, settings_.metroSettings(), row, w, h, panel_.editing());
}

char const* metroRowLabel(int row) {
    static char const* const kLabels[] = {"Count-In", "Click", "Rate", "Level", "Accent Level"};
    return textOf(kLabels, row);
}

// Any row other than 0 to 3 reads as the accent level, like the default case in the encoder.
std::string metroRowText(MetroSettings const& s, int row) {
    static char const* const kCountIn[] = {"Off", "Record", "Rec+Play"};
    static char const* const kClick[] = {"Off", "Play", "Record", "Rec+Play"};
    static char const* const kRate[] = {"1/4", "1/8", "1/16", "1/4T", "1/8T"};
    switch (row) {
    case 0:
        return textOf(kCountIn, s.countIn);
    case 1:
        return textOf(kClick, s.playMode);
    case 2:
        return textOf(kRate, s.rate);
    case 3:
        return std::to_string(percent(s.level)) + "%";
    default:
        return std::to_string(percent(s.accentLevel)) + "%";
    }
}

// The row count here must agree with the limit in shiftEncoder and with the label table.
void drawMetro(juce::Graphics& g, MetroSettings const& s, int row, int w, int h, bool editing) {
    std::vector<SettingRow> rows;
    for (int i = 0; i < 5; ++i)
        rows.push_back({metroRowLabel(i), metroRowText(s, i)});
    std::array<SoftKey, 3> keys;
    keys[0].text = "BACK";
    page::drawListPage(g, w, h, keys, "METRONOME", rows, row, editing, RowCell(), h, 0);
}

}  // namespace orvl
