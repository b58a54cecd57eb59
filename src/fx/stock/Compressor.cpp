/*
 * Runs a compressor core in place on each stereo pair, with metering around it. The input must be
 * metered before the loop overwrites the buffers, and the output and gain reduction after it. draw
 * takes the curve from the View's values and the moving levels from the meters, so it does not
 * read the core that the audio thread is changing.
 */
#include "fx/stock/Compressor.h"

#include <cmath>
#include <limits>
#include <string>

#include "fx/Entries.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

void StockCompressor::prepare(float sr) {
    comp.prepare(sr);
    meters.rate = sr;
}

void StockCompressor::set(float const* p, Ctx const&) { comp.set(p); }

void StockCompressor::process(float* L, float* R, int n, Ctx const&) {
    meters.input(L, R, n);
    for (int i = 0; i < n; ++i)
        comp.tick(L[i], R[i]);
    meters.output(L, R, n);
    meters.reduction(comp.blockMax, n);
    // Cleared only after the meters have taken it, so the next block reports its own maximum.
    comp.blockMax = 0.0f;
}

double StockCompressor::tail() const {
    // Seven release times plus 50 ms: a release of 0.1 s gives 0.75 s. Without a positive release
    // only the 50 ms remain.
    return comp.releaseSeconds > 0.0f ? static_cast<double>(comp.releaseSeconds) * 7.0 + 0.05 : 0.05;
}

void StockCompressor::draw(View& v) {
    float values[7];
    for (int i = 0; i < 7; ++i)
        values[i] = v.value(i);
    o2::CompCurve const c = o2::compCurve(values);
    v.title("O2 Compressor", dyn::reductionText(meters.gr.read()));
    dyn::strip(v, meters, c.threshold, std::numeric_limits<float>::quiet_NaN());
    using namespace o2;
    page::box(v, 56, 28, 96, 33, kCompThreshold, "", false);
    page::box(v, 56, 61, 96, 33, kCompRatio, "", false);
    page::box(v, 56, 94, 96, 33, kCompOutput, "", false);
    page::box(v, 56, 127, 96, 33, kCompMix, "", false);
    page::field(v, 156, 28, 78, 33, kCompKnee, "", false);
    page::field(v, 156, 61, 78, 33, kCompAttack, "", false);
    page::field(v, 156, 94, 78, 33, kCompRelease, "", false);
    // The louder channel places the level on the graph.
    float const level = std::fmax(meters.inLeft.read(), meters.inRight.read());
    dyn::transfer(v, 240, 30, 76, -60, 12, c.threshold, level, [&](float in) { return o2::compOut(c, in); });
}

}  // namespace orvl::fx

orvl::fx::EffectDef const& orvl_effect_stock_compressor() {
    using namespace orvl::fx;
    static EffectDef const def = [] {
        EffectDef d;
        d.id = "orvelin.stock.compressor";
        d.name = "O2 Compressor";
        d.feature = "compressor";
        d.order = 350;
        // The page list below names these rows by index, so moving a row means changing that list
        // too.
        d.params = o2::compRows({"THRESHOLD", "RATIO", "KNEE", "ATTACK", "RELEASE", "OUTPUT", "MIX"},
                                {0.8f, 0.75f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f});
        d.make = dsp<StockCompressor>();
        d.summary = [](float const* v) {
            return o2::ratioText(v[o2::kCompRatio]) + " " + o2::levelText(o2::compThresholdDb(v[o2::kCompThreshold]));
        };
        d.pages = {{"Compressor", {0, 1, 6, 3, 4, 2, 5}}};
        return d;
    }();
    return def;
}
