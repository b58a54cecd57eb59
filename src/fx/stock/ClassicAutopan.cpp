/*
 * Folds the input to mono and moves it between the outputs with one LFO, in a free-running and a
 * tempo-synced variant. set turns the knobs into a mix and a rate, process takes a phase from the
 * LFO for each frame, and draw plots the sine from the View's values. Both entry points go through
 * one definition builder.
 */
#include "fx/stock/ClassicAutopan.h"

#include "fx/Entries.h"

namespace orvl::fx {

namespace acvmod {

std::vector<ParamDef> Autopan::params(RateSpec const& rateSpec) { return commonParams(rateSpec); }

void Autopan::set(float const* p, Ctx const& c) {
    mix_ = static_cast<float>(acvdrive::acvValue(p[kDryWet], 0, 100)) * 0.01f;
    lfo_.setRate(p[kRate], c);
}

void Autopan::process(float* L, float* R, int n, Ctx const& c) {
    // Asked once per block, so every at and the closing finish work from the same answer.
    bool const locked = lfo_.locked(c);
    for (int i = 0; i < n; ++i) {
        float const s = lfoSine(lfo_.at(i, c, locked));
        // Maps the LFO's -1 .. 1 to 0 .. 0.25 cycle, which makes the two gains a cosine and a sine
        // whose squares sum to one. With l = r = 0.5, m is 0.707: s = -1 gives 0.707 left and 0
        // right, s = 0 gives 0.5 on each side.
        float const angle = (s + 1.0f) * 0.125f;
        float const l = L[i], r = R[i];
        float const m = (l + r) * 0.70710677f;
        float const wetL = m * lfoSine(angle + 0.25f);
        float const wetR = m * lfoSine(angle);
        L[i] = l + (wetL - l) * mix_;
        R[i] = r + (wetR - r) * mix_;
    }
    lfo_.finish(n, c, locked);
}

void Autopan::draw(View& v) {
    if (!v.fns)
        return;
    cells(v, {{kDryWet, kRate}});
    Panel const panel = panelBelow(0);
    panelBack(v, panel);
    float const mix = shownPct(v, kDryWet);
    panelCurve(v, panel, panelCycles(lfo_.rateSpec, v.value(kRate)), [mix](float x) { return -mix * lfoSine(x); },
               v.color("accent"));
    panelOutline(v, panel);
}

}  // namespace acvmod

namespace {

EffectDef autopanDef(acvmod::Identity const& id, acvmod::RateSpec const& rateSpec, DspFactory make) {
    EffectDef d = acvmod::describe(id, acvmod::Autopan::params(rateSpec), std::move(make), rateSpec, nullptr);
    d.pages = {{"Autopan", {1, 0}}};
    d.cursor = {0, 1};
    return d;
}

}  // namespace

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_autopan() {
    using namespace orvl::fx;
    static EffectDef const def =
        autopanDef({"orvelin.stock.autopan", "Classic Autopan", "tremolo", 808}, StockAutopan::kRate, dsp<StockAutopan>());
    return &def;
}

orvl::fx::EffectDef const* orvl_effect_stock_autopan_sync() {
    using namespace orvl::fx;
    static EffectDef const def = autopanDef({"orvelin.stock.autopan-sync", "Classic Autopan Sync", "tremolo", 809},
                                            StockAutopanSync::kRate, dsp<StockAutopanSync>());
    return &def;
}
