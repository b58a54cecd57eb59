// The FM synthesizer's description, presets, text hook and page: the main
// section with the algorithm diagram and the four operator envelopes, and
// one section per operator. The page runs on the UI thread and reads values
// only through the view.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "fx/Entries.h"
#include "fx/ValueText.h"
#include "fx/instruments/Fm.h"
#include "fx/stock/Pages.h"

namespace orvl::fx {

using namespace fm;

std::string fmFineText(float v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "+%d%%", static_cast<int>(roundHalfAway(v)));
    return buf;
}

std::string fmTextWith(std::uint32_t index, float const* values) {
    // Main parameters are turned away first, since the unsigned index - 5 would wrap for them.
    // FINE is offset 2 in each group of eight, with RATIO just before it: index 7 reads its ratio
    // from values[6], and ratio position 3 with FINE 17 gives "x3.51".
    if (index <= 4 || (index - 5) % 8 != 2 || !values)
        return {};
    int const r = std::clamp(static_cast<int>(values[index - 1]), 0, 16);
    char buf[24];
    std::snprintf(buf, sizeof buf, "x%.2f", static_cast<double>(kRatios[r] * (values[index] / 100.0f + 1.0f)));
    return buf;
}

// Builds a preset as pairs of parameter index and value. Each value carries its own index, so a
// row can list ratio and fine before level although the parameters start with level. The algorithm
// counts from 0: 3 picks "4 Pairs".
PresetDef fmPreset(char const* name, char const* tag, float algorithm, float feedback,
                   std::vector<std::pair<std::uint32_t, float>> extra, FmOpRow const (&ops)[4]) {
    PresetDef p{name, tag, {}};
    p.values.push_back({kAlgorithm, algorithm});
    p.values.push_back({kFeedback, feedback});
    for (auto const& pair : extra)
        p.values.push_back(pair);
    for (int k = 1; k <= 4; ++k) {
        FmOpRow const& o = ops[k - 1];
        auto const b = static_cast<std::uint32_t>(opBase(k));
        // The row gives the ratio as a multiple, but the parameter holds its position in kRatios.
        // Exact comparison works because 0.5 and small whole numbers are exact as floats; a
        // multiple not in the table would end up at position 0, which is 0.5.
        float ratioIndex = 0.0f;
        for (int i = 0; i < 17; ++i)
            if (kRatios[i] == o.ratio)
                ratioIndex = static_cast<float>(i);
        p.values.push_back({b + kOpRatio, ratioIndex});
        p.values.push_back({b + kOpFine, o.fine});
        p.values.push_back({b + kOpLevel, o.level});
        p.values.push_back({b + kOpVelSens, o.velSens});
        p.values.push_back({b + kOpAttack, o.attack});
        p.values.push_back({b + kOpDecay, o.decay});
        p.values.push_back({b + kOpSustain, o.sustain});
        p.values.push_back({b + kOpRelease, o.release});
    }
    return p;
}

namespace {

// The positions in params are the indices that set, the presets and the pages use, so the order
// here must follow the enums in Fm.h: 5 main parameters, then 8 for each operator, 37 in all.
EffectDef makeDef() {
    EffectDef d;
    d.id = "orvelin.fm";
    d.name = "OrvelinFM";
    d.feature = "synthesizer";
    d.order = 50;
    std::vector<std::string> algorithms;
    for (FmAlgorithm const& a : kAlgorithms)
        algorithms.push_back(a.name);
    std::vector<std::string> ratios;
    for (float r : kRatios) {
        char buf[8];
        std::snprintf(buf, sizeof buf, r < 1.0f ? "%.1f" : "%.0f", static_cast<double>(r));
        ratios.push_back(buf);
    }
    std::string const main = "Main";
    d.params = {
        inModule(choice("ALGORITHM", algorithms, 0), main),
        inModule(pct("FEEDBACK", 0, 100, 0), main),
        inModule(pct("BRIGHTNESS", -100, 100, 0), main),
        inModule(pct("RELEASE", 10, 400, 100), main),
        inModule(db("VOLUME", -24, 6, -6), main),
    };
    // Defaults for operators 1 to 4; ratio holds positions in kRatios. In the default stack
    // operator 2 modulates operator 1, and LEVEL 72 gives it an amplitude of 2^-3.5, about 0.09.
    // Operators 3 and 4 start silent at level 0.
    float const level[4] = {100, 72, 0, 0}, ratio[4] = {1, 1, 2, 1}, vel[4] = {30, 60, 60, 60},
                decay[4] = {1500, 1200, 1200, 1200}, sustain[4] = {80, 50, 50, 50};
    for (int k = 1; k <= 4; ++k) {
        std::string const op = "OP" + std::to_string(k) + " ";
        std::string const group = "Op " + std::to_string(k);
        int const o = k - 1;
        d.params.push_back(inModule(pct(op + "LEVEL", 0, 100, level[o]), group));
        d.params.push_back(inModule(choice(op + "RATIO", ratios, ratio[o]), group));
        d.params.push_back(inModule(withText(integer(op + "FINE", 0, 99, 0), fmFineText), group));
        d.params.push_back(inModule(pct(op + "VEL SENS", 0, 100, vel[o]), group));
        d.params.push_back(inModule(ms(op + "ATTACK", 1, 5000, 2), group));
        d.params.push_back(inModule(ms(op + "DECAY", 10, 20000, decay[o]), group));
        d.params.push_back(inModule(pct(op + "SUSTAIN", 0, 100, sustain[o]), group));
        d.params.push_back(inModule(ms(op + "RELEASE", 10, 10000, 300), group));
    }
    d.make = dsp<Fm>();
    // FINE has two texts: its own percentage through withText, and the resulting multiple from
    // here, which needs the whole value array because it also reads RATIO.
    d.textWith = fmTextWith;
    d.pages.push_back({"Main", {0, 1, 2, 3, 4}});
    for (int k = 1; k <= 4; ++k) {
        auto const b = static_cast<std::uint32_t>(opBase(k));
        // VEL SENS (b + 3) goes last so that the envelope parameters follow FINE directly; the
        // cursor list below keeps plain index order.
        d.pages.push_back({"Op " + std::to_string(k), {b, b + 1, b + 2, b + 4, b + 5, b + 6, b + 7, b + 3}});
    }
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(kCount); ++i)
        d.cursor.push_back(i);
    d.instrument = true;
    // In "Tubular Bell" ratio 3 with fine 17 runs at 3.51 times the note, and RELEASE 150
    // stretches operator 1's 3000 ms to 4500 at note 60. "FM Pluck" has operator 4 at level 0, so
    // its stack sounds as three operators. "FM Organ" uses algorithm 7, where all four are
    // carriers.
    d.presets = {
        {"Init", "", {}},
        fmPreset("FM E.Piano", "keys", 3, 0, {},
                 {{1, 0, 99, 45, 1, 4500, 0, 500}, {1, 0, 74, 70, 1, 2800, 0, 500}, {1, 0, 84, 45, 1, 1500, 0, 300},
                  {14, 0, 70, 85, 1, 350, 0, 300}}),
        fmPreset("Tubular Bell", "bells", 3, 0, {{kRelease, 150}},
                 {{1, 0, 99, 40, 1, 9000, 0, 3000}, {3, 17, 80, 60, 1, 6000, 0, 2500}, {4, 0, 84, 40, 1, 4000, 0, 2500},
                  {1, 41, 76, 60, 1, 3000, 0, 2000}}),
        fmPreset("Slap Bass", "bass", 2, 45, {{kVolume, -4}},
                 {{1, 0, 100, 40, 1, 2500, 50, 150}, {1, 0, 80, 75, 1, 700, 30, 150}, {3, 0, 76, 90, 1, 160, 0, 100},
                  {1, 0, 66, 70, 1, 200, 0, 100}}),
        fmPreset("Marimba", "mallet", 3, 0, {},
                 {{1, 0, 99, 50, 1, 900, 0, 250}, {4, 0, 70, 75, 1, 90, 0, 100}, {4, 0, 80, 50, 1, 220, 0, 150},
                  {7, 0, 55, 70, 1, 60, 0, 100}}),
        fmPreset("Brass Stab", "brass", 5, 35, {},
                 {{1, 0, 96, 35, 25, 900, 60, 220}, {1, 1, 90, 35, 30, 900, 60, 220}, {2, 0, 78, 35, 25, 700, 50, 200},
                  {1, 0, 80, 75, 60, 500, 50, 200}}),
        fmPreset("FM Pluck", "pluck", 0, 0, {},
                 {{1, 0, 100, 40, 1, 1400, 0, 250}, {1, 0, 82, 75, 1, 350, 0, 200}, {3, 0, 68, 75, 1, 120, 0, 150},
                  {1, 0, 0, 50, 1, 300, 0, 200}}),
        fmPreset("Glass Pad", "pad", 3, 0, {},
                 {{1, 0, 96, 15, 900, 6000, 85, 2500}, {1, 1, 70, 25, 1500, 5000, 75, 2500},
                  {2, 0, 86, 15, 1200, 6000, 70, 3000}, {7, 0, 66, 25, 400, 3000, 40, 2500}}),
        fmPreset("FM Organ", "organ", 7, 12, {},
                 {{1, 0, 100, 15, 3, 1000, 100, 80}, {2, 0, 92, 15, 3, 1000, 100, 80}, {3, 0, 86, 15, 3, 1000, 100, 80},
                  {0.5f, 0, 90, 15, 3, 1000, 100, 80}}),
        fmPreset("Feedback Lead", "lead", 0, 60, {},
                 {{1, 0, 100, 30, 4, 2000, 90, 250}, {1, 0, 80, 55, 4, 1500, 75, 250}, {2, 0, 66, 50, 4, 800, 60, 200},
                  {1, 0, 70, 40, 10, 1000, 80, 250}}),
    };
    return d;
}

// op counts from 0. The algorithm indexes the table directly, so the caller must clamp it to 0 to
// 7 first, as draw does.
bool isCarrier(int algorithm, int op) { return (kAlgorithms[algorithm].carriers >> op) & 1; }

}  // namespace

// Attack, decay, sustain and release get 0.24, 0.32, 0.16 and 0.28 of the inner width. These add
// up to 1, so the longest times still end inside the box. sustain is a fraction, not a percentage.
void Fm::drawEnvelope(View const& v, float x, float y, float w, float h, float attackMs, float decayMs,
                      float sustain, float releaseMs, std::uint32_t argb) {
    v.fill(x, y, w, h, v.color("inset"));
    float const yb = y + h - 4.0f, yt = y + 4.0f;
    v.line(x + 3.0f, yb, x + w - 3.0f, yb, v.color("line"), 1.0f);
    // The root keeps short times visible: an attack of 50 ms out of 5000 takes a tenth of its
    // share, where a linear scale would give a hundredth. Longer times than max are clamped.
    auto share = [](float t, float max) { return std::sqrt(std::clamp(t / max, 0.0f, 1.0f)); };
    float const H = w - 10.0f, x0 = x + 5.0f;
    float const xa = x0 + 0.24f * H * share(attackMs, 5000.0f);
    float const xd = xa + 0.32f * H * share(decayMs, 20000.0f);
    float const xs = xd + 0.16f * H;
    // Without sustain the curve falls straight from the peak to the base line at xs, across the
    // room of both decay and sustain, and no release is drawn.
    if (!(sustain > 0.0f)) {
        float const pts[6] = {x0, yb, xa, yt, xs, yb};
        v.poly(pts, 3, argb, 2.0f);
    } else {
        float const ys = yb - (yb - yt) * std::min(sustain, 1.0f);
        float const xr = xs + 0.28f * H * share(releaseMs, 20000.0f);
        float const pts[10] = {x0, yb, xa, yt, xd, ys, xs, ys, xr, yb};
        v.poly(pts, 5, argb, 2.0f);
    }
    v.stroke(x, y, w, h, v.color("line"), 1.0f);
}

void Fm::drawAlgorithm(View const& v, int algorithm, int highlight, bool feedbackLit, float x, float w, float h) {
    v.fill(x, 29, w, h, v.color("inset"));
    FmAlgorithm const& a = kAlgorithms[std::clamp(algorithm, 0, 7)];
    float cols = 1.0f, rows = 1.0f;
    for (int k = 0; k < 4; ++k) {
        cols = std::max(cols, a.column[k] + 1.0f);
        rows = std::max(rows, a.row[k] + 1.0f);
    }
    // The cells start 7 pixels below the top and end 8 above the bottom, which leaves room for the
    // feedback loop over operator 4 and for the line that joins the carriers.
    float const cw = (w - 8.0f) / cols, ch = (h - 15.0f) / rows;
    float X[4], Y[4];
    for (int k = 0; k < 4; ++k) {
        X[k] = x + 4.0f + (a.column[k] + 0.5f) * cw;
        Y[k] = 36.0f + (a.row[k] + 0.5f) * ch;
    }
    float const bw = std::min(0.7f * cw, 26.0f), bh = std::min(0.75f * ch, 18.0f);
    std::uint32_t const dim = v.color("text-dim");
    // Starting j above k is enough because modulators in the table have higher numbers than their
    // targets. The line runs from the modulator's bottom edge to the target's top edge.
    for (int k = 0; k < 3; ++k)
        for (int j = k + 1; j < 4; ++j)
            if ((a.modulators[k] >> j) & 1u)
                v.line(X[j], Y[j] + bh / 2.0f, X[k], Y[k] - bh / 2.0f, dim, 2.0f);
    float const busY = 29.0f + h - 5.0f;
    // Starts as a 12-pixel stub around the centre, so a single carrier still gets a visible output
    // line, then widens to the outermost carriers.
    float lo = x + w / 2.0f - 6.0f, hi = x + w / 2.0f + 6.0f;
    for (int k = 0; k < 4; ++k) {
        if (!((a.carriers >> k) & 1))
            continue;
        v.line(X[k], Y[k] + bh / 2.0f, X[k], busY, dim, 2.0f);
        lo = std::min(lo, X[k]);
        hi = std::max(hi, X[k]);
    }
    v.line(lo, busY, hi, busY, dim, 2.0f);
    float const right = X[3] + bw / 2.0f, top = Y[3] - bh / 2.0f;
    // Leaves operator 4 at its right edge and comes back in at the top. It is drawn even without
    // feedback; only the colour changes.
    float const loop[10] = {right, Y[3], right + 4.0f, Y[3], right + 4.0f, top - 4.0f, X[3], top - 4.0f, X[3], top};
    v.poly(loop, 5, v.color(feedbackLit ? "accent" : "line"), 2.0f);
    for (int k = 0; k < 4; ++k) {
        bool const lit = k == highlight;
        bool const carrier = (a.carriers >> k) & 1;
        float const bx = X[k] - bw / 2.0f, by = Y[k] - bh / 2.0f;
        v.fill(bx, by, bw, bh, v.color(lit ? "accent" : "surface"));
        v.stroke(bx, by, bw, bh, v.color(lit ? "accent" : carrier ? "text" : "text-dim"), carrier ? 2.0f : 1.0f);
        // In the 64-pixel diagram of an operator page, a four-row stack has boxes about 9 pixels
        // high, so the digits are left out. On the main page they are about 15 high and keep them.
        if (bh >= 14.0f)
            v.text(bx, by, bw, bh, std::to_string(k + 1), 16, 1, v.color(lit ? "on-accent" : "text"));
    }
    v.stroke(x, 29, w, h, v.color("line"), 1.0f);
}

void Fm::draw(View& v) {
    int const section = std::clamp(v.section, 0, 4);
    int const alg = std::clamp(static_cast<int>(v.value(kAlgorithm)), 0, 7);
    bool const lit = v.value(kFeedback) > 0.5f;
    // The graphs apply the RELEASE scale as coefficients() does, but not the key's effect on
    // times, so they show the envelope of note 60.
    float const releaseScale = v.value(kRelease) / 100.0f;
    if (section == 0) {
        v.title("OrvelinFM", "MAIN");
        page::box(v, 4, 28, 108, 33, kAlgorithm, "", false);
        page::box(v, 4, 61, 108, 33, kFeedback, "", false);
        page::box(v, 4, 94, 108, 33, kBrightness, "", false);
        page::box(v, 4, 127, 108, 33, kRelease, "", false);
        drawAlgorithm(v, alg, -1, lit, 116, 86, 97);
        page::field(v, 116, 127, 86, 33, kVolume, "", false);
        for (int k = 1; k <= 4; ++k) {
            int const b = opBase(k);
            float const y = 29.0f + 33.0f * static_cast<float>(k - 1);
            bool const carrier = isCarrier(alg, k - 1);
            v.text(206, y, 14, 31, std::to_string(k), 16, 0, v.color(carrier ? "text" : "text-dim"));
            // Level is tested first, so a carrier turned down to 0 is drawn as faintly as a silent
            // modulator.
            char const* role = v.value(b + kOpLevel) <= 0.0f ? "line" : carrier ? "accent" : "text-dim";
            drawEnvelope(v, 220, y, 96, 31, v.value(b + kOpAttack), v.value(b + kOpDecay), v.value(b + kOpSustain) / 100.0f,
                         v.value(b + kOpRelease) * releaseScale, v.color(role));
        }
        return;
    }
    // Sections 1 to 4 are the operator numbers themselves, while isCarrier and the diagram's
    // highlight count from 0, hence n - 1 there.
    int const n = section;
    int const b = opBase(n);
    v.title("OrvelinFM",
            "OP " + std::to_string(n) + (isCarrier(alg, n - 1) ? "  CARRIER" : "  MODULATOR"));
    page::box(v, 4, 28, 108, 33, b + kOpLevel, "LEVEL", false);
    page::box(v, 4, 61, 108, 33, b + kOpRatio, "RATIO", false);
    page::box(v, 4, 94, 108, 33, b + kOpFine, "FINE", false);
    page::box(v, 4, 127, 108, 33, b + kOpVelSens, "VEL SENS", false);
    drawEnvelope(v, 116, 29, 124, 64, v.value(b + kOpAttack), v.value(b + kOpDecay), v.value(b + kOpSustain) / 100.0f,
                 v.value(b + kOpRelease) * releaseScale, v.color("accent"));
    drawAlgorithm(v, alg, n - 1, lit, 244, 72, 64);
    page::field(v, 116, 94, 100, 33, b + kOpAttack, "ATTACK", false);
    page::field(v, 216, 94, 100, 33, b + kOpDecay, "DECAY", false);
    page::field(v, 116, 127, 100, 33, b + kOpSustain, "SUSTAIN", false);
    page::field(v, 216, 127, 100, 33, b + kOpRelease, "RELEASE", false);
}

}  // namespace orvl::fx

extern "C" orvl::fx::EffectDef const* orvl_effect_fm() {
    // Built on the first call and kept until the program ends. Later calls return the same
    // pointer, which the caller must not delete.
    static orvl::fx::EffectDef const def = orvl::fx::makeDef();
    return &def;
}
