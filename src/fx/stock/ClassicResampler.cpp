/*
 * Softens the input with a low-pass cascade and then holds samples at a reduced rate, giving the
 * dull, stepped sound of a lower sampling rate. set scales the filter coefficient and the hold
 * clock by 44100 over the running rate, so the settings sound alike at different rates. process
 * filters every frame but changes the held value only when the clock is due. The DECIM curve in
 * holdShare also serves the text and the page, which keeps them in step with the sound.
 */
#include "fx/stock/ClassicResampler.h"

#include <algorithm>
#include <cmath>

#include "fx/Entries.h"
#include "fx/stock/ClassicDrive.h"
#include "fx/stock/ClassicDrivePage.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace {

int stepOf(float value) { return std::max(0, acvdrive::acvValue(value, 0, 100)); }

}  // namespace

// A fourth power gives finer control near the bottom of the rate range. Step 50 is 0.8 to the
// fourth, 0.4096, shown as 18063 Hz; step 100 is 0.1296, or 5715 Hz.
float StockResampler::holdShare(int step) {
    float const r = 1.0f - 0.004f * static_cast<float>(std::clamp(step, 0, 100));
    return std::pow(r, 4.0f);
}

std::string fmtDecimHz(int step) {
    return std::to_string(std::lround(44100.0 * static_cast<double>(StockResampler::holdShare(step)))) + " Hz";
}

std::string resamplerSummary(float const* values) {
    return fmtDecimHz(stepOf(values[StockResampler::kDecim])) + " / " +
           std::to_string(acvdrive::acvValue(values[StockResampler::kRate], 0, 100));
}

// The rate argument is unused because set reads the rate from its context. Only the clock phase,
// held values and filter states are cleared.
void StockResampler::prepare(float) {
    clock_.phase = 0.0f;
    held_[0] = held_[1] = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < 4; ++k)
            y_[ch][k] = z_[ch][k] = 0.0f;
}

void StockResampler::set(float const* p, Ctx const& c) {
    mix_ = static_cast<float>(acvdrive::acvValue(p[kDryWet], 0, 100)) * 0.01f;
    float const ratio = 44100.0f / (c.sr > 1.0f ? c.sr : 1.0f);
    // RATE spans 0.05 to 0.5 at 44.1 kHz. At lower rates the ratio exceeds 1, so the cap keeps the
    // coefficient at 0.5 or less.
    coef_ = std::min(0.5f, (0.05f + 0.0045f * static_cast<float>(acvdrive::acvValue(p[kRate], 0, 100))) * ratio);
    // A step of 1 means one new hold per frame, the most the clock can deliver. At 48 kHz DECIM 0
    // still steps by 0.919.
    clock_.setStep(std::min(1.0f, holdShare(acvdrive::acvValue(p[kDecim], 0, 100)) * ratio));
}

void StockResampler::process(float* L, float* R, int n, Ctx const&) {
    float* io[2] = {L, R};
    float const c = coef_;
    for (int i = 0; i < n; ++i) {
        float f;
        bool const due = clock_.tick(f);
        for (int ch = 0; ch < 2; ++ch) {
            float const x = io[ch][i];
            float u = x;
            for (int k = 0; k < 4; ++k) {
                float y = y_[ch][k], z = z_[ch][k];
                // Four small updates per frame, with y using the z just computed; swapping the two
                // lines changes the filter. For a steady input a section settles at y = 0 and z =
                // -u, so it inverts the signal, and the even number of sections restores the
                // polarity.
                for (int s = 0; s < 4; ++s) {
                    z = z - c * y;
                    y = y + c * (u + z - y);
                }
                y_[ch][k] = y;
                z_[ch][k] = z;
                u = z;
            }
            // f weighs the new sample against the held one: 0.25 takes a quarter of the new. Both
            // channels use the same tick, so their steps fall together.
            if (due)
                held_[ch] = f * u + (1.0f - f) * held_[ch];
            io[ch][i] = mix_ * held_[ch] + (1.0f - mix_) * x;
        }
    }
}

// The page shows the hold share and the mix; RATE does not enter the picture.
void StockResampler::draw(View& v) {
    acvpage::holdPage(v, holdShare(acvdrive::shownStep(v, kDecim)), 0.0f,
                         static_cast<float>(acvdrive::shownStep(v, kDryWet)) * 0.01f);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_resampler() {
    using namespace orvl::fx;
    static EffectDef const def = acvdrive::distortionDef(
        "orvelin.stock.resampler", "Classic Resampler", 1101,
        {stock::pAcv("DRYWET", 1.0f, 0, 100, stock::fmtInt), stock::pAcv("RATE", 0.0f, 0, 100, stock::fmtInt),
         stock::pAcv("DECIM", 0.0f, 0, 100, fmtDecimHz)},
        dsp<StockResampler>(), {{"Resampler", {0, 1, 2}}}, resamplerSummary);
    return &def;
}
