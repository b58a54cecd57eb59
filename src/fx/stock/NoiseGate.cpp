/*
 * Wires a gate and a set of meters into one effect. Each block is metered, gated in place sample
 * by sample, then metered again, and the gate's lowest gain of the block becomes the reduction
 * shown. The control values reach the gate through set, while draw reads the same controls and the
 * meters' shown copies for the strip and the transfer graph.
 */
#include "fx/stock/NoiseGate.h"

#include <cmath>
#include <limits>

#include "fx/Entries.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

void StockNoiseGate::prepare(float sr) {
    gate.prepare(sr);
    meters.rate = sr;
}

void StockNoiseGate::set(float const* p, Ctx const&) { gate.set(p); }

void StockNoiseGate::process(float* L, float* R, int n, Ctx const&) {
    meters.input(L, R, n);
    for (int i = 0; i < n; ++i)
        gate.tick(L[i], R[i]);
    meters.output(L, R, n);
    // The 1e-9 floor keeps log10 finite at zero gain and caps the reading at 180 dB; a lowest gain
    // of 0.5 gives about 6 dB.
    meters.reduction(-20.0f * std::log10(std::fmax(gate.blockMin, 1e-9f)), n);
    // Back to unity gain, or one closed block would hold the reduction reading for good.
    gate.blockMin = 1.0f;
}

void StockNoiseGate::draw(View& v) {
    using namespace o2;
    float const threshold = gateLevelDb(v.value(kGateThreshold));
    float const depth = gateDepthDb(v.value(kGateDepth));
    v.title("O2 Noise Gate", dyn::reductionText(meters.gr.read()));
    dyn::strip(v, meters, threshold, std::numeric_limits<float>::quiet_NaN());
    page::box(v, 56, 28, 96, 33, kGateThreshold, "", false);
    page::box(v, 56, 61, 96, 33, kGateDepth, "", false);
    page::box(v, 56, 94, 96, 33, kGateDenoise, "", false);
    page::box(v, 56, 127, 96, 33, kGateDenoiseThr, "DN THRESH", false);
    page::field(v, 156, 28, 78, 33, kGateAttack, "", false);
    page::field(v, 156, 61, 78, 33, kGateHold, "", false);
    page::field(v, 156, 94, 78, 33, kGateRelease, "", false);
    float const level = std::fmax(meters.inLeft.read(), meters.inRight.read());
    dyn::transfer(v, 240, 30, 76, -120, 24, threshold, level,
                  [&](float in) { return gateOut(threshold, depth, in); });
}

}  // namespace orvl::fx

orvl::fx::EffectDef const& orvl_effect_stock_noise_gate() {
    using namespace orvl::fx;
    static EffectDef const def = [] {
        EffectDef d;
        d.id = "orvelin.stock.noise-gate";
        d.name = "O2 Noise Gate";
        d.feature = "gate";
        d.order = 360;
        d.params = o2::gateRows({"THRESHOLD", "ATTACK", "HOLD", "RELEASE", "DEPTH", "DENOISE", "DENOISE THR"},
                                {0.6f, 0.25f, 0.25f, 0.25f, 1.0f, 0.0f, 0.5f});
        d.make = dsp<StockNoiseGate>();
        d.summary = [](float const* v) { return o2::levelText(o2::gateLevelDb(v[o2::kGateThreshold])); };
        // The numbers index the rows above, so reordering the rows means renumbering both lists.
        d.pages = {{"Gate", {0, 4, 6, 1, 2, 3, 5}}};
        d.cursor = {0, 4, 5, 6, 1, 2, 3};
        return d;
    }();
    return def;
}
