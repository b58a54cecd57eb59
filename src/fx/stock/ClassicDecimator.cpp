/*
 * Reduces sample rate and bit depth. set turns DECIM into a clock step and BITREDUC into a scale
 * and its inverse; process then refreshes the held values when the clock fires, truncates them and
 * mixes in the input. The page and the summary text use the same static helpers as the audio path.
 */
#include "fx/stock/ClassicDecimator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "fx/Entries.h"
#include "fx/stock/ClassicDrive.h"
#include "fx/stock/ClassicDrivePage.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace {

// Zero stands for no truncation, from 24 bits up. 4 bits give 8, a step of 1/8.
float scaleOf(int bits) { return bits > 23 ? 0.0f : std::ldexp(1.0f, bits - 1); }

}  // namespace

float StockDecimatorClassic::holdShare(int k) {
    // Step 50 gives x = 0.6 and a share of 0.1296, shown as 5715 Hz.
    float const x = std::fma(-0.008f, static_cast<float>(std::clamp(k, 0, 100)), 1.0f);
    float const x2 = x * x;
    return x2 * x2;
}

std::string StockDecimatorClassic::holdText(int k) {
    return std::to_string(std::lround(holdShare(k) * 44100.0f)) + " Hz";
}

// The cast drops the fraction: 0.5 gives 18.5, so 18 bits.
int StockDecimatorClassic::bitsOf(float value) { return static_cast<int>(std::fma(value, 29.0f, 4.0f)); }

void StockDecimatorClassic::prepare(float) {
    clock_.phase = 0.0f;
    held_[0] = held_[1] = 0.0f;
}

void StockDecimatorClassic::set(float const* p, Ctx const& c) {
    mix_ = static_cast<float>(acvdrive::acvValue(p[kDryWet], 0, 100)) * 0.01f;
    float const rate = c.sr > 1.0f ? c.sr : 1.0f;
    // Scaling by the host rate keeps the hold rate in hertz: at 88200 Hz, DECIM 0 gives a step of
    // 0.5. The cap allows at most one hold per sample.
    clock_.setStep(std::min(1.0f, holdShare(acvdrive::acvValue(p[kDecim], 0, 100)) * 44100.0f / rate));
    scale_ = scaleOf(bitsOf(p[kBitReduc]));
    unscale_ = scale_ > 0.0f ? 1.0f / scale_ : 0.0f;
}

void StockDecimatorClassic::process(float* L, float* R, int n, Ctx const&) {
    float* io[2] = {L, R};
    for (int i = 0; i < n; ++i) {
        float f;
        // Ticked once per frame, outside the channel loop, so both channels refresh together.
        bool const take = clock_.tick(f);
        for (int ch = 0; ch < 2; ++ch) {
            float const x = io[ch][i];
            if (take)
                held_[ch] = f * x + (1.0f - f) * held_[ch];
            float h = held_[ch];
            if (scale_ > 0.0f)
                h = std::trunc(std::clamp(h, -8.0f, 8.0f) * scale_) * unscale_;
            io[ch][i] = mix_ * h + (1.0f - mix_) * x;
        }
    }
}

void StockDecimatorClassic::draw(View& v) {
    int const bits = bitsOf(v.value(kBitReduc));
    acvpage::holdPage(v, holdShare(acvdrive::shownStep(v, kDecim)), bits < 24 ? std::ldexp(1.0f, bits - 1) : 0.0f,
                         static_cast<float>(acvdrive::shownStep(v, kDryWet)) * 0.01f);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_decimator_classic() {
    using namespace orvl::fx;
    using Decimator = StockDecimatorClassic;
    static EffectDef const def = acvdrive::distortionDef(
        "orvelin.stock.decimator-classic", "Classic Decimator", 1100,
        {stock::pAcv("DRYWET", 1.0f, 0, 100, stock::fmtInt), stock::pAcv("DECIM", 0.0f, 0, 100, Decimator::holdText),
         stock::pAcv("BITREDUC", 1.0f, 4, 32, stock::fmtInt)},
        dsp<Decimator>(), {{"Decimator", {0, 1, 2}}}, [](float const* v) {
            // bitsOf reaches 33 at full value, so the text is capped at 32.
            int const bits = std::min(Decimator::bitsOf(v[Decimator::kBitReduc]), 32);
            return Decimator::holdText(acvdrive::acvValue(v[Decimator::kDecim], 0, 100)) + " / " +
                   std::to_string(bits) + " bit";
        });
    return &def;
}
