/*
 * Holds what the Classic modulation effects share: the LFO's sine and rate, the common parameters
 * and definition, and the drawing of dials and curve panels. The free or synced choice in a
 * RateSpec runs through nearly all of it, deciding how a RATE value is decoded, shown and drawn.
 * An effect uses the same RateSpec for its parameters, its Lfo and its panel so that these agree.
 * The panel helpers are called in order, back, curves, outline, as each paints over the last.
 */
#include "fx/stock/ClassicMod.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "fx/stock/Faceplate.h"
#include "fx/stock/Pages.h"

namespace orvl::fx::acvmod {

// Folds the phase into -0.25 .. 0.25 cycles, where a short series is accurate: 0.4 becomes 0.1 and
// 0.9 becomes -0.1, each with the same sine. floor makes negative phases wrap correctly too. The
// nested terms are x - x^3/6 + x^5/120 - x^7/5040, which reaches about 0.9998 at the peak.
float lfoSine(float phase) {
    float f = phase - std::floor(phase);
    if (f > 0.75f)
        f -= 1.0f;
    else if (f > 0.25f)
        f = 0.5f - f;
    float const x = f * 6.2831855f;
    float const x2 = x * x;
    float const a = std::fma(-x2 / 20.0f, 1.0f - x2 / 42.0f, 1.0f);
    float const b = std::fma(-x2 / 6.0f, a, 1.0f);
    return x * b;
}

float freeHz(RateSpec const& rateSpec, float value) {
    int const n = acvdrive::acvValue(value, 0, 100);
    return (rateSpec.topRate - 0.02f) * (static_cast<float>(n) * 0.01f) + 0.02f;
}

int division(RateSpec const& rateSpec, float value) {
    int const k = acvdrive::acvValue(value, rateSpec.lowest, rateSpec.highest);
    return std::min(std::max(k, 1), 15);
}

void Lfo::setRate(float value, Ctx const& c) {
    if (!rateSpec.sync) {
        // increment is in cycles per sample; the cap keeps at least four samples in a cycle. A
        // period of 0 goes with the free-running mode.
        increment = std::min(freeHz(rateSpec, value) / rate, 0.25f);
        period = 0.0;
        return;
    }
    float const perBeat = 1.0f / stock::acvSyncBeats(division(rateSpec, value));
    // A tempo of 1 or less counts as missing and becomes two beats a second, or 120 bpm. There a
    // two-beat division gives 0.5 * 2 / 48000, one cycle a second at 48000 Hz.
    float const beatsPerSecond = c.bpm > 1.0 ? static_cast<float>(c.bpm / 60.0) : 2.0f;
    increment = std::min(perBeat * beatsPerSecond / rate, 0.25f);
    period = static_cast<double>(1.0f / perBeat);
}

ParamDef percent(char const* name, float def) { return stock::pAcv(name, def, 0, 100, stock::fmtInt); }

ParamDef rateParam(RateSpec const& rateSpec) {
    if (!rateSpec.sync)
        return percent("RATE", 0.1f);
    // Places the default on step 9: for 1 .. 14 that is 8 / 13, about 0.615. lowest and highest
    // must differ, or this divides by zero.
    float const def = static_cast<float>(9 - rateSpec.lowest) / static_cast<float>(rateSpec.highest - rateSpec.lowest);
    return stock::pAcv("RATE", def, rateSpec.lowest, rateSpec.highest, [](int n) { return syncText(n); });
}

std::vector<ParamDef> commonParams(RateSpec const& rateSpec) { return {percent("DRYWET", 1.0f), rateParam(rateSpec)}; }

// A null or empty section leaves the page layout to the caller. A summary is set only for synced
// rates, and it expects RATE at index 1, where commonParams puts it.
EffectDef describe(Identity const& id, std::vector<ParamDef> params, DspFactory make, RateSpec const& rateSpec,
                   char const* section) {
    EffectDef d;
    d.order = id.order;
    d.busParam = -1;
    d.id = id.id;
    d.name = id.name;
    d.feature = id.feature;
    d.params = std::move(params);
    d.make = std::move(make);
    if (rateSpec.sync) {
        d.summary = [rateSpec](float const* values) {
            return syncText(std::clamp(acvdrive::acvValue(values[1], rateSpec.lowest, rateSpec.highest), 0, rateSpec.highest));
        };
    }
    if (section && *section) {
        acvplate::Section s{section, {}};
        for (std::size_t i = 0; i < d.params.size(); ++i) {
            // Starts a new row after four parameters, so five make rows of four and one.
            if (i % 4 == 0)
                s.rows.emplace_back();
            s.rows.back().push_back(static_cast<std::int32_t>(i));
        }
        acvplate::layout(d, {s});
    }
    return d;
}

void cells(View const& view, std::vector<std::vector<std::int32_t>> const& columns) {
    if (!view.fns)
        return;
    view.title(view.effect ? view.effect->name : std::string());
    for (std::size_t c = 0; c < columns.size(); ++c)
        for (std::size_t r = 0; r < columns[c].size(); ++r)
            page::dialRow(view, columns[c][r], "", 4.0f + 156.0f * static_cast<float>(c),
                          28.0f + 32.5f * static_cast<float>(r), 152.0f);
}

// Leaves room for the given number of dial rows and always ends at 156: one row gives y 64.5 and h
// 91.5. With none, the Panel defaults stand.
Panel panelBelow(int below) {
    Panel p;
    if (below > 0) {
        p.y = 28.0f + 4.0f + 32.5f * static_cast<float>(below);
        p.h = 156.0f - p.y;
    }
    return p;
}

void panelBack(View const& view, Panel const& panel) {
    view.fill(panel.x, panel.y, panel.w, panel.h, view.color("inset"));
    view.line(panel.x, panel.centre(), panel.x + panel.w, panel.centre(), view.color("line"), 1.0f);
}

// 24 segments a cycle: one cycle is raised to 76, ten give 240, and 25 or more stop at 600.
int panelSteps(float cycles) { return std::clamp(static_cast<int>(cycles * 24.0f), 76, 600); }

void panelCurve(View const& view, Panel const& panel, float cycles, std::function<float(float)> const& g,
                std::uint32_t argb) {
    if (!view.fns)
        return;
    int const n = panelSteps(cycles);
    std::vector<float> xy(2 * static_cast<std::size_t>(n + 1));
    for (int k = 0; k <= n; ++k) {
        float const t = static_cast<float>(k) / static_cast<float>(n);
        float const v = g(cycles * t);
        // Written as comparisons so that a NaN from g lands on -1; std::clamp would pass it on to
        // the polygon.
        float const c = v > -1.0f ? (v < 1.0f ? v : 1.0f) : -1.0f;
        xy[2 * static_cast<std::size_t>(k)] = 166.0f + 148.0f * t;
        // Screen y grows downwards, hence the minus.
        xy[2 * static_cast<std::size_t>(k) + 1] = panel.centre() - c * panel.half();
    }
    view.poly(xy.data(), n + 1, argb, 2.0f);
}

void panelChannels(View const& view, Panel const& panel, float cycles, std::function<float(float)> const& g,
                   float rightOffset) {
    std::uint32_t const accent = view.color("accent");
    // With no offset the curves would coincide, so only one is drawn. The right one goes first, at
    // half alpha, to lie under the left.
    if (rightOffset != 0.0f)
        panelCurve(
            view, panel, cycles, [&g, rightOffset](float x) { return g(x + rightOffset); },
            page::scaledAlpha(accent, 0.5));
    panelCurve(view, panel, cycles, g, accent);
}

void panelOutline(View const& view, Panel const& panel) {
    view.stroke(panel.x, panel.y, panel.w, panel.h, view.color("line"), 1.0f);
}

float panelCycles(RateSpec const& rateSpec, float value) {
    // A synced panel spans four beats, so a two-beat division shows two cycles; a free one spans
    // one second.
    return rateSpec.sync ? 4.0f / stock::acvSyncBeats(division(rateSpec, value)) : freeHz(rateSpec, value);
}

float shownPct(View const& view, int index) {
    return static_cast<float>(acvdrive::acvValue(view.value(index), 0, 100)) * 0.01f;
}

}  // namespace orvl::fx::acvmod
