/*
 * Draws the compressor's meters and settings and turns knob and key input into changes of the
 * project's MainComp. Settings are kept as floats from 0 to 1, which the text functions turn into
 * times and percentages, while levels in dB become pixel heights through scalePixels. The screen
 * keeps the meters it last drew, and animating compares them with the engine's present ones to
 * tell whether the picture is out of date. The project's compressor is looked up anew on each call
 * and no pointer to it is kept.
 */
#include "screens/mixer/Compressor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/EngineStatus.h"
#include "ui/Bands.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace orvl {

namespace {

using J = juce::Justification;

constexpr int kFloor = 166;  // y of the scale's lowest level
constexpr int kWellTop = 58;
// Covers the 102 dB from -96 to +6. The top plus this height has to equal kFloor, as 58 + 108 =
// 166, or bars and wells would not meet.
constexpr int kWellH = 108;
constexpr int kColW = 26;

int nearest(double v) { return static_cast<int>(std::lround(v)); }

bool on(float v) { return v >= 0.5f; }

// The scale's number: the float as the graphics library writes it, with a true minus sign.
juce::String scaleNumber(float d) {
    return juce::String(d).replace("-", juce::String(juce::CharPointer_UTF8("\xe2\x88\x92")));
}

}  // namespace

CompMeters compMetersOf(EngineStatus const& st) {
    // Filled by position, so the engine's meter order has to match the order of the fields in
    // CompMeters.
    return {st.meters[0], st.meters[1], st.meters[2], st.meters[3], st.meters[4]};
}

namespace compdraw {

std::string valueText(double v, char const* unit) {
    char buf[48];
    // The choice is made before rounding: 26.599 gives two decimals, 26.60, and 127.87 gives none,
    // 128.
    std::snprintf(buf, sizeof buf, v >= 100.0 ? "%.0f %s" : "%.2f %s", v, unit);
    return buf;
}

// Runs from 0.1 to 150 ms, with 0.5 giving 26.60 ms. Exponents above 1, here and for release and
// boost, give fine steps at the low end; the amount's 2/3 does the reverse, 0.5 already giving
// 63.00 %.
std::string attackText(float x) { return valueText(0.1 + 149.9 * std::pow(static_cast<double>(x), 2.5), "ms"); }
std::string releaseText(float x) { return valueText(3.0 + 297.0 * std::pow(static_cast<double>(x), 1.25), "ms"); }
std::string amountText(float x) { return valueText(100.0 * std::pow(static_cast<double>(x), 2.0 / 3.0), "%"); }
std::string boostText(float x) { return valueText(100.0 * std::pow(static_cast<double>(x), 1.25), "%"); }

// 0 dB gives 96 / 102 * 108, rounded to 102 pixels; anything at or below -96 gives 0 and anything
// from +6 up the full 108.
int scalePixels(float db) { return nearest((std::clamp(db, -96.0f, 6.0f) + 96.0) / 102.0 * kWellH); }

}  // namespace compdraw

void drawCompressor(juce::Graphics& g, MainComp const& comp, CompMeters const& m, int w, int h, bool shift) {
    Theme const& t = theme();
    g.fillAll(t.base);

    std::array<SoftKey, 3> keys;
    keys[0].text = "BACK";
    keys[1].text = on(comp.color) ? "COLOR ON" : "COLOR OFF";
    keys[1].options = 2;
    keys[1].chosen = on(comp.color) ? 1 : 0;
    keys[2].text = on(comp.bypass) ? "BYPASS ON" : "BYPASS OFF";
    keys[2].options = 2;
    keys[2].chosen = on(comp.bypass) ? 1 : 0;
    drawSoftKeyBand(g, w, keys);

    g.setColour(t.text);
    g.setFont(juce::Font(kFontValue));
    g.drawText("COMPRESSOR", 8, 28, w - 16, 26, J::centredLeft, false);

    g.setFont(juce::Font(kFontSmall));
    for (float d : {0.0f, -24.0f, -48.0f, -96.0f}) {
        int const tp = compdraw::scalePixels(d);
        g.setColour(t.line);
        g.drawHorizontalLine(kFloor - tp, 46.0f, static_cast<float>(w - 6));
        g.setColour(t.textDim);
        g.drawText(scaleNumber(d), 0, 157 - tp, 42, 18, J::centredRight, false);
    }

    int const u = w - 52;
    int const v = u * 11 / 12;
    int const inL = u / 12 + 46, inR = u / 12 + 76, gr = u / 2 + 33, outL = v - 10, outR = v + 20;
    bool const bypassed = on(comp.bypass);
    // Painted after the scale lines and before the bars, so the wells cover the lines and the bars
    // lie on the wells.
    g.setColour(t.inset);
    for (int x : {inL, inR, gr, outL, outR})
        g.fillRect(x, kWellTop, kColW, kWellH);
    g.setColour(bypassed ? t.textDim.withMultipliedAlpha(0.5f) : t.wave);
    std::pair<int, float> const bars[] = {{inL, m.inLeft}, {inR, m.inRight}, {outL, m.outLeft}, {outR, m.outRight}};
    for (auto const& [x, db] : bars)
        if (db > -96.0f) {
            int const tp = compdraw::scalePixels(db);
            g.fillRect(x, kFloor - tp, kColW, tp);
        }
    if (!bypassed) {
        // Grows downwards from y 64, the 0 dB line at kFloor - 102, and ends at the floor at most.
        // A reduction of -12 gives 13 pixels; 0 or a positive value, such as the meters' starting
        // 1, gives nothing to draw.
        int const px = m.reduction < -96.0f ? 102 : std::min(102, nearest(-m.reduction / 102.0 * kWellH));
        if (px > 0) {
            g.setColour(t.warn);
            g.fillRect(gr, 64, kColW, px);
        }
    }

    g.setColour(bypassed ? t.textDim : t.text);
    g.setFont(juce::Font(kFontLabel));
    g.drawText("IN", inL, 168, 56, 20, J::centred, false);
    g.drawText("GR", u / 2 + 23, 168, 46, 20, J::centred, false);
    g.drawText("OUT", outL, 168, 56, 20, J::centred, false);

    std::array<KnobCell, 3> cells;
    cells[0] = {"ATTACK", compdraw::attackText(comp.attack), {}, {}};
    cells[1] = {"RELEASE", compdraw::releaseText(comp.release), {}, {}};
    cells[2] = {"AMOUNT", compdraw::amountText(comp.amount), "IN BOOST", compdraw::boostText(comp.inBoost)};
    drawKnobBand(g, w, h, cells, shift, -1);
}

// Shared by knob and knobRange, so both agree on which setting a knob holds. Shift matters only
// for the third knob; a knob beyond the three gives null, which both callers check.
float* CompressorScreenA::field(int knob, bool shift) const {
    MainComp& c = host.project().mainComp;
    switch (knob) {
        case 0: return &c.attack;
        case 1: return &c.release;
        case 2: return shift ? &c.inBoost : &c.amount;
        default: return nullptr;
    }
}

void CompressorScreenA::softKey(int key, bool) {
    MainComp& c = host.project().mainComp;
    if (key == 0) {
        host.popScreen();
        return;
    }
    if (key == 1 || key == 2) {
        float& f = key == 1 ? c.color : c.bypass;
        f = on(f) ? 0.0f : 1.0f;
    }
}

void CompressorScreenA::knob(KnobEvent const& e) {
    if (float* f = field(e.knob, e.shift))
        *f = std::clamp(static_cast<float>(e.value) / 127.0f, 0.0f, 1.0f);
}

bool CompressorScreenA::knobRange(int knob, bool shift, int& lo, int& hi) const {
    float const* f = field(knob, shift);
    if (!f)
        return false;
    // Gives the whole knob steps on either side of the stored value: 0.5 is 63.5 steps, so 63 and
    // 64. A value exactly on a step gives the same number twice.
    double const x = static_cast<double>(*f) * 127.0;
    lo = std::max(static_cast<int>(std::floor(x)), 0);
    hi = std::min(static_cast<int>(std::ceil(x)), 127);
    return true;
}

void CompressorScreenA::draw(juce::Graphics& g, int w, int h, bool shift, bool) {
    drawn = compMetersOf(host.status());
    drawCompressor(g, host.project().mainComp, drawn, w, h, shift);
}

bool CompressorScreenA::animating() const {
    CompMeters const now = compMetersOf(host.status());
    // Compares the bytes, which works because the struct is five floats without padding. A meter
    // that is not a number equals itself here, where == would report a change each time.
    return std::memcmp(&now, &drawn, sizeof now) != 0;
}

}  // namespace orvl
