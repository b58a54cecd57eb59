/*
 * Drives the signal into a clipper with separate knees for the positive and negative half, then
 * filters and levels the result. set turns the ten whole-number steps into gains, a knee and EQ
 * coefficients, and process hands these to runChain as three callbacks: drive, shape, then EQ with
 * output gain. draw rebuilds the same numbers from the View through the same helpers, so the
 * picture follows the sound's formulas without touching the audio thread's members.
 */
#include "fx/stock/ClassicCustom.h"

#include <algorithm>
#include <cmath>

#include "fx/Entries.h"
#include "fx/stock/ClassicDrivePage.h"
#include "fx/stock/Cookbook.h"

namespace orvl::fx {

namespace {

// OUTPUT's gain, made up for the smaller of the two clip levels' loss.
float outputOf(int k, int posClip, int negClip) {
    // The higher clip level sets the make-up: +CLIP 25 and -CLIP 16 give 0.25, so the gain is
    // doubled. The ranges' minimum of 5 keeps the divisor above zero.
    float const clip = std::max(static_cast<float>(posClip) * 0.01f, static_cast<float>(negClip) * 0.01f);
    return acvdrive::outputGain(k, 0.7f) / std::sqrt(clip);
}

// k is in tenths of a dB. Dividing by 40 instead of 20 gives the square root of the linear gain,
// the form cookbook shelves and peaks take: 180 gives 2.82, whose square is 18 dB.
float bandGain(int k) { return std::pow(10.0f, static_cast<float>(k) * 0.1f / 40.0f); }

}  // namespace

// Indexed by Param, so the order must match the enum.
std::array<acvdrive::Range, StockDistCustom::kCount> const StockDistCustom::kRanges = {{
    {0, 100}, {0, 100}, {5, 75}, {5, 50}, {5, 75}, {5, 50}, {-180, 180}, {-180, 180}, {-180, 180}, {0, 100},
}};

StockDistCustom::Knee StockDistCustom::kneeOf(int posSoft, int posClip, int negSoft, int negClip) {
    Knee k;
    float const cp = static_cast<float>(posClip) * 0.01f;
    // Softness is a percentage of the clip level, so start + width equals that level. Soft 40 with
    // clip 30 gives width 0.12 and start 0.18.
    k.posWidth = static_cast<float>(posSoft) * cp * 0.01f;
    k.posStart = cp - k.posWidth;
    float const cn = static_cast<float>(negClip) * 0.01f;
    k.negWidth = static_cast<float>(negSoft) * cn * 0.01f;
    k.negStart = cn - k.negWidth;
    return k;
}

float StockDistCustom::shape(float y, Knee const& knee) {
    auto const bend = [](float a, float start, float width) {
        if (a <= start)
            return a;
        // The curve leaves the line with slope 1 and approaches start + width. With start 0.18 and
        // width 0.12, an input of 0.30 gives u = 1 and an output of 0.24. A zero width would
        // divide by zero.
        float const u = (a - start) / width;
        return start + width * u / (u + 1.0f);
    };
    return y >= 0.0f ? bend(y, knee.posStart, knee.posWidth) : -bend(-y, knee.negStart, knee.negWidth);
}

void StockDistCustom::prepare(float sr) {
    reset(sr);
    for (acvdrive::Biquad& b : eq_)
        b.clear();
    // Band coefficients depend on the rate, but set redesigns a band only when its step changed,
    // so the remembered steps must go.
    steps_.forget();
}

void StockDistCustom::set(float const* p, Ctx const&) {
    steps_.set(p, kRanges);
    auto const& k = steps_.now;
    drive_ = acvdrive::dbGain(k[kDrive], 36.0f, 0.0f);
    knee_ = kneeOf(k[kPosSoft], k[kPosClip], k[kNegSoft], k[kNegClip]);
    output_ = outputOf(k[kOutput], k[kPosClip], k[kNegClip]);
    mix_ = steps_.pct(kDryWet);
    // Relies on kLow, kMid and kHigh being consecutive and in the order of kKind, kHz and kQ.
    for (int b = 0; b < 3; ++b)
        if (steps_.changed[static_cast<std::size_t>(kLow + b)])
            acvdrive::designBiquad(eq_[b], kKind[b], kHz[b], kQ[b], bandGain(k[static_cast<std::size_t>(kLow + b)]),
                                   rate_);
}

void StockDistCustom::process(float* L, float* R, int n, Ctx const&) {
    Knee const knee = knee_;
    acvdrive::runChain(
        chain_, L, R, n, mix_, [this](float x, int) { return x * drive_; },
        [&knee](float y) { return shape(y, knee); },
        [this](float y, int ch) { return eq_[2].run(eq_[1].run(eq_[0].run(y, ch), ch), ch) * output_; });
}

void StockDistCustom::draw(View& v) {
    if (!v.fns)
        return;
    int k[kCount];
    for (int i = 0; i < kCount; ++i)
        k[i] = acvdrive::shownStep(v, i, kRanges[static_cast<std::size_t>(i)].lo, kRanges[static_cast<std::size_t>(i)].hi);
    if (v.section == 1) {
        acvdrive::Biquad bands[3];
        for (int b = 0; b < 3; ++b)
            acvdrive::designBiquad(bands[b], kKind[b], kHz[b], kQ[b], bandGain(k[kLow + b]), 44100.0f);
        acvdrive::eqPage(v, {kLow, kMid, kHigh, kOutput}, [&bands](float hz) {
            // The bands run in series, so their decibels add.
            double db = 0.0;
            for (acvdrive::Biquad const& b : bands)
                db += stock::cookbook::magnitudeDb(b, hz, 44100.0);
            return static_cast<float>(db);
        });
        return;
    }
    Knee const knee = kneeOf(k[kPosSoft], k[kPosClip], k[kNegSoft], k[kNegClip]);
    float const d = acvdrive::dbGain(k[kDrive], 36.0f, 0.0f);
    float const g = outputOf(k[kOutput], k[kPosClip], k[kNegClip]);
    acvdrive::drivePageNarrow(v, {{kDryWet, kDrive}, {kPosSoft, kPosClip, kNegSoft, kNegClip}}, [&](float x) {
        return acvdrive::transferOf(x, k[kDryWet], d, g, [&knee](float y) { return shape(y, knee); });
    });
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_dist_custom() {
    using namespace orvl::fx;
    static EffectDef const def = [] {
        using stock::fmtAcvTenthDb;
        using stock::fmtInt;
        using stock::pAcv;
        // The order must follow Param, as the layout below also refers to parameters by index.
        std::vector<ParamDef> params{
            pAcv("DRYWET", 1.0f, 0, 100, acvdyn::fmtMix), pAcv("DRIVE", 0.5f, 0, 100, fmtInt),
            pAcv("+SOFT", 0.0f, 5, 75, fmtInt),           pAcv("+CLIP", 0.444444f, 5, 50, fmtInt),
            pAcv("-SOFT", 0.0f, 5, 75, fmtInt),           pAcv("-CLIP", 0.444444f, 5, 50, fmtInt),
            pAcv("LOW", 0.5f, -180, 180, fmtAcvTenthDb),  pAcv("MID", 0.5f, -180, 180, fmtAcvTenthDb),
            pAcv("HIGH", 0.5f, -180, 180, fmtAcvTenthDb), pAcv("OUTPUT", 0.5f, 0, 100, fmtInt),
        };
        return acvdrive::distortionDef("orvelin.stock.dist-custom", "Classic Distortion Custom", 1008,
                                       std::move(params), dsp<StockDistCustom>(),
                                       {{"Shape", {0, 1, 2, 3, 4, 5}}, {"EQ", {6, 7, 8, 9}}});
    }();
    return &def;
}
