// The electric piano's description, presets and own two pages: the tone
// low-pass's response beside the tine controls, and the tremolo's gain on
// each channel over two seconds. The pages run on the UI thread and read
// values only through the view.

#include <cmath>

#include "fx/Entries.h"
#include "fx/instruments/Tines.h"
#include "fx/stock/Pages.h"

namespace orvl::fx {

using namespace tines;

namespace {

constexpr float kTwoPi = 6.2831855f;

EffectDef makeDef() {
    EffectDef d;
    d.id = "orvelin.tines";
    d.name = "OrvelinTines";
    d.feature = "piano";
    d.order = 30;
    std::string const tone = "Tone", trem = "Tremolo", out = "Output";
    d.params = {
        inModule(pct("DECAY", 0, 100, 50), tone),
        inModule(pct("BELL", 0, 100, 40), tone),
        inModule(pct("BARK", 0, 100, 40), tone),
        inModule(pct("TONE", 0, 100, 60), tone),
        inModule(hz("RATE", 0.5f, 10, 4.5f), trem),
        inModule(pct("DEPTH", 0, 100, 0), trem),
        inModule(choice("TREMOLO", {"Volume", "Pan"}, 1), trem),
        inModule(ms("RELEASE", 20, 2000, 150), out),
        inModule(db("VOLUME", -24, 6, -6), out),
    };
    d.make = dsp<Tines>();
    d.pages = {{"Tone", {0, 1, 2, 3, 7, 8}}, {"Tremolo", {4, 5, 6}}};
    d.cursor = {0, 1, 2, 3, 7, 8, 4, 5, 6};
    d.instrument = true;
    d.presets = {
        {"Init", "", {}},
        {"Classic", "keys", {{0, 55}, {1, 40}, {2, 35}, {3, 60}, {5, 0}}},
        {"Bright Bark", "keys", {{0, 45}, {1, 50}, {2, 85}, {3, 85}}},
        {"Mellow", "keys", {{0, 65}, {1, 15}, {2, 10}, {3, 30}}},
        {"Bell", "keys", {{0, 70}, {1, 90}, {2, 20}, {3, 80}, {7, 400}}},
        {"Suitcase Pan", "keys", {{0, 55}, {1, 40}, {2, 35}, {3, 60}, {4, 4}, {5, 60}, {6, 1}}},
        {"Stage Trem", "keys", {{2, 50}, {4, 5.5f}, {5, 45}, {6, 0}}},
        {"Dark", "keys", {{0, 60}, {1, 10}, {2, 25}, {3, 15}}},
        {"Smooth Soul Keys", "keys", {{0, 60}, {1, 35}, {2, 30}, {3, 55}, {4, 3.5f}, {5, 35}, {6, 1}}},
        {"Rainy Night Keys", "keys", {{0, 65}, {1, 30}, {2, 45}, {3, 50}, {4, 5}, {5, 20}, {6, 0}}},
        {"Quiet Storm Keys", "keys", {{0, 70}, {1, 40}, {2, 20}, {3, 45}, {4, 3}, {5, 50}, {6, 1}}},
    };
    return d;
}

void tonePage(View const& v) {
    for (int i = kDecay; i <= kTone; ++i)
        page::box(v, 4, 28.0f + 33.0f * static_cast<float>(i), 100, 33, i, "", false);
    // The engine's one-pole tone low-pass as the knobs set it.
    float const fc = 900.0f * std::exp2(4.0f * v.value(kTone) / 100.0f);
    page::curve(
        v, 110, 29, 206, 97,
        [fc](float f) {
            float const r = f / fc;
            return -10.0f * std::log10(1.0f + r * r);
        },
        -36.0f, 12.0f);
    page::field(v, 110, 127, 103, 33, kRelease, "", false);
    page::field(v, 213, 127, 103, 33, kVolume, "", false);
}

void tremoloPage(View const& v) {
    for (int i = kRate; i <= kTremolo; ++i)
        page::box(v, 4, 28.0f + 33.0f * static_cast<float>(i - kRate), 100, 33, i, "", false);
    v.fill(110, 29, 206, 130, v.color("inset"));
    float const rate = v.value(kRate);
    float const d = v.value(kDepth) / 100.0f;
    // A channel's gain over two seconds; full level at the top, silence at
    // the bottom. The right channel moves against the left when panning.
    float xy[2 * 104];
    auto channel = [&](float sign, char const* role) {
        for (int i = 0; i <= 103; ++i) {
            float const t = 2.0f * static_cast<float>(i) / 103.0f;
            float const s = std::sin(kTwoPi * rate * t);
            float const g = 1.0f - d * (0.5f + sign * 0.5f * s);
            xy[2 * i] = 110.0f + static_cast<float>(i) * 206.0f / 103.0f;
            xy[2 * i + 1] = 35.0f + 118.0f * (1.0f - g);
        }
        v.poly(xy, 104, v.color(role), 2);
    };
    if (v.value(kTremolo) >= 0.5f)
        channel(-1.0f, "text-dim");
    channel(1.0f, "accent");
    v.stroke(110, 29, 206, 130, v.color("line"), 1);
}

}  // namespace

void Tines::draw(View& v) {
    bool const tremolo = v.section == 1;
    v.title("OrvelinTines", tremolo ? "TREMOLO" : "TONE");
    if (tremolo)
        tremoloPage(v);
    else
        tonePage(v);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_tines() {
    static orvl::fx::EffectDef const def = orvl::fx::makeDef();
    return &def;
}
