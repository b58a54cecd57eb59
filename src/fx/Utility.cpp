#include "fx/Utility.h"

#include <cmath>

#include "fx/DspKit.h"
#include "fx/Entries.h"

namespace orvl::fx {

void Utility::set(float const* p, Ctx const&) {
    // Held to their ranges: past them the gains would grow without end.
    gain = static_cast<float>(std::pow(10.0, kit::within(p[0], -24.0f, 24.0f) / 20.0));
    balance = kit::within(p[1], -1.0f, 1.0f);
    width = p[2] / 100.0f;
}

// Audio thread.
void Utility::process(float* L, float* R, int n, Ctx const&) {
    // Turning towards one side only lowers the other, to silence at the end.
    float const gl = balance <= 0.0f ? gain : (1.0f - balance) * gain;
    float const gr = balance < 0.0f ? (1.0f + balance) * gain : gain;
    float const w = width;
    for (int i = 0; i < n; ++i) {
        float const mid = (L[i] + R[i]) * 0.5f;
        float const side = (L[i] - R[i]) * 0.5f * w;
        L[i] = (mid + side) * gl;
        R[i] = (mid - side) * gr;
    }
}

}  // namespace orvl::fx

orvl::fx::EffectDef const& orvl_effect_utility() {
    using namespace orvl::fx;
    static EffectDef const def = [] {
        EffectDef d;
        d.id = "orvelin.utility";
        d.name = "Orvelin Utility";
        d.feature = "utility";
        d.order = 20;
        d.params = {db("GAIN", -24.0f, 24.0f, 0.0f), pan("PAN"), pct("WIDTH", 0.0f, 200.0f, 100.0f)};
        d.make = dsp<Utility>();
        return d;
    }();
    return def;
}
