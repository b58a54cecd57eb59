/*
 * Drives the input into an off-centre clipper and then through four EQ bands, handing the stages
 * to runChain as callbacks. set works on whole control steps and redesigns only the bands whose
 * step changed, for the rate that prepare stored. The page uses the same gain and shape functions
 * as the audio path.
 */
#include "fx/stock/ClassicFuzz.h"

#include <cmath>

#include "fx/Entries.h"
#include "fx/stock/ClassicDrivePage.h"

namespace orvl::fx {

float StockDistFuzz::offset() { return acvdrive::padeTanh(0.35f); }

// The offset is about 0.336, so loud input settles near 0.66 on the positive side and -1.34 on the
// negative.
float StockDistFuzz::shape(float x, float offset) { return acvdrive::padeTanh(x + 0.35f) - offset; }

void StockDistFuzz::prepare(float sr) {
    reset(sr);
    for (acvdrive::Biquad& b : eq_)
        b.clear();
    offset_ = offset();
    // The remembered steps belong to coefficients for the old rate; forgetting them makes the next
    // set design each band again.
    steps_.forget();
}

void StockDistFuzz::set(float const* p, Ctx const&) {
    steps_.set(p, acvdrive::percents<kCount>());
    auto const& k = steps_.now;
    drive_ = acvdrive::dbGain(k[kDrive], 36.0f, 12.0f);
    mix_ = steps_.pct(kDryWet);
    output_ = acvdrive::outputGain(k[kOutput], 0.5f);
    for (int b = 0; b < 4; ++b) {
        // Relies on LOW to HIGH being consecutive in Param and in the same order as kHz, kKind and
        // kQ.
        std::size_t const i = static_cast<std::size_t>(kLow + b);
        if (steps_.changed[i]) {
            // Each step from 50 is 0.24 dB, up to 12 dB either way. Dividing by 40 gives the
            // square root of the gain, the usual amplitude of shelf and peak designs: step 75 is 6
            // dB, so a is about 1.41.
            float const a = std::pow(10.0f, static_cast<float>(k[i] - 50) * 0.24f / 40.0f);
            acvdrive::designBiquad(eq_[b], kKind[b], kHz[b], kQ[b], a, rate_);
        }
    }
}

void StockDistFuzz::process(float* L, float* R, int n, Ctx const&) {
    float const off = offset_;
    acvdrive::runChain(
        chain_, L, R, n, mix_, [this](float x, int) { return x * drive_; },
        [off](float x) { return shape(x, off); },
        [this](float y, int ch) {
            return eq_[3].run(eq_[2].run(eq_[1].run(eq_[0].run(y, ch), ch), ch), ch) * output_;
        });
}

void StockDistFuzz::draw(View& v) {
    int const mix = acvdrive::shownStep(v, kDryWet);
    float const d = acvdrive::dbGain(acvdrive::shownStep(v, kDrive), 36.0f, 12.0f);
    float const g = acvdrive::outputGain(acvdrive::shownStep(v, kOutput), 0.5f);
    // Computed afresh, so the page does not read the audio thread's offset_.
    float const off = offset();
    acvdrive::drivePageNarrow(v, {{kDryWet, kDrive, kOutput}, {kLow, kLoMid, kHighMid, kHigh}}, [&](float x) {
        return acvdrive::transferOf(x, mix, d, g, [off](float y) { return shape(y, off); });
    });
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_dist_fuzz() {
    using namespace orvl::fx;
    static EffectDef const def = [] {
        using stock::fmtInt;
        using stock::pAcv;
        std::vector<ParamDef> params{
            pAcv("DRYWET", 1.0f, 0, 100, acvdyn::fmtMix), pAcv("DRIVE", 0.5f, 0, 100, fmtInt),
            pAcv("OUTPUT", 0.5f, 0, 100, fmtInt),         pAcv("LOW", 0.5f, 0, 100, fmtInt),
            pAcv("LO-MID", 0.5f, 0, 100, fmtInt),         pAcv("HIGH-MID", 0.5f, 0, 100, fmtInt),
            pAcv("HIGH", 0.5f, 0, 100, fmtInt),
        };
        return acvdrive::distortionDef("orvelin.stock.dist-fuzz", "Classic Distortion Fuzz", 1005, std::move(params),
                                       dsp<StockDistFuzz>(), {{"Fuzz", {0, 1, 2, 3, 4, 5, 6}}});
    }();
    return &def;
}
