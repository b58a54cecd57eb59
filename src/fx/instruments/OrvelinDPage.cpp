// The mono synthesizer's description, presets and five pages: controllers,
// oscillators, mixer, the filter with its response and envelope, and the
// loudness envelope. The pages run on the UI thread and read values only
// through the view.

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "fx/Entries.h"
#include "fx/instruments/Kit.h"
#include "fx/instruments/OrvelinD.h"
#include "fx/stock/Pages.h"

namespace orvl::fx {

using namespace orvelind;

namespace {

using Names = std::vector<std::string>;

EffectDef makeDef(Names const& onOff, Names const& ranges, Names const& waves, Names const& waves3) {
    EffectDef d;
    d.id = "orvelin.orvelind";
    d.name = "OrvelinD";
    d.feature = "synthesizer";
    d.order = 20;
    std::string const ctl = "Controllers", o1 = "Osc 1", o2 = "Osc 2", o3 = "Osc 3", mixer = "Mixer",
                      filter = "Filter", loud = "Loudness";
    // Kept out of the list below because its curve must be set before inModule takes it by move.
    ParamDef glide = ms("GLIDE", 0, 3000, 0);
    glide.curve = kCurveLinear;
    // Entry order must match the enum in OrvelinD.h, because set reads values by those indices:
    // CUTOFF is entry 19, kCutoff. Pages, cursor and presets below use the same positions as bare
    // numbers, so inserting an entry anywhere but the end shifts what they refer to.
    d.params = {
        inModule(std::move(glide), ctl),
        inModule(pct("MOD MIX", 0, 100, 0), ctl),
        inModule(pct("MOD AMT", 0, 100, 0), ctl),
        inModule(choice("OSC MOD", onOff, 0), ctl),
        inModule(choice("FILTER MOD", onOff, 0), ctl),
        inModule(choice("OSC1 RANGE", ranges, 2), o1),
        inModule(choice("OSC1 WAVE", waves, 2), o1),
        inModule(choice("OSC2 RANGE", ranges, 2), o2),
        inModule(integer("OSC2 FREQ", -7, 7, 0), o2),
        inModule(choice("OSC2 WAVE", waves, 2), o2),
        inModule(choice("OSC3 RANGE", ranges, 2), o3),
        inModule(integer("OSC3 FREQ", -7, 7, 0), o3),
        inModule(choice("OSC3 WAVE", waves3, 2), o3),
        inModule(choice("OSC3 CONTROL", onOff, 1), o3),
        inModule(pct("OSC1 LEVEL", 0, 100, 100), mixer),
        inModule(pct("OSC2 LEVEL", 0, 100, 80), mixer),
        inModule(pct("OSC3 LEVEL", 0, 100, 0), mixer),
        inModule(pct("NOISE LEVEL", 0, 100, 0), mixer),
        inModule(choice("NOISE", {"White", "Pink"}, 0), mixer),
        inModule(hz("CUTOFF", 20, 20000, 1500), filter),
        inModule(pct("EMPHASIS", 0, 100, 20), filter),
        inModule(pct("CONTOUR", 0, 100, 50), filter),
        inModule(choice("KBD CTRL", {"Off", "1/3", "2/3", "Full"}, 2), filter),
        inModule(ms("F ATTACK", 1, 10000, 5), filter),
        inModule(ms("F DECAY", 4, 10000, 400), filter),
        inModule(pct("F SUSTAIN", 0, 100, 30), filter),
        inModule(ms("L ATTACK", 1, 10000, 2), loud),
        inModule(ms("L DECAY", 4, 10000, 400), loud),
        inModule(pct("L SUSTAIN", 0, 100, 100), loud),
        inModule(choice("DECAY", onOff, 0), loud),
        inModule(db("VOLUME", -24, 6, -6), ctl),
    };
    d.make = dsp<OrvelinD>();
    // Same order as kSect and the switch in draw. Each of the 31 parameters stands on one page,
    // which need not match its module: VOLUME (30) belongs to the controllers but is shown with
    // the mixer.
    d.pages = {
        {"Controllers", {0, 1, 2, 3, 4, 13}},
        {"Oscillators", {5, 7, 10, 6, 9, 12, 8, 11}},
        {"Mixer", {14, 15, 16, 17, 18, 30}},
        {"Filter", {19, 20, 21, 23, 24, 25, 22}},
        {"Loudness", {26, 27, 28, 29}},
    };
    // Also names each parameter once, but walks the oscillators one at a time as range, wave,
    // frequency, where the page list goes row by row across all three.
    d.cursor = {0, 1, 2, 3, 4, 13, 5, 6, 7, 9, 8, 10, 12, 11, 14, 15, 16, 17, 18, 30, 19, 20, 21, 22, 23, 24, 25, 26,
                27, 28, 29};
    d.instrument = true;
    // Pairs of parameter number and value, in the parameter's own unit or choice index: {19, 400}
    // is a cutoff of 400 Hz, {22, 1} a third of keyboard tracking. Wobble shows oscillator 3 as a
    // modulator: range LO, keyboard control off and mixer level 0 leave it near 4.1 Hz and out of
    // the mix, and MOD AMT 70 with FILTER MOD on swings the cutoff 0.7 * 4 = 2.8 octaves each way.
    d.presets = {
        {"Init", "", {}},
        {"Fat Bass", "bass",
         {{5, 2}, {6, 2}, {7, 1}, {9, 3}, {15, 70}, {19, 400}, {20, 25}, {21, 60}, {22, 1}, {23, 2}, {24, 250},
          {25, 20}, {26, 1}, {30, -4}}},
        {"Acid", "acid",
         {{5, 2}, {6, 2}, {15, 0}, {0, 60}, {19, 300}, {20, 75}, {21, 70}, {23, 1}, {24, 180}, {25, 0}, {26, 1},
          {27, 300}, {28, 80}}},
        {"Lead", "lead",
         {{5, 3}, {6, 2}, {7, 3}, {9, 2}, {15, 80}, {10, 4}, {12, 3}, {16, 30}, {0, 40}, {19, 2500}, {20, 30},
          {21, 40}, {24, 500}, {25, 50}}},
        {"Hollow Lead", "lead",
         {{5, 3}, {6, 3}, {7, 3}, {9, 5}, {15, 60}, {19, 1800}, {20, 40}, {21, 30}, {25, 60}}},
        {"Wobble", "bass",
         {{5, 2}, {6, 2}, {7, 2}, {9, 3}, {10, 0}, {12, 0}, {13, 0}, {16, 0}, {1, 0}, {2, 70}, {4, 1}, {19, 500},
          {20, 50}, {21, 20}, {30, -5}}},
        {"Brass", "brass",
         {{5, 3}, {6, 2}, {7, 3}, {9, 2}, {15, 90}, {19, 700}, {20, 15}, {21, 75}, {23, 80}, {24, 500}, {25, 50},
          {26, 40}, {27, 500}, {28, 90}}},
        {"Sub", "bass", {{5, 1}, {6, 0}, {15, 0}, {19, 300}, {20, 0}, {21, 10}, {30, -3}}},
        {"G-Funk Whine", "lead",
         {{5, 4}, {6, 0}, {15, 0}, {10, 0}, {12, 0}, {13, 0}, {16, 0}, {3, 1}, {1, 0}, {2, 12}, {0, 150},
          {19, 6000}, {20, 10}, {21, 0}, {26, 10}, {27, 400}, {28, 100}, {29, 1}, {30, -6}}},
        {"G-Funk Bass", "bass",
         {{5, 2}, {6, 2}, {7, 2}, {9, 3}, {15, 80}, {10, 1}, {12, 3}, {16, 40}, {0, 30}, {19, 500}, {20, 20},
          {21, 45}, {22, 1}, {23, 1}, {24, 220}, {25, 35}, {26, 1}, {27, 600}, {28, 100}, {30, -4}}},
        {"G-Funk Lead", "lead",
         {{5, 3}, {6, 2}, {7, 3}, {9, 5}, {15, 70}, {10, 0}, {12, 0}, {13, 0}, {16, 0}, {3, 1}, {1, 0}, {2, 8},
          {0, 120}, {19, 3500}, {20, 20}, {21, 25}, {25, 60}, {30, -6}}},
        {"Headhunter Bass", "bass",
         {{5, 2}, {6, 2}, {7, 2}, {9, 3}, {15, 60}, {19, 350}, {20, 45}, {21, 65}, {22, 1}, {23, 1}, {24, 200},
          {25, 25}, {26, 1}, {28, 100}, {30, -4}}},
        {"Mothership Bass", "bass",
         {{5, 1}, {6, 2}, {7, 2}, {9, 2}, {15, 80}, {10, 2}, {12, 3}, {16, 60}, {0, 90}, {19, 600}, {20, 30},
          {21, 50}, {24, 400}, {25, 40}, {30, -5}}},
    };
    return d;
}

// The lists matter only on the first call, which builds the static; later calls return the same
// object and ignore their arguments. It lives until the program ends, so pointers to it stay
// valid.
EffectDef const& describeOrvelinD(Names const& onOff, Names const& ranges, Names const& waves, Names const& waves3) {
    static EffectDef const def = makeDef(onOff, ranges, waves, waves3);
    return def;
}

void controllersPage(View const& v) {
    page::box(v, 4, 28, 152, 44, kGlide, "", false);
    page::box(v, 4, 72, 152, 44, kModMix, "", false);
    page::box(v, 4, 116, 152, 44, kModAmt, "", false);
    page::box(v, 160, 28, 152, 44, kOscMod, "", false);
    page::box(v, 160, 72, 152, 44, kFilterMod, "", false);
    page::box(v, 160, 116, 152, 44, kOsc3Control, "OSC3 CONTROL", false);
}

// Columns start at x 4, 108 and 212. Under a heading 20 high, three rows of 37.33 fill y 48 to
// 160.
void oscillatorsPage(View const& v) {
    struct Column {
        int range, wave, freq;  // freq -1: none
    } const columns[3] = {{kOsc1Range, kOsc1Wave, -1}, {kOsc2Range, kOsc2Wave, kOsc2Freq},
                          {kOsc3Range, kOsc3Wave, kOsc3Freq}};
    for (int n = 0; n < 3; ++n) {
        float const x = 4.0f + 104.0f * static_cast<float>(n);
        v.text(x + 8, 28, 94, 20, "OSC " + std::to_string(n + 1), 16, 0, v.color("text"));
        page::field(v, x, 48, 104, 37.333332f, columns[n].range, "RANGE", false);
        page::field(v, x, 85.33333f, 104, 37.333332f, columns[n].wave, "WAVE", false);
        // Oscillator 1 has no frequency parameter, so its third cell stays empty.
        if (columns[n].freq >= 0)
            page::field(v, x, 122.666664f, 104, 37.333332f, columns[n].freq, "FREQ", false);
    }
}

void mixerPage(View const& v) {
    page::box(v, 4, 28, 152, 33, kOsc1Level, "", false);
    page::box(v, 4, 61, 152, 33, kOsc2Level, "", false);
    page::box(v, 4, 94, 152, 33, kOsc3Level, "", false);
    page::box(v, 4, 127, 152, 33, kNoiseLevel, "", false);
    page::box(v, 160, 28, 152, 33, kNoise, "", false);
    page::box(v, 160, 127, 152, 33, kVolume, "", false);
}

// decay is a parameter index, not a time. The rule repeats filterRelease and ampRelease in
// process, 10 ms with the switch off, and must change together with them.
float releaseShown(View const& v, int decay) { return v.value(kDecay) >= 0.5f ? v.value(decay) : 10.0f; }

void filterPage(View const& v) {
    page::box(v, 4, 28, 100, 33, kCutoff, "", false);
    page::box(v, 4, 61, 100, 33, kEmphasis, "", false);
    page::box(v, 4, 94, 100, 33, kContour, "", false);
    page::box(v, 4, 127, 100, 33, kKbdCtrl, "", false);
    float const fc = v.value(kCutoff);
    // 4.2 is the ladder's feedback gain in process; both must agree for the curve to follow the
    // sound.
    float const k = v.value(kEmphasis) / 100.0f * 4.2f;
    page::curve(
        v, 110, 29, 206, 64,
        [fc, k](float f) {
            // Four equal one-pole stages with feedback k, as a linear model without saturation,
            // contour, tracking or modulation. The factor 1 + k puts 0 Hz at 0 dB. At f = fc the
            // fourth power of s is -4, so emphasis 20 (k = 0.84) gives 1.84 / 3.16, about -4.7 dB.
            std::complex<float> const s(1.0f, f / fc);
            std::complex<float> const s2 = s * s;
            float const mag = (1.0f + k) / std::abs(s2 * s2 + k);
            return 20.0f * std::log10(std::max(mag, 1e-6f));
        },
        -36.0f, 24.0f);
    page::field(v, 110, 94, 68.666664f, 33, kFAttack, "ATTACK", false);
    page::field(v, 178.66666f, 94, 68.666664f, 33, kFDecay, "DECAY", false);
    page::field(v, 247.33333f, 94, 68.666664f, 33, kFSustain, "SUSTAIN", false);
    // Sustain goes in as a fraction while the times stay in milliseconds; 10000 is the upper limit
    // of both the attack and decay parameters.
    page::envelope(v, 110, 128, 206, 31, v.value(kFAttack), v.value(kFDecay), v.value(kFSustain) / 100.0f,
                   releaseShown(v, kFDecay), 10000.0f, 10000.0f, 10000.0f);
}

void loudnessPage(View const& v) {
    page::box(v, 4, 28, 100, 33, kLAttack, "ATTACK", false);
    page::box(v, 4, 61, 100, 33, kLDecay, "DECAY", false);
    page::box(v, 4, 94, 100, 33, kLSustain, "SUSTAIN", false);
    // This one switch also sets the filter envelope's release, though it has a box only here. Its
    // label tells it apart from the decay time above.
    page::box(v, 4, 127, 100, 33, kDecay, "DECAY SWITCH", false);
    page::envelope(v, 110, 29, 206, 130, v.value(kLAttack), v.value(kLDecay), v.value(kLSustain) / 100.0f,
                   releaseShown(v, kLDecay), 10000.0f, 10000.0f, 10000.0f);
}

}  // namespace

void OrvelinD::draw(View& v) {
    // The clamp keeps kSect in bounds; a section past the last shows Loudness.
    int const s = std::clamp(v.section, 0, 4);
    v.title("OrvelinD", kSect[s]);
    switch (s) {
    case 0: controllersPage(v); break;
    case 1: oscillatorsPage(v); break;
    case 2: mixerPage(v); break;
    case 3: filterPage(v); break;
    default: loudnessPage(v); break;
    }
}

}  // namespace orvl::fx

// C linkage keeps the symbol name unmangled. The result points at the static descriptor, so the
// caller must not delete it.
extern "C" orvl::fx::EffectDef const* orvl_effect_orvelind() {
    using Names = std::vector<std::string>;
    Names const onOff{"Off", "On"};
    // Positions pair with kOctave: LO is -6 octaves, 8' is 0 and 2' is +2.
    Names const ranges{"LO", "32'", "16'", "8'", "4'", "2'"};
    // Positions are the case numbers in wave, with the last one handled by its default.
    Names const waves{"Triangle", "Tri-Saw", "Saw", "Square", "Wide Pulse", "Narrow Pulse"};
    // Differs only at index 1, where wave gives oscillator 3 its falling saw.
    Names const waves3{"Triangle", "Rev Saw", "Saw", "Square", "Wide Pulse", "Narrow Pulse"};
    return &orvl::fx::describeOrvelinD(onOff, ranges, waves, waves3);
}
