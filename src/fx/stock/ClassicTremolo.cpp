/*
 * Modulates the level of both channels with one shared gain, so the stereo balance does not move.
 * set stores depth, squareness and LFO rate, process evaluates gainOf at each sample's LFO phase,
 * and draw plots the same function. The two entry functions pair one parameter list with the free
 * and the synced class.
 */
#include "fx/stock/ClassicTremolo.h"

#include <algorithm>

#include "fx/Entries.h"

namespace orvl::fx {

namespace acvmod {

namespace {

// Maps 0 to 1 onto a sine scale of 1 to 20; 0.5 gives 10.5.
float squarenessOf(float pct) { return pct * 19.0f + 1.0f; }

}  // namespace

std::vector<ParamDef> Tremolo::params(RateSpec const& rateSpec) {
    std::vector<ParamDef> p = commonParams(rateSpec);
    p.push_back(percent("SIN->SQR", 0.0f));
    return p;
}

// The clipped sine is moved to 0 to 1 and scales how much of depth is taken off. With depth 0.8,
// squareness 20 and s 0.025, c is 0.5 and the gain is 0.8.
float Tremolo::gainOf(float s, float depth, float squareness) {
    float const c = std::clamp(squareness * s, -1.0f, 1.0f);
    return 1.0f - depth * (0.5f - 0.5f * c);
}

void Tremolo::set(float const* p, Ctx const& c) {
    depth_ = static_cast<float>(acvdrive::acvValue(p[kDryWet], 0, 100)) * 0.01f;
    squareness_ = squarenessOf(static_cast<float>(acvdrive::acvValue(p[kSquare], 0, 100)) * 0.01f);
    lfo_.setRate(p[kRate], c);
}

void Tremolo::process(float* L, float* R, int n, Ctx const& c) {
    // Asked once per block, so every sample and finish work in the same mode.
    bool const locked = lfo_.locked(c);
    for (int i = 0; i < n; ++i) {
        float const gain = gainOf(lfoSine(lfo_.at(i, c, locked)), depth_, squareness_);
        L[i] *= gain;
        R[i] *= gain;
    }
    lfo_.finish(n, c, locked);
}

void Tremolo::draw(View& v) {
    if (!v.fns)
        return;
    cells(v, {{kDryWet, kRate, kSquare}});
    Panel const panel = panelBelow(0);
    panelBack(v, panel);
    float const depth = shownPct(v, kDryWet);
    float const squareness = squarenessOf(shownPct(v, kSquare));
    // The curve's 2 x gain - 1 spreads gains of 0 to 1 over -1 to 1.
    panelCurve(
        v, panel, panelCycles(lfo_.rateSpec, v.value(kRate)),
        [depth, squareness](float x) { return 2.0f * gainOf(lfoSine(x), depth, squareness) - 1.0f; },
        v.color("accent"));
    panelOutline(v, panel);
}

}  // namespace acvmod

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_tremolo() {
    using namespace orvl::fx;
    static EffectDef const def =
        acvmod::describe({"orvelin.stock.tremolo", "Classic Tremolo", "tremolo", 810},
                         acvmod::Tremolo::params(StockTremolo::kRate), dsp<StockTremolo>(), StockTremolo::kRate, "Tremolo");
    return &def;
}

orvl::fx::EffectDef const* orvl_effect_stock_tremolo_sync() {
    using namespace orvl::fx;
    static EffectDef const def = acvmod::describe({"orvelin.stock.tremolo-sync", "Classic Tremolo Sync", "tremolo", 811},
                                                  acvmod::Tremolo::params(StockTremoloSync::kRate),
                                                  dsp<StockTremoloSync>(), StockTremoloSync::kRate, "Tremolo");
    return &def;
}
