/*
 * Runs each channel through one biquad whose shape, low, high or band pass, is fixed by the mode
 * given at construction. set() turns cutoff and resonance into coefficients, and process() applies
 * them with separate state per channel. The three effects differ only in the mode, names, order
 * and default cutoff handed to a shared builder.
 */
#include "fx/Filters.h"

#include <cmath>

#include "fx/Entries.h"

namespace orvl::fx {

void FilterDsp::prepare(float) {
    left.clear();
    right.clear();
    // Neither value can come from the parameters, so the next set() designs the filter afresh,
    // which a changed rate needs.
    cachedCutoff = cachedQ = -1.0f;
}

void FilterDsp::set(float const* p, Ctx const& c) {
    float r = p[1];
    r = (r < 0.0f ? 0.0f : r > 100.0f ? 100.0f : r) / 100.0f;
    // Resonance rises exponentially: 0 percent gives a Q of 0.7071, 50 percent about 2.92 and 100
    // percent about 12.02. Band pass adds 0.5 to each.
    float q = static_cast<float>(std::pow(17.0, r) * 0.7071);
    if (mode == 2)
        q += 0.5f;
    if (p[0] == cachedCutoff && q == cachedQ)
        return;
    double const fc = kit::limitCutoff(p[0], c.sr);
    double const qq = q < 0.05f ? 0.05 : q;
    coef = mode == 0   ? kit::design::lowPass(fc, qq, c.sr)
           : mode == 1 ? kit::design::highPass(fc, qq, c.sr)
                       : kit::design::bandPass(fc, qq, c.sr);
    cachedCutoff = p[0];
    cachedQ = q;
}

// Audio thread.
void FilterDsp::process(float* L, float* R, int n, Ctx const&) {
    kit::Biquad const k = coef;
    for (int i = 0; i < n; ++i) {
        L[i] = left.run(k, L[i]);
        R[i] = right.run(k, R[i]);
    }
}

namespace {

EffectDef filterDef(char const* id, char const* name, int order, int mode, float cutoff) {
    EffectDef d;
    d.id = id;
    d.name = name;
    d.feature = "filter";
    d.order = order;
    d.params = {hz("CUTOFF", 20.0f, 20000.0f, cutoff), pct("RESONANCE", 0.0f, 100.0f, 0.0f)};
    // The mode is captured by value, so the factory stays valid after this function returns.
    d.make = [mode] { return std::unique_ptr<Dsp>(new FilterDsp(mode)); };
    return d;
}

}  // namespace

}  // namespace orvl::fx

orvl::fx::EffectDef const& orvl_effect_low_pass() {
    static orvl::fx::EffectDef const def =
        orvl::fx::filterDef("orvelin.low-pass", "Orvelin Low Pass", 50, 0, 2000.0f);
    return def;
}

orvl::fx::EffectDef const& orvl_effect_high_pass() {
    static orvl::fx::EffectDef const def =
        orvl::fx::filterDef("orvelin.high-pass", "Orvelin High Pass", 60, 1, 100.0f);
    return def;
}

orvl::fx::EffectDef const& orvl_effect_band_pass() {
    static orvl::fx::EffectDef const def =
        orvl::fx::filterDef("orvelin.band-pass", "Orvelin Band Pass", 70, 2, 1000.0f);
    return def;
}
