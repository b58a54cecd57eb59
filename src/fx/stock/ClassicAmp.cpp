/*
 * Distorts a stereo signal with a drive that depends on its own output. Each sample is low-cut,
 * multiplied by the drive, clipped, filtered twice and mixed with the dry signal; the peak of the
 * filtered result moves an envelope that lowers the drive for the next sample. prepare sets what
 * depends on the rate alone and set derives the rest from whole-percent controls, so prepare must
 * run first.
 */
#include "fx/stock/ClassicAmp.h"

#include <cmath>
#include <numbers>

#include "fx/Entries.h"
#include "fx/stock/ClassicDrivePage.h"

namespace orvl::fx {

// 0.625 x 1.6 = 1, so both halves have the same slope at 0, while the negative side levels off at
// 0.625 of the positive side's ceiling.
float StockDistAmp::shape(float y) { return y >= 0.0f ? acvdrive::padeTanh(y) : 0.625f * acvdrive::padeTanh(1.6f * y); }

void StockDistAmp::prepare(float sr) {
    reset(sr);
    tone_.clear();
    treble_.clear();
    // 180 pi is 2 pi x 90 Hz; at 48000 Hz the coefficient is about 0.0117.
    lowCut_ = 1.0f - std::exp(-180.0f * std::numbers::pi_v<float> / sr);
    cut_[0] = cut_[1] = 0.0f;
    envelope_ = 0.0f;
    acvdrive::designBiquad(treble_, acvdrive::kLowPass, 6500.0f, 1.0f, 1.0f, sr);
    // Time constants of 3 ms up and 150 ms down.
    attack_ = 1.0f - std::exp(-1.0f / (0.003f * sr));
    release_ = 1.0f - std::exp(-1.0f / (0.15f * sr));
    // The tone filter depends on the rate too, and set designs it only when its step counts as
    // changed.
    steps_.forget();
}

void StockDistAmp::set(float const* p, Ctx const&) {
    steps_.set(p, acvdrive::percents<kCount>());
    drive_ = acvdrive::dbGain(steps_.now[kDrive], 42.0f, 0.0f);
    // Runs backwards: 1.5 at 0 %, 0.75 at 50 %, and 0 at 100 %, where the drive no longer reacts
    // to the envelope.
    dynamics_ = (1.0f - 0.01f * static_cast<float>(steps_.now[kDynamics])) * 1.5f;
    output_ = acvdrive::outputGain(steps_.now[kOutput], 0.5f);
    mix_ = steps_.pct(kDryWet);
    if (steps_.changed[kTone]) {
        // 1200 Hz at 0, about 3795 Hz at 50 and 12000 Hz at 100.
        float const hz = 1200.0f * std::pow(10.0f, static_cast<float>(steps_.now[kTone]) * 0.01f);
        acvdrive::designBiquad(tone_, acvdrive::kLowPass, hz, 0.7071f, 1.0f, rate_);
    }
}

void StockDistAmp::process(float* L, float* R, int n, Ctx const&) {
    float* io[2] = {L, R};
    for (int i = 0; i < n; ++i) {
        // Copied first because io points at the same buffers and is overwritten below.
        float dry[2] = {L[i], R[i]};
        chain_.dry.run(dry[0], dry[1]);
        // One gain for both channels, from the envelope of the previous sample: with dynamics_
        // 0.75 and an envelope of 1 the drive is divided by 1.75.
        float const g = drive_ / (1.0f + dynamics_ * envelope_);
        float wet[2];
        for (int ch = 0; ch < 2; ++ch) {
            float const x = io[ch][i];
            // cut_ follows the lows, and subtracting it leaves the high-passed input.
            cut_[ch] += (x - cut_[ch]) * lowCut_;
            float const u = (x - cut_[ch]) * g;
            float y = chain_.dc.run(chain_.over[ch].run(u, shape), ch);
            wet[ch] = treble_.run(tone_.run(y, ch), ch);
        }
        float const peak = std::fmax(std::fabs(wet[0]), std::fabs(wet[1]));
        envelope_ += (peak - envelope_) * (envelope_ < peak ? attack_ : release_);
        for (int ch = 0; ch < 2; ++ch)
            io[ch][i] = acvdrive::softLimit(dry[ch] + mix_ * (wet[ch] * output_ - dry[ch]));
    }
    // Decaying states approach 0 without reaching it; zeroing them once a block keeps silence from
    // dragging them into slow denormal numbers.
    if (envelope_ < 1e-12f)
        envelope_ = 0.0f;
    for (float& s : cut_)
        if (std::fabs(s) < 1e-20f)
            s = 0.0f;
}

// Plots the clipper with the drive at rest: the envelope and the filters do not enter the curve.
void StockDistAmp::draw(View& v) {
    int const mix = acvdrive::shownStep(v, kDryWet);
    float const d = acvdrive::dbGain(acvdrive::shownStep(v, kDrive), 42.0f, 0.0f);
    float const g = acvdrive::outputGain(acvdrive::shownStep(v, kOutput), 0.5f);
    acvdrive::drivePageWide(v, {kDryWet, kDrive, kTone, kDynamics}, kOutput,
                            [&](float x) { return acvdrive::transferOf(x, mix, d, g, shape); });
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_dist_amp() {
    using namespace orvl::fx;
    static EffectDef const def = [] {
        using stock::pAcv;
        // Listed in the order of the Param enum, whose numbers index the values in set.
        std::vector<ParamDef> params{
            pAcv("DRYWET", 1.0f, 0, 100, acvdyn::fmtMix), pAcv("DRIVE", 0.5f, 0, 100, stock::fmtInt),
            pAcv("TONE", 0.5f, 0, 100, stock::fmtInt),    pAcv("DYNAMICS", 0.5f, 0, 100, stock::fmtInt),
            pAcv("OUTPUT", 0.5f, 0, 100, stock::fmtInt),
        };
        return acvdrive::distortionDef("orvelin.stock.dist-amp", "Classic Distortion Amp", 1006, std::move(params),
                                       dsp<StockDistAmp>(), {{"Amp", {0, 1, 2, 3, 4}}});
    }();
    return &def;
}
