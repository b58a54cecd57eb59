/*
 * Drives a signal harder in its highs than in its lows, clips it and darkens the result. set turns
 * the control steps into a boost, an output gain, a mix and tone coefficients; process hands these
 * to the shared drive chain as one function before the clipper and one after it. prepare must run
 * before set, because the tone design uses the stored rate. draw rebuilds the gains from the View,
 * so the page does not depend on the audio state.
 */
#include "fx/stock/ClassicOverdrive.h"

#include <cmath>
#include <numbers>

#include "fx/Entries.h"
#include "fx/stock/ClassicDrivePage.h"

namespace orvl::fx {

namespace {

// The gain well above 720 Hz, 6 to 42 dB.
float highGainOf(int k) { return std::pow(10.0f, (static_cast<float>(k) * 36.0f * 0.01f + 6.0f) / 20.0f); }

}  // namespace

// The one-pole's exponent is 2 pi times 720 over the rate, about 0.09 as a coefficient at 48 kHz.
// The remembered steps are dropped because set redesigns the tone filter only for a changed step,
// and the old coefficients belong to the old rate.
void StockDistOverdrive::prepare(float sr) {
    reset(sr);
    tone_.clear();
    emphasis_ = 1.0f - std::exp(-1440.0f * std::numbers::pi_v<float> / sr);
    low_[0] = low_[1] = 0.0f;
    steps_.forget();
}

void StockDistOverdrive::set(float const* p, Ctx const&) {
    steps_.set(p, acvdrive::percents<kCount>());
    // One is subtracted because process adds the boosted highs to the untouched signal. DRIVE 50
    // gives 24 dB, a gain of 15.85, so boost_ is 14.85 and the lows keep a gain near 1.
    boost_ = highGainOf(steps_.now[kDrive]) - 1.0f;
    output_ = acvdrive::outputGain(steps_.now[kOutput], 0.6f);
    mix_ = steps_.pct(kDryWet);
    if (steps_.changed[kTone]) {
        // An exponential sweep from 700 Hz at 0 to 9000 Hz at 100; step 50 lands on their
        // geometric mean, about 2510 Hz.
        float const hz = 700.0f * std::pow(12.857142f, static_cast<float>(steps_.now[kTone]) * 0.01f);
        acvdrive::designBiquad(tone_, acvdrive::kLowPass, hz, 0.7071f, 1.0f, rate_);
    }
}

void StockDistOverdrive::process(float* L, float* R, int n, Ctx const&) {
    acvdrive::runChain(
        chain_, L, R, n, mix_,
        [this](float x, int ch) {
            // The low state is updated first, and what remains after subtracting it is the high
            // part. A steady input ends up entirely in the state and gets no boost.
            low_[ch] += (x - low_[ch]) * emphasis_;
            return x + boost_ * (x - low_[ch]);
        },
        acvdrive::padeTanh, [this](float y, int ch) { return tone_.run(y, ch) * output_; });
    // A state decaying in silence would sink into subnormal floats, which can be slow to compute,
    // so it is cut to zero once per call.
    for (float& s : low_)
        if (std::fabs(s) < 1e-20f)
            s = 0.0f;
}

// The curve takes the full high-band gain, not the gain less one that set stores. TONE depends on
// frequency and has no part in a transfer curve.
void StockDistOverdrive::draw(View& v) {
    int const mix = acvdrive::shownStep(v, kDryWet);
    float const d = highGainOf(acvdrive::shownStep(v, kDrive));
    float const g = acvdrive::outputGain(acvdrive::shownStep(v, kOutput), 0.6f);
    acvdrive::drivePageWide(v, {kDryWet, kDrive, kTone, kOutput}, -1,
                            [&](float x) { return acvdrive::transferOf(x, mix, d, g, acvdrive::padeTanh); });
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_dist_overdrive() {
    using namespace orvl::fx;
    static EffectDef const def = [] {
        using stock::fmtInt;
        using stock::pAcv;
        std::vector<ParamDef> params{
            pAcv("DRYWET", 1.0f, 0, 100, acvdyn::fmtMix),
            pAcv("DRIVE", 0.5f, 0, 100, fmtInt),
            pAcv("TONE", 0.5f, 0, 100, fmtInt),
            pAcv("OUTPUT", 0.5f, 0, 100, fmtInt),
        };
        return acvdrive::distortionDef("orvelin.stock.dist-overdrive", "Classic Distortion Overdrive", 1007,
                                       std::move(params), dsp<StockDistOverdrive>(), {{"Overdrive", {0, 1, 2, 3}}});
    }();
    return &def;
}
