/*
 * Saturates each channel through an asymmetric curve at twice the rate, removes the DC offset this
 * creates and sets the level. gainsOf turns the four values into gains for both set, whose result
 * process uses, and draw, so the picture and the sound share one formula.
 */
#include "fx/stock/TubeDrive.h"

#include <cmath>
#include <vector>

#include "fx/Entries.h"
#include "fx/stock/O2Dynamics.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

float tubeShape(float x, float a) {
    if (x >= 0.0f)
        return stock::padeTanh(x);
    // Dividing by a gives the slope at 0 back, so both halves meet without a kink; with a = 2 the
    // negative side limits at -0.5.
    return stock::padeTanh(a * x) / a;
}

// These ranges repeat the ones in gainsOf; change both together or the text no longer matches the
// sound.
std::string fmtHeadroomDb(float v) { return o2::gainText(30.0f * v - 30.0f); }
std::string fmtOutputDb(float v) { return o2::gainText(40.0f * v - 20.0f); }

std::string tubeSummary(float const* values) { return acvdyn::fmtMix(static_cast<int>(std::lround(100.0f * values[0]))); }

StockTubeDrive::Gains StockTubeDrive::gainsOf(float const* values) {
    Gains g;
    float const drive = std::pow(10.0f, 30.0f * values[kDrive] / 20.0f);
    g.headroom = std::pow(10.0f, (30.0f * values[kHeadroom] - 30.0f) / 20.0f);
    g.asymmetry = 1.0f + 1.5f * values[kSaturation];
    // Headroom cancels for quiet signals: at -15 dB the drive rises by 15 dB and the output falls
    // by 15, so mainly the amount of saturation changes.
    g.output = std::pow(10.0f, (40.0f * values[kOutput] - 20.0f) / 20.0f) * g.headroom;
    g.drive = drive / g.headroom;
    return g;
}

void StockTubeDrive::prepare(float sr) {
    over_[0].clear();
    over_[1].clear();
    dc_.clear();
    dc_.tune(sr);
}

void StockTubeDrive::set(float const* p, Ctx const&) { gains_ = gainsOf(p); }

void StockTubeDrive::process(float* L, float* R, int n, Ctx const&) {
    float const a = gains_.asymmetry;
    auto const shape = [a](float x) { return tubeShape(x, a); };
    float* io[2] = {L, R};
    for (int i = 0; i < n; ++i)
        for (int ch = 0; ch < 2; ++ch) {
            float const y = over_[ch].run(io[ch][i] * gains_.drive, shape);
            // The blocker comes after the shaper because its unequal halves shift the mean level.
            io[ch][i] = gains_.output * dc_.run(y, ch);
        }
}

void StockTubeDrive::draw(View& v) {
    float values[kCount];
    for (int i = 0; i < kCount; ++i)
        values[i] = v.value(i);
    v.title("O2 Tube Drive");
    for (int i = 0; i < kCount; ++i)
        page::box(v, 4, 28.0f + 33.0f * static_cast<float>(i), 108, 33, i, "", false);
    if (!v.fns)
        return;
    Gains const g = gainsOf(values);
    v.fill(118, 29, 198, 130, v.color("inset"));
    v.line(118, 94, 316, 94, v.color("line"), 1);
    v.line(217, 29, 217, 159, v.color("line"), 1);
    v.line(118, 159, 316, 29, page::scaledAlpha(v.color("text-dim"), 0.6), 1);
    std::vector<float> xy(2 * 100);
    for (int j = 0; j < 100; ++j) {
        // Input runs from -1 to 1 across the box; the curve shows the shaper and gains alone,
        // without the DC blocker.
        float const u = 2.0f * static_cast<float>(j) / 99.0f - 1.0f;
        float const w = g.output * tubeShape(g.drive * u, g.asymmetry);
        xy[2 * j] = 118.0f + 198.0f * static_cast<float>(j) / 99.0f;
        xy[2 * j + 1] = 94.0f - 64.0f * (w > 1.0f ? 1.0f : w < -1.0f ? -1.0f : w);
    }
    v.poly(xy.data(), 100, v.color("accent"), 2);
    v.stroke(118, 29, 198, 130, v.color("line"), 1);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_tube_drive() {
    using namespace orvl::fx;
    static EffectDef const def = [] {
        // Same order as Param, because gainsOf and tubeSummary index the values by it.
        std::vector<ParamDef> params{
            stock::pPct("DRIVE", 0.0f),
            o2::row("HEADROOM", 0.5f, fmtHeadroomDb),
            stock::pPct("SATURATION", 0.5f),
            o2::row("OUTPUT", 0.5f, fmtOutputDb),
        };
        return acvdrive::distortionDef("orvelin.stock.tube-drive", "O2 Tube Drive", 450, std::move(params),
                                       dsp<StockTubeDrive>(), {{"Tube Drive", {0, 1, 2, 3}}}, tubeSummary);
    }();
    return &def;
}
