// The polyphonic synthesizer's description, presets and own page: the
// filter's response with the envelope's reach, and the amplifier envelope.
// The page runs on the UI thread and reads values only through the view.

#include <algorithm>
#include <cmath>

#include "fx/Entries.h"
#include "fx/instruments/Kit.h"
#include "fx/instruments/Synth.h"
#include "fx/stock/Pages.h"

namespace orvl::fx {

using namespace synth;

namespace {

EffectDef makeDef() {
    EffectDef d;
    d.id = "orvelin.orvelinpoly";
    d.name = "OrvelinPoly";
    d.feature = "synthesizer";
    d.order = 10;
    std::string const osc = "Osc", filter = "Filter", amp = "Amp";
    // The order must match the enum in Synth.h: the engine reads these values by enum name, while
    // the pages, cursor and presets below use plain numbers.
    d.params = {
        inModule(choice("WAVE", {"Saw", "Square", "Triangle", "Sine"}, 0), osc),
        inModule(integer("DETUNE", 0, 50, 7), osc),
        inModule(pct("SUB", 0, 100, 0), osc),
        inModule(hz("CUTOFF", 20, 20000, 2000), filter),
        inModule(pct("RESONANCE", 0, 100, 20), filter),
        inModule(pct("ENV AMOUNT", -100, 100, 40), filter),
        inModule(ms("ENV DECAY", 5, 4000, 300), filter),
        inModule(ms("ATTACK", 1, 4000, 5), amp),
        inModule(ms("DECAY", 5, 4000, 300), amp),
        inModule(pct("SUSTAIN", 0, 100, 70), amp),
        inModule(ms("RELEASE", 5, 8000, 300), amp),
        inModule(db("VOLUME", -24, 6, -3), amp),
    };
    d.make = dsp<Synth>();
    // Indices are grouped by use, not by number, so volume (11) and envelope decay (6) come at the
    // end of the first page. draw takes section 1 to be the Amp page.
    d.pages = {{"Osc / Filter", {3, 4, 5, 0, 1, 2, 11, 6}}, {"Amp", {7, 8, 9, 10}}};
    // Follows the drawn layout: volume comes straight after the sub because it sits at the foot of
    // the left column, then the four filter fields in reading order.
    d.cursor = {0, 1, 2, 11, 3, 4, 5, 6, 7, 8, 9, 10};
    d.instrument = true;
    // Pairs of parameter index and value in its own unit: {3, 1200} is a cutoff of 1200 Hz, {0, 3}
    // picks the sine. A preset may leave parameters out, and Init lists none.
    d.presets = {
        {"Init", "", {}},
        {"Warm Pad", "pad",
         {{0, 0}, {1, 18}, {2, 20}, {3, 1200}, {4, 15}, {5, 20}, {6, 1500}, {7, 600}, {8, 1500}, {9, 85}, {10, 1800},
          {11, -6}}},
        {"Brass Stab", "brass",
         {{0, 0}, {1, 10}, {3, 900}, {4, 20}, {5, 70}, {6, 350}, {7, 30}, {8, 400}, {9, 70}, {10, 200}, {11, -4}}},
        {"Pluck", "pluck", {{0, 0}, {1, 5}, {3, 600}, {4, 30}, {5, 80}, {6, 220}, {7, 1}, {8, 400}, {9, 0}, {10, 250}}},
        {"Sub Bass", "bass",
         {{0, 3}, {1, 0}, {2, 60}, {3, 400}, {4, 0}, {5, 10}, {7, 2}, {8, 300}, {9, 100}, {10, 120}, {11, -2}}},
        {"Square Lead", "lead",
         {{0, 1}, {1, 6}, {3, 3500}, {4, 25}, {5, 30}, {6, 400}, {7, 3}, {8, 300}, {9, 90}, {10, 200}}},
        {"Strings", "strings",
         {{0, 0}, {1, 25}, {3, 2500}, {4, 5}, {5, 0}, {7, 400}, {8, 1000}, {9, 90}, {10, 1200}, {11, -6}}},
        {"Filter Sweep", "pad",
         {{0, 0}, {1, 12}, {3, 150}, {4, 70}, {5, 90}, {6, 3000}, {7, 200}, {8, 2000}, {9, 80}, {10, 1500}, {11, -6}}},
        {"Arena Synth Brass", "brass",
         {{0, 0}, {1, 14}, {2, 15}, {3, 1100}, {4, 10}, {5, 60}, {6, 500}, {7, 15}, {8, 700}, {9, 80}, {10, 350},
          {11, -5}}},
        {"Dream Seq Bass", "bass",
         {{0, 0}, {1, 0}, {2, 30}, {3, 700}, {4, 35}, {5, 50}, {6, 180}, {7, 1}, {8, 200}, {9, 30}, {10, 80},
          {11, -3}}},
        {"Beverly Lead", "lead",
         {{0, 1}, {1, 8}, {3, 2800}, {4, 15}, {5, 20}, {6, 300}, {7, 5}, {8, 200}, {9, 85}, {10, 150}, {11, -4}}},
    };
    return d;
}

// Where a frequency sits on the response curve's axis.
float axisX(float hz) { return 110.0f + 206.0f * std::log(hz / 20.0f) / std::log(1000.0f); }

void oscFilterPage(View const& v) {
    page::box(v, 4, 28, 100, 33, kWave, "", false);
    page::box(v, 4, 61, 100, 33, kDetune, "", false);
    page::box(v, 4, 94, 100, 33, kSub, "", false);
    page::box(v, 4, 127, 100, 33, kVolume, "", false);
    float const cutoff = v.value(kCutoff);
    // The same damping formula as in Synth::process; the two must change together or the picture
    // no longer shows the filter that is heard.
    float const k = 2.0f - 1.95f * v.value(kResonance) / 100.0f;
    page::curve(
        v, 110, 29, 206, 64,
        [cutoff, k](float x) {
            // Frequency relative to the cutoff, so the shape depends on k alone.
            float const b = x / cutoff;
            // Two-pole low-pass gain in decibels. At the cutoff the first term vanishes and the
            // level is -20 log10(k): about -4 dB at 20% resonance and +26 dB at full, slightly
            // over the upper limit of 24.
            return -10.0f * std::log10((1.0f - b * b) * (1.0f - b * b) + (k * b) * (k * b));
        },
        -36.0f, 24.0f);
    float const amount = v.value(kEnvAmount) / 100.0f;
    // Under half a percent the reach would be too short to see, so no marker is drawn.
    if (std::fabs(amount) > 0.005f) {
        // Where the cutoff stands with the envelope at its peak, using the engine's six octaves.
        // It is clamped to the 20 Hz to 20 kHz span of the axis, so the marker stays in the panel.
        float const reach = std::clamp(cutoff * std::exp2(amount * 6.0f), 20.0f, 20000.0f);
        float const a = axisX(cutoff), b = axisX(reach);
        // A negative amount puts the reach left of the cutoff; sorting the ends lets one loop
        // serve both directions.
        float const from = std::min(a, b), to = std::max(a, b);
        std::uint32_t const good = v.color("good");
        // Dashes of 3 pixels with gaps of 3, the last one cut at the end point. If both ends
        // coincide nothing is drawn.
        for (float x = from; x < to; x += 6.0f)
            v.line(x, 86, std::min(x + 3.0f, to), 86, good, 2.0f);
    }
    page::field(v, 110, 94, 103, 33, kCutoff, "", false);
    page::field(v, 213, 94, 103, 33, kResonance, "", false);
    page::field(v, 110, 127, 103, 33, kEnvAmount, "", false);
    page::field(v, 213, 127, 103, 33, kEnvDecay, "", false);
}

void ampPage(View const& v) {
    // The left column follows the order of the envelope's stages and lines up with the graph
    // beside it.
    page::box(v, 4, 28, 100, 33, kAttack, "", false);
    page::box(v, 4, 61, 100, 33, kDecay, "", false);
    page::box(v, 4, 94, 100, 33, kSustain, "", false);
    page::box(v, 4, 127, 100, 33, kRelease, "", false);
    // The kit's graph with this page's maxima: attack and decay 4 s, release 8 s.
    page::envelope(v, 110, 29, 206, 130, v.value(kAttack), v.value(kDecay), v.value(kSustain) / 100.0f,
                   v.value(kRelease), 4000.0f, 4000.0f, 8000.0f);
}

}  // namespace

void Synth::draw(View& v) {
    // Any section other than 1 falls back to the oscillator and filter page.
    bool const amp = v.section == 1;
    v.title("OrvelinPoly", amp ? "AMP" : "OSC / FILTER");
    if (amp)
        ampPage(v);
    else
        oscFilterPage(v);
}

}  // namespace orvl::fx

// C linkage keeps the symbol name plain, without C++ name mangling.
extern "C" orvl::fx::EffectDef const* orvl_effect_orvelinpoly() {
    // Initialised once on the first call, even if threads race for it, and then kept, so callers
    // may hold on to the pointer.
    static orvl::fx::EffectDef const def = orvl::fx::makeDef();
    return &def;
}
