// The string ensemble's description, presets and own page: the registers
// as level bars beside the tone, envelope and volume, and the ensemble's
// three taps and the phaser's sweep as pictures of their motion. The page
// runs on the UI thread and reads values only through the view.

#include <algorithm>
#include <cmath>
#include <string>

#include "fx/Entries.h"
#include "fx/instruments/Strings.h"
#include "fx/stock/Pages.h"

namespace orvl::fx {

using namespace strings;

namespace {

// Float value of a full turn, since the curve points below are worked out in float.
constexpr float kTwoPi = 6.2831855f;

std::string phaserText(float v) {
    // lround takes 0.5 up to 1, so this split means a reading of 0% never appears: 0.4 gives Off
    // and 0.5 gives 1%.
    if (v < 0.5f)
        return "Off";
    return std::to_string(std::lround(v)) + "%";
}

EffectDef makeDef() {
    EffectDef d;
    d.id = "orvelin.strings";
    d.name = "OrvelinStrings";
    d.feature = "synthesizer";
    d.order = 70;
    std::string const regs = "Registers", env = "Envelope", out = "Output", ens = "Ensemble", ph = "Phaser";
    // Position in this list is the parameter's index. It has to follow the enum in Strings.h,
    // because the pages, cursor and presets below use bare numbers while the engine and drawing
    // code use the enum names.
    d.params = {
        inModule(pct("VIOLIN", 0, 100, 80), regs),
        inModule(pct("VIOLA", 0, 100, 40), regs),
        inModule(pct("CELLO", 0, 100, 60), regs),
        inModule(pct("CONTRABASS", 0, 100, 0), regs),
        inModule(pct("TONE", 0, 100, 60), regs),
        inModule(ms("ATTACK", 1, 5000, 120), env),
        inModule(ms("RELEASE", 20, 8000, 800), env),
        inModule(db("VOLUME", -24, 6, -6), out),
        inModule(choice("ENSEMBLE", {"Off", "I", "II"}, 1), ens),
        inModule(pct("DEPTH", 0, 100, 70), ens),
        inModule(withText(pct("PHASER", 0, 100, 0), phaserText), ph),
        inModule(hz("PH RATE", 0.05f, 5, 0.35f), ph),
    };
    d.make = dsp<Strings>();
    // The numbers are parameter indices, not positions on screen. draw treats section 1 as the
    // Ensemble page, so swapping the two entries would also need a change there.
    d.pages = {{"Registers", {0, 1, 2, 4, 5, 6, 3, 7}}, {"Ensemble", {8, 9, 10, 11}}};
    d.cursor = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    d.instrument = true;
    // Each pair is a parameter index and a value in that parameter's own unit: {5, 180} is an
    // attack of 180 ms, {8, 2} picks ensemble II. Inserting a parameter in the middle of the list
    // would shift the meaning of every later index here.
    d.presets = {
        {"Init", "", {}},
        {"Ensemble Strings", "strings",
         {{0, 85}, {1, 50}, {2, 65}, {3, 20}, {4, 65}, {5, 180}, {6, 1000}, {8, 1}, {9, 75}}},
        {"Disco Strings", "strings", {{0, 100}, {1, 60}, {2, 35}, {3, 0}, {4, 85}, {5, 25}, {6, 450}, {8, 2}, {9, 80}}},
        {"Dark Cellos", "strings",
         {{0, 0}, {1, 25}, {2, 100}, {3, 55}, {4, 30}, {5, 250}, {6, 900}, {7, -4}, {8, 1}, {9, 60}}},
        {"Phased Strings", "strings",
         {{0, 85}, {1, 55}, {2, 60}, {3, 15}, {4, 65}, {5, 150}, {6, 1200}, {8, 1}, {9, 70}, {10, 70}, {11, 0.25f}}},
        {"Slow Pad", "pad", {{0, 60}, {1, 60}, {2, 70}, {3, 30}, {4, 45}, {5, 1800}, {6, 3500}, {8, 1}, {9, 85}}},
        {"Bright Violins", "strings",
         {{0, 100}, {1, 20}, {2, 0}, {3, 0}, {4, 95}, {5, 80}, {6, 700}, {8, 2}, {9, 65}}},
        {"Lo-Fi Strings", "strings",
         {{0, 70}, {1, 70}, {2, 50}, {3, 0}, {4, 18}, {5, 120}, {6, 600}, {7, -3}, {8, 2}, {9, 100}}},
        {"Space Pad", "pad",
         {{0, 75}, {1, 50}, {2, 80}, {3, 50}, {4, 50}, {5, 1200}, {6, 6000}, {8, 2}, {9, 90}, {10, 45}, {11, 0.12f}}},
    };
    return d;
}

char const* const kRegisterLabels[4] = {"VIOLIN 8'", "VIOLA 8'+4'", "CELLO 16'", "CONTRABASS 32'"};

void registersPage(View const& v) {
    // i is both the row and the parameter index, which works because the four registers are
    // parameters 0 to 3. Rows are 33 high, so the last one runs from 127 to 160.
    for (int i = 0; i < 4; ++i)
        Strings::regBar(v, 4, 28.0f + 33.0f * static_cast<float>(i), 200, 33, i, kRegisterLabels[i]);
    // Relies on tone, attack, release and volume being neighbours in the enum; subtracting kTone
    // turns 4 to 7 into rows 0 to 3.
    for (int i = kTone; i <= kVolume; ++i)
        page::field(v, 208, 28.0f + 33.0f * static_cast<float>(i - kTone), 108, 33, i, "", false);
}

// Where each of the three taps' delays moves over two seconds.
void ensemblePanel(View const& v) {
    v.fill(110, 29, 206, 64, v.color("inset"));
    v.line(110, 61, 316, 61, v.color("line"), 1);
    // The choice arrives as a float, so it is rounded to 0, 1 or 2 before it selects a row.
    int const m = static_cast<int>(std::lround(v.value(kEnsemble)));
    float const depth = v.value(kDepth) / 100.0f;
    // With the ensemble off or no depth the taps do not move, and one flat line stands for all
    // three.
    if (m > 0 && depth > 0.0f) {
        EnsembleRow const& row = rowOf(m);
        char const* const roles[3] = {"accent", "good", "wave"};
        float const widths[3] = {2.0f, 1.5f, 1.5f};
        // One x, y pair for each of 207 columns: 206 pixels of width plus the closing end point.
        float xy[2 * 207];
        for (int tapIndex = 0; tapIndex < 3; ++tapIndex) {
            // The taps sit a third of a turn apart, so their swings cancel: at each moment the
            // three curves add up to zero.
            float const phi = kTwoPi * static_cast<float>(tapIndex) / 3.0f;
            for (int k = 0; k <= 206; ++k) {
                float const t = 2.0f * static_cast<float>(k) / 206.0f;
                // Both LFOs get the same offset phi, so a tap shifts its slow and its fast swing
                // together.
                float const swing = row.depth1 * std::sin(kTwoPi * row.rate1 * t + phi) +
                                    row.depth2 * std::sin(kTwoPi * row.rate2 * t + phi);
                xy[2 * k] = 110.0f + static_cast<float>(k);
                // 2.7 is the larger of the two rows' summed depths (2.4 + 0.3 in row I), so the
                // peak stays within 28 pixels of the centre. Row II sums to 2.25 and reaches about
                // 23 pixels at full depth.
                xy[2 * k + 1] = 61.0f - 28.0f * depth * swing / 2.7f;
            }
            v.poly(xy, 207, v.color(roles[tapIndex]), widths[tapIndex]);
        }
    } else {
        v.line(112, 61, 314, 61, v.color("text-dim"), 2);
    }
    // The frame goes on last so that the curves cannot cover it.
    v.stroke(110, 29, 206, 64, v.color("line"), 1);
}

// The two sides' all-pass sweeps over four seconds.
void phaserPanel(View const& v) {
    v.fill(110, 95, 206, 64, v.color("inset"));
    float const amount = v.value(kPhaser) / 100.0f;
    float const rate = v.value(kPhRate);
    if (amount > 0.0f) {
        // The amount sets opacity, not height: 0.5 gives 0.7, and even a small amount keeps at
        // least 0.4 so the curves stay visible.
        double const s = std::clamp(0.4 + 0.6 * static_cast<double>(amount), 0.0, 1.0);
        float xy[2 * 207];
        auto side = [&](float psi, char const* role, float width) {
            for (int k = 0; k <= 206; ++k) {
                float const t = 4.0f * static_cast<float>(k) / 206.0f;
                xy[2 * k] = 110.0f + static_cast<float>(k);
                // The sine is mapped to 0 to 1 and flipped because y grows downwards: its peak
                // lands at 99 and its trough at 155. A rate of 0.35 Hz shows 1.4 cycles.
                xy[2 * k + 1] = 99.0f + 56.0f * (1.0f - (0.5f + 0.5f * std::sin(kTwoPi * rate * t + psi)));
            }
            v.poly(xy, 207, page::scaledAlpha(v.color(role), s), width);
        };
        // This side runs a quarter turn ahead, and is drawn first so the accent curve lies on top
        // where they cross.
        side(kTwoPi / 4.0f, "text-dim", 1.5f);
        side(0.0f, "accent", 2.0f);
    } else {
        v.line(112, 127, 314, 127, v.color("text-dim"), 2);
    }
    v.stroke(110, 95, 206, 64, v.color("line"), 1);
}

void ensemblePage(View const& v) {
    for (int i = kEnsemble; i <= kPhRate; ++i)
        page::box(v, 4, 28.0f + 33.0f * static_cast<float>(i - kEnsemble), 100, 33, i, "", false);
    ensemblePanel(v);
    phaserPanel(v);
}

}  // namespace

void Strings::regBar(View const& v, float x, float y, float w, float h, int i, char const* label) {
    std::string const value = page::valueText(v, i);
    float const r = page::position(v, i);
    if (!v.fns)
        return;
    // The test for i >= 0 keeps a negative index from matching a negative cursor.
    bool const here = i >= 0 && i == v.cursor;
    bool const edit = here && v.editing;
    v.fill(x, y + 1, w, h - 2, v.color("inset"));
    // Editing floods the whole bar, which is why text and level switch to on-accent colours below;
    // a mere cursor gets a 4-pixel strip at the left edge.
    if (here)
        v.fill(x, y + 1, edit ? w : 4, h - 2, v.color("accent"));
    std::uint32_t const onAccent = v.color("on-accent");
    v.text(x + 8, y + 1, w - 76, 18, label, 14, 0, edit ? page::scaledAlpha(onAccent, 0.7) : v.color("text-dim"));
    v.text(x + w - 60, y + 1, 52, 18, value, 18, 2, edit ? onAccent : v.color(here ? "accent" : "text"));
    float const track = w - 16;
    v.fill(x + 8, y + h - 12, track, 7,
           edit ? page::scaledAlpha(onAccent, 0.25) : page::scaledAlpha(v.color("line"), 0.8));
    // r is the fraction of the track to fill: with w = 200 the track is 184 wide, and 0.8 fills
    // about 147 of it.
    v.fill(x + 8, y + h - 12, track * r, 7, edit ? onAccent : v.color("accent"));
    for (int j = 1; j <= 3; ++j) {
        float const tx = x + 8 + static_cast<float>(j) * track / 4;
        v.line(tx, y + h - 5, tx, y + h - 3, v.color("line"), 1);
    }
}

void Strings::draw(View& v) {
    bool const ensemble = v.section == 1;
    v.title("OrvelinStrings", ensemble ? "ENSEMBLE" : "REGISTERS");
    if (ensemble)
        ensemblePage(v);
    else
        registersPage(v);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_strings() {
    // Built on the first call and kept until the program ends, so the returned pointer stays valid
    // and later calls give the same one.
    static orvl::fx::EffectDef const def = orvl::fx::makeDef();
    return &def;
}
