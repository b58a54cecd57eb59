#include "fx/stock/ClassicDecimator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "fx/Entries.h"
#include "fx/stock/ClassicDrivePage.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace {

float scaleOf(int bits) { return bits > 23 ? 0.0f : std::ldexp(1.0f, bits - 1); }

}  // namespace

float StockDecimatorClassic::holdShare(int k) {
    float const x = std::fma(-0.008f, static_cast<float>(std::clamp(k, 0, 100)), 1.0f);
    float const x2 = x * x;
    return x2 * x2;
}

std::string StockDecimatorClassic::holdText(int k) {
    return std::to_string(std::lround(holdShare(k) * 44100.0f)) + " Hz";
}

int StockDecimatorClassic::bitsOf(float value) { return static_cast<int>(std::fma(value, 29.0f, 4.0f)); }

void StockDecimatorClassic::prepare(float) {
    phase_ = 0.0f;
    held_[0] = held_[1] = 0.0f;
}

void StockDecimatorClassic::set(float const* p, Ctx const& c) {
    mix_ = static_cast<float>(acvdrive::acvValue(p[kDryWet], 0, 100)) * 0.01f;
    float const rate = c.sr > 1.0f ? c.sr : 1.0f;
    step_ = std::min(1.0f, holdShare(acvdrive::acvValue(p[kDecim], 0, 100)) * 44100.0f / rate);
    inverse_ = 1.0f / step_;
    scale_ = scaleOf(bitsOf(p[kBitReduc]));
    unscale_ = scale_ > 0.0f ? 1.0f / scale_ : 0.0f;
}

void StockDecimatorClassic::process(float* L, float* R, int n, Ctx const&) {
    float* io[2] = {L, R};
    for (int i = 0; i < n; ++i) {
        float const e = phase_ + step_;
        bool const take = e > 1.0f;
        phase_ = take ? e - 1.0f : e;
        float const f = phase_ * inverse_;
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
    if (!v.fns)
        return;
    acvdrive::pageTitle(v);
    for (int i = 0; i < kCount; ++i)
        page::dialRow(v, i, "", 4.0f, 28.0f + 32.5f * static_cast<float>(i), 152.0f);
    int const bits = bitsOf(v.value(kBitReduc));
    acvpage::holdPreview(v, holdShare(acvdrive::shownStep(v, kDecim)), bits < 24 ? std::ldexp(1.0f, bits - 1) : 0.0f,
                         static_cast<float>(acvdrive::shownStep(v, kDryWet)) * 0.01f);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_decimator_classic() {
    using namespace orvl::fx;
    static EffectDef const def = [] {
        EffectDef d;
        d.order = 1100;
        d.busParam = -1;
        d.id = "orvelin.stock.decimator-classic";
        d.name = "Classic Decimator";
        d.feature = "distortion";
        d.params = {
            stock::pAcv("DRYWET", 1.0f, 0, 100, stock::fmtInt),
            stock::pAcv("DECIM", 0.0f, 0, 100, StockDecimatorClassic::holdText),
            stock::pAcv("BITREDUC", 1.0f, 4, 32, stock::fmtInt),
        };
        d.make = dsp<StockDecimatorClassic>();
        d.summary = [](float const* v) {
            int const bits = std::min(StockDecimatorClassic::bitsOf(v[StockDecimatorClassic::kBitReduc]), 32);
            return StockDecimatorClassic::holdText(acvdrive::acvValue(v[StockDecimatorClassic::kDecim], 0, 100)) +
                   " / " + std::to_string(bits) + " bit";
        };
        d.pages = {{"Decimator", {0, 1, 2}}};
        d.cursor = {0, 1, 2};
        return d;
    }();
    return &def;
}
