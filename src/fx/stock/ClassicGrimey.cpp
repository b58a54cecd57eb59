/*
 * Cuts a resonant band out of the input, drives it into a clipper with a movable bias and scales
 * the result. set turns control steps into gains, bias and filter coefficients, recomputing the
 * costlier ones only when a step behind them changed, and process passes the three stages to
 * runChain. The static helpers are shared with draw, which therefore needs no audio state.
 */
#include "fx/stock/ClassicGrimey.h"

#include <cmath>

#include "fx/Entries.h"
#include "fx/stock/ClassicDrivePage.h"

namespace orvl::fx {

// Rows follow Param. GRIME stops at 1 and 99, so it reaches equally far on both sides of its
// neutral 50.
std::array<acvdrive::Range, StockDistGrimey::kCount> const StockDistGrimey::kRanges = {{
    {0, 100}, {0, 100}, {1, 99}, {0, 100}, {0, 100}, {0, 100}, {0, 100},
}};

// CENTER runs from 80 to 8000 Hz on a logarithmic scale, WIDTH from 0.5 to 8 octaves, and Q from
// 0.5 to 4. Half the width goes to each side, hence the last * 0.5. With all three at 50, fc is
// 800 Hz, the width 4.25 octaves and r about 4.36, so the edges are near 183 and 3490 Hz and q is
// about 1.41.
StockDistGrimey::Band StockDistGrimey::bandOf(int center, int width, int res) {
    float const fc = 80.0f * std::pow(100.0f, static_cast<float>(center) * 0.01f);
    float const r = std::pow(2.0f, std::fma(7.5f * static_cast<float>(width), 0.01f, 0.5f) * 0.5f);
    return {fc / r, fc * r, 0.5f * std::pow(8.0f, static_cast<float>(res) * 0.01f)};
}

// 50 gives no bias; 1 and 99 give -1.47 and 1.47.
float StockDistGrimey::biasOf(int grime) { return static_cast<float>(grime - 50) * 0.03f; }

// Taking off the offset keeps silence at 0 for each bias. At 1.47 the offset is about 0.9, leaving
// only about 0.1 of room upwards but 1.9 downwards.
float StockDistGrimey::shape(float x, float bias, float offset) { return acvdrive::padeTanh(x + bias) - offset; }

void StockDistGrimey::prepare(float sr) {
    reset(sr);
    highPass_.clear();
    lowPass_.clear();
    steps_.forget();
}

void StockDistGrimey::set(float const* p, Ctx const&) {
    steps_.set(p, kRanges);
    auto const& k = steps_.now;
    drive_ = acvdrive::dbGain(k[kDrive], 42.0f, 6.0f);
    mix_ = steps_.pct(kDryWet);
    output_ = acvdrive::outputGain(k[kOutput], 0.5f);
    if (steps_.changed[kGrime]) {
        bias_ = biasOf(k[kGrime]);
        // Has to change together with bias_, or silent input would come out as a constant level.
        offset_ = acvdrive::padeTanh(bias_);
    }
    // Either edge depends on both CENTER and WIDTH, and RES sets the Q of both filters, so any of
    // the three redesigns the pair.
    if (steps_.changed[kCenter] || steps_.changed[kWidth] || steps_.changed[kRes]) {
        Band const b = bandOf(k[kCenter], k[kWidth], k[kRes]);
        acvdrive::designBiquad(highPass_, acvdrive::kHighPass, b.lowHz, b.q, 1.0f, rate_);
        acvdrive::designBiquad(lowPass_, acvdrive::kLowPass, b.highHz, b.q, 1.0f, rate_);
    }
}

void StockDistGrimey::process(float* L, float* R, int n, Ctx const&) {
    float const bias = bias_, off = offset_;
    // The band is cut before the drive, so its resonance decides which frequencies clip hardest.
    acvdrive::runChain(
        chain_, L, R, n, mix_, [this](float x, int ch) { return lowPass_.run(highPass_.run(x, ch), ch) * drive_; },
        [bias, off](float x) { return shape(x, bias, off); }, [this](float y, int) { return y * output_; });
}

void StockDistGrimey::draw(View& v) {
    int const mix = acvdrive::shownStep(v, kDryWet);
    float const d = acvdrive::dbGain(acvdrive::shownStep(v, kDrive), 42.0f, 6.0f);
    float const g = acvdrive::outputGain(acvdrive::shownStep(v, kOutput), 0.5f);
    // The range must match GRIME's row in kRanges, or the page would show another bias than the
    // one heard.
    float const bias = biasOf(acvdrive::shownStep(v, kGrime, 1, 99));
    float const off = acvdrive::padeTanh(bias);
    // The curve covers only drive, shape, output and mix, because a filter has no fixed output for
    // a given input level.
    acvdrive::drivePageNarrow(v, {{kDryWet, kDrive, kGrime, kCenter}, {kWidth, kRes, kOutput}}, [&](float x) {
        return acvdrive::transferOf(x, mix, d, g, [bias, off](float y) { return shape(y, bias, off); });
    });
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_dist_grimey() {
    using namespace orvl::fx;
    static EffectDef const def = [] {
        using stock::fmtInt;
        using stock::pAcv;
        std::vector<ParamDef> params{
            pAcv("DRYWET", 1.0f, 0, 100, acvdyn::fmtMix), pAcv("DRIVE", 0.5f, 0, 100, fmtInt),
            pAcv("GRIME", 0.5f, 1, 99, fmtInt),           pAcv("CENTER", 0.5f, 0, 100, fmtInt),
            pAcv("WIDTH", 0.5f, 0, 100, fmtInt),          pAcv("RES", 0.5f, 0, 100, fmtInt),
            pAcv("OUTPUT", 0.5f, 0, 100, fmtInt),
        };
        return acvdrive::distortionDef("orvelin.stock.dist-grimey", "Classic Distortion Grimey", 1009,
                                       std::move(params), dsp<StockDistGrimey>(),
                                       {{"Grimey", {0, 1, 2, 3, 4, 5, 6}}});
    }();
    return &def;
}
