// The acid bass line's description, presets and two pages: the filter with
// its response and envelope graphs, and the oscillator with the glide. The
// pages run on the UI thread and read values only through the view.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

#include "fx/Entries.h"
#include "fx/instruments/Acid.h"
#include "fx/stock/Pages.h"

namespace orvl::fx {

using namespace acid;

namespace {

std::string tuneText(float v) {
    // Values that would print as "-0.0" or "+0.0" read "0.0 st"; 7 reads "+7.0 st".
    if (std::fabs(v) < 0.05f)
        return "0.0 st";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%+.1f st", static_cast<double>(v));
    return buf;
}

// A preset over the defaults: WAVE, CUTOFF, RESONANCE, ENV MOD, DECAY,
// ACCENT, DRIVE, VOLUME and SLIDE TIME; a NaN keeps the default.
PresetDef preset(char const* name, std::initializer_list<float> row) {
    // Links each place in a preset row to its parameter index. A row may hold at most nine values.
    // TUNE has no column, so these presets carry no value for it.
    static constexpr std::uint32_t kColumns[9] = {kWave, kCutoff, kResonance, kEnvMod, kDecay,
                                                  kAccent, kDrive, kVolume, kSlide};
    PresetDef p{name, "bass", {}};
    std::size_t c = 0;
    for (float v : row) {
        if (!std::isnan(v))
            p.values.push_back({kColumns[c], v});
        // Advances for a NaN as well, otherwise the values after a gap would land on the wrong
        // parameters.
        ++c;
    }
    return p;
}

EffectDef makeDef() {
    EffectDef d;
    d.id = "orvelin.acid";
    d.name = "OrvelinAcid";
    d.feature = "synthesizer";
    d.order = 80;
    // The order must match the enum in Acid.h: set reads p[kCutoff] and so on by position, and the
    // presets, pages and graphs use the same indices. A parameter put in the middle shifts all
    // that follow.
    d.params = {
        inModule(hz("CUTOFF", 30, 8000, 500), "Filter"),
        inModule(pct("RESONANCE", 0, 100, 65), "Filter"),
        inModule(pct("ENV MOD", 0, 100, 50), "Filter"),
        inModule(ms("DECAY", 30, 3000, 400), "Filter"),
        inModule(pct("ACCENT", 0, 100, 50), "Accent"),
        inModule(pct("DRIVE", 0, 100, 0), "Output"),
        inModule(db("VOLUME", -24, 6, -6), "Output"),
        inModule(withStep(number("TUNE", -12, 12, 0, tuneText), 0.1), "Osc"),
        inModule(choice("WAVE", {"Saw", "Square"}, 0), "Osc"),
        inModule(ms("SLIDE TIME", 10, 500, 60), "Slide"),
    };
    d.make = dsp<Acid>();
    // The numbers are parameter positions: 8 and 9 are WAVE and SLIDE TIME, the two that draw
    // shows when section is 1.
    d.pages = {{"Filter", {0, 1, 2, 3, 4, 5, 6, 7}}, {"Osc / Slide", {8, 9}}};
    d.cursor = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    d.instrument = true;
    // Marks a place in a preset row that keeps its default.
    float const x = NAN;
    d.presets = {
        {"Init", "", {}},
        preset("Classic Acid", {0, 450, 70, 55, 350, 60, x, x, 60}),
        preset("Squelch", {0, 220, 90, 75, 260, 80, x, -7, 60}),
        preset("Rubber Bass", {0, 280, 55, 40, 550, 40, 10, x, 90}),
        preset("Hard Acid", {0, 650, 85, 80, 200, 90, 45, -8, 50}),
        preset("Deep Sub Line", {1, 160, 25, 20, 600, 30, x, -3, 70}),
        preset("Square Acid", {1, 500, 75, 60, 300, 60, x, x, 60}),
        preset("Distorted Acid", {0, 400, 80, 65, 300, 70, 75, -9, x}),
        preset("Soft Bubble", {1, 600, 60, 30, 150, 20, x, x, 120}),
    };
    return d;
}

// The ladder's feedback from RESONANCE, as the engine has it.
float feedback(float resonance) { return std::pow(std::clamp(resonance, 0.0f, 100.0f) / 100.0f, 1.3f) * 8.342001f; }

}  // namespace

// Plots the filter's linear response at the set cutoff, without envelopes or saturation. The axis
// spans 20 Hz to 20 kHz logarithmically, and the height covers 60 dB from +24 at the top to -36.
void Acid::responseGraph(View const& v, float x, float y, float w, float h) {
    float const fc = v.value(kCutoff);
    float const k = feedback(v.value(kResonance));
    v.fill(x, y, w, h, v.color("inset"));
    std::uint32_t const grid = v.color("line");
    for (float f : {100.0f, 1000.0f, 10000.0f}) {
        // The axis is a factor of 1000 wide, so 1000 Hz lies at log(50) / log(1000), about 57 %
        // across.
        float const gx = x + w * std::log(f / 20.0f) / std::log(1000.0f);
        v.line(gx, y, gx, y + h, grid, 1.0f);
    }
    float const zero = y + h * 24.0f / 60.0f;
    v.line(x, zero, x + w, zero, v.color("text-dim"), 1.0f);
    // One curve point per unit of width, both ends included: w = 101 gives 102 points. A width
    // below 1 would divide by zero and draws no curve.
    int const n = static_cast<int>(w);
    if (n > 0) {
        std::vector<float> pts;
        pts.reserve(2 * static_cast<std::size_t>(n + 1));
        using C = std::complex<float>;
        for (int i = 0; i <= n; ++i) {
            float const r = static_cast<float>(i) / static_cast<float>(n);
            float const f = 20.0f * std::pow(1000.0f, r);
            // Frequency relative to the cutoff, on the imaginary axis. The clamp in value holds
            // CUTOFF at 30 or more, so the divisor is not zero.
            C const s(0.0f, f / fc);
            C const b = 1.5f + s;
            // Builds the denominator of the four coupled stages one stage at a time; the 0.5 terms
            // are the load of each stage on its neighbour, as in the engine's ladder.
            C const q1 = (1.0f + s) * b - 0.5f;
            C const q2 = q1 * b - 0.5f * (1.0f + s);
            C const q3 = q2 * b - 0.5f * q1;
            // The numerator is the engine's resonanceComp. At very low frequencies q3 is 1, so
            // full resonance gives (1 + 4.17) / (1 + 8.34), about -5 dB.
            float const mag = (1.0f + k / 2.0f) / std::abs(q3 + k);
            // The floor keeps the logarithm finite, and the clamp keeps the curve inside its
            // frame.
            float const level = std::clamp(20.0f * std::log10(std::max(mag, 1e-6f)), -36.0f, 24.0f);
            pts.push_back(x + w * r);
            pts.push_back(y + (24.0f - level) * h / 60.0f);
        }
        v.poly(pts.data(), n + 1, v.color("accent"), 2.0f);
    }
    v.stroke(x, y, w, h, grid, 1.0f);
}

// Draws how many octaves the envelopes raise the cutoff after a note starts: dim for a plain note,
// accent colour for an accented one. It repeats the engine's formulas at one step per millisecond,
// so a change in Acid::set or process has to be made here too.
void Acid::envGraph(View const& v, float x, float y, float w, float h) {
    float const decayMs = v.value(kDecay);
    float const a = v.value(kAccent) / 100.0f;
    float const depth = v.value(kEnvMod) * 5.0f / 100.0f;
    v.fill(x, y, w, h, v.color("inset"));
    float const base = y + h - 4.0f;
    v.line(x + 2.0f, base, x + w - 2.0f, base, v.color("line"), 1.0f);
    int const wanted = static_cast<int>(w) / 2;
    // One step a millisecond over 2 s, points spread on a square-root time axis.
    auto curve = [&](auto&& next, std::uint32_t colour) {
        std::vector<float> pts;
        int emitted = 0;
        // next advances the envelope, so it runs on each millisecond even when no point is kept. A
        // point is kept once the square-root position reaches the next whole number; 500 ms
        // therefore lies halfway across, which gives the fast start more room.
        for (int i = 0; i <= 2000; ++i) {
            float const r = std::sqrt(static_cast<float>(i) / 2000.0f);
            float const value = next();
            if (static_cast<float>(wanted) * r >= static_cast<float>(emitted)) {
                pts.push_back(x + 3.0f + r * (w - 6.0f));
                // The factor 0.125 makes the full height eight octaves; anything higher is cut
                // flat.
                pts.push_back(base + ((y + 4.0f) - base) * std::clamp(value * 0.125f, 0.0f, 1.0f));
                ++emitted;
            }
        }
        v.poly(pts.data(), emitted, colour, 2.0f);
    };
    float env = 1.0f;
    // The engine's decay at 1000 steps a second: after decayMs the envelope is at about 5 %.
    float const normalFall = std::exp(-1.0f / std::max(decayMs / 3.0f, 1e-6f));
    curve(
        [&] {
            float const value = env * depth;
            env *= normalFall;
            return value;
        },
        v.color("text-dim"));
    if (a > 0.005f) {
        // The same shortening and 20 ms floor as accentDecay in set.
        float const d = std::max(decayMs * (1.0f - 0.4f * a), 20.0f);
        float const accentFall = std::exp(-1.0f / std::max(d / 3.0f, 1e-6f));
        float g = 0.0f;
        // Both curves share env, so it starts over before the second one. The follower g starts
        // empty, which shows a single accent without charge from earlier ones.
        env = 1.0f;
        curve(
            [&] {
                float const aim = env * a;
                // The coefficients are 1 - exp(-1/10) and 1 - exp(-1/300): the engine's 10 ms rise
                // and 300 ms release in 1 ms steps.
                g += (aim - g) * (g < aim ? 0.09516257f : 0.003327787f);
                float const value = env * depth + 5.0f * g;
                env *= accentFall;
                return value;
            },
            v.color("accent"));
    }
    v.stroke(x, y, w, h, v.color("line"), 1.0f);
}

void Acid::waveGraph(View const& v, float x, float y, float w, float h) {
    v.fill(x, y, w, h, v.color("inset"));
    // Half the height less a margin of 6: h = 62 gives a swing of 25 either side of the centre
    // line.
    float const t = h / 2.0f - 6.0f;
    float const c = y + h / 2.0f;
    v.line(x + 2.0f, c, x + w - 2.0f, c, v.color("line"), 1.0f);
    // Two cycles fill the width inside margins of 8: w = 206 gives 95 per cycle.
    float const P = (w - 16.0f) / 2.0f;
    float const X = x + 8.0f;
    if (v.value(kWave) < 0.5f) {
        float const pts[8] = {X, c + t, X + P, c - t, X + P, c + t, X + 2 * P, c - t};
        v.poly(pts, 4, v.color("accent"), 2.0f);
    } else {
        // The square is drawn at 0.8 of the saw's height, the ratio process uses.
        float const hi = c - 0.8f * t, lo = c + 0.8f * t;
        float const pts[18] = {X,         hi, X + P / 2, hi, X + P / 2,     lo, X + P,     lo, X + P, hi,
                               X + 1.5f * P, hi, X + 1.5f * P, lo, X + 2 * P, lo, X + 2 * P, hi};
        v.poly(pts, 9, v.color("accent"), 2.0f);
    }
    v.stroke(x, y, w, h, v.color("line"), 1.0f);
}

// Shows the glide on a fixed example: a jump of seven semitones up at 150 ms and back at 500 ms,
// over 800 ms. The dim lines are the target pitch, the bright curve what the slide time makes of
// it.
void Acid::slideGraph(View const& v, float x, float y, float w, float h) {
    float const f = std::exp(-1.0f / std::max(v.value(kSlide) / 3.0f, 1e-6f));
    // The plot moves in 4 ms steps, so the factor for one millisecond is applied four times. At 60
    // ms it is exp(-0.2), about 0.82, and 15 steps leave about 5 % of the distance.
    float const f4 = f * f * f * f;
    float const low = y + h - 6.0f;
    float const H = low - (y + 6.0f);
    float const L = x + 4.0f;
    float const M = w - 8.0f;
    v.fill(x, y, w, h, v.color("inset"));
    std::uint32_t const dim = v.color("text-dim");
    float const up = L + M * 0.15f / 0.8f, down = L + M * 0.5f / 0.8f;
    v.line(L, low, up, low, dim, 1.0f);
    v.line(up, low - H, down, low - H, dim, 1.0f);
    v.line(down, low, L + M, low, dim, 1.0f);
    // Sized for the 201 points of the loop below; both must change together.
    float pts[2 * 201];
    float p = 0.0f;
    for (int k = 0; k <= 200; ++k) {
        int const ms = 4 * k;
        float const t = static_cast<float>(ms) / 1000.0f;
        pts[2 * k] = L + M * t / 0.8f;
        pts[2 * k + 1] = low - p * H / 7.0f;
        float const target = ms >= 150 && ms < 500 ? 7.0f : 0.0f;
        // Runs after the point is stored, so each point shows the pitch before its step, and the
        // first lies on the low line.
        p = target + f4 * (p - target);
    }
    v.poly(pts, 201, v.color("accent"), 2.0f);
    v.stroke(x, y, w, h, v.color("line"), 1.0f);
}

void Acid::draw(View& v) {
    bool const osc = v.section == 1;
    v.title("OrvelinAcid", osc ? "OSC / SLIDE" : "FILTER");
    if (osc) {
        page::box(v, 4, 28, 100, 66, kWave, "", false);
        page::box(v, 4, 94, 100, 66, kSlide, "", false);
        waveGraph(v, 110, 29, 206, 62);
        slideGraph(v, 110, 95, 206, 64);
        return;
    }
    // Four boxes of 33 fill the left column from 28 to 160. The graphs and the two columns of
    // fields share the space from 110 to 316.
    page::box(v, 4, 28, 100, 33, kCutoff, "", false);
    page::box(v, 4, 61, 100, 33, kResonance, "", false);
    page::box(v, 4, 94, 100, 33, kEnvMod, "", false);
    page::box(v, 4, 127, 100, 33, kDecay, "", false);
    responseGraph(v, 110, 29, 101, 64);
    envGraph(v, 215, 29, 101, 64);
    page::field(v, 110, 94, 103, 33, kAccent, "", false);
    page::field(v, 213, 94, 103, 33, kDrive, "", false);
    page::field(v, 110, 127, 103, 33, kVolume, "", false);
    page::field(v, 213, 127, 103, 33, kTune, "", false);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_acid() {
    // Built on the first call and kept until the program ends, so the returned pointer stays valid
    // and repeated calls return the same one.
    static orvl::fx::EffectDef const def = orvl::fx::makeDef();
    return &def;
}
