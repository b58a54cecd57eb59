/*
 * Turns a FREQ code and a RES number into one or two biquad sections and runs both channels
 * through them, as a high-pass or a low-pass. prepare has to come before set, because set designs
 * for the stored rate, and process reads only what set left in the sections. The page calls the
 * same design function, at a fixed 44100 Hz, so the curve follows the controls in the way the
 * sound does.
 */
#include "fx/stock/ClassicFilter.h"

#include <algorithm>
#include <string>

#include "fx/Entries.h"
#include "fx/stock/ClassicDrive.h"
#include "fx/stock/Cookbook.h"
#include "fx/stock/FilterKit.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace stock {

namespace {

// The fixed Q of the low-pass's first section and the lowest of its second:
// together a fourth-order Butterworth.
constexpr float kFirstQ = 0.5412f, kSecondQ = 1.3066f;

// The summary outlives this call, so it captures lowest by value. It reads v[0] because params
// lists FREQ first.
EffectDef filterDef(char const* id, char const* name, std::int32_t order, int lowest, float freqDefault,
                    DspFactory make) {
    return effectDef(id, name, "filter", order, AcvFilter::params(lowest, freqDefault), std::move(make), {}, {},
                     [lowest](float const* v) { return acvfilt::codeText(acvdrive::acvValue(v[0], lowest, 65075)); });
}

}  // namespace

std::vector<ParamDef> AcvFilter::params(int lowest, float freqDefault) {
    return {acvfilt::pFreq("FREQ", freqDefault, lowest, kTopCode), acvfilt::pNum("RES", 0.0f)};
}

void AcvFilter::design(float hz, int res, float rate, Biquad& first, Biquad& second) const {
    float const q = acvfilt::qOf(res);
    if (!lowPass_) {
        acvdrive::designBiquad(first, acvdrive::kHighPass, hz, q, 1.0f, rate);
        return;
    }
    acvdrive::designBiquad(first, acvdrive::kLowPass, hz, kFirstQ, 1.0f, rate);
    // The max makes the Butterworth Q a floor: a q of 1.0 still gives 1.3066, and only a larger
    // one, such as 2.0, adds resonance.
    acvdrive::designBiquad(second, acvdrive::kLowPass, hz, std::max(q, kSecondQ), 1.0f, rate);
}

void AcvFilter::prepare(float sr) {
    rate_ = sr;
    // No real cutoff is negative, so the next set designs again even if no control moved.
    // Otherwise the sections would keep coefficients made for the old rate.
    cachedHz_ = -1.0f;
    first_.clear();
    second_.clear();
}

void AcvFilter::set(float const* p, Ctx const&) {
    float const hz = codeHz(acvdrive::acvValue(p[kFreq], lowest_, kTopCode));
    int const res = acvfilt::pctOf(p[kRes]);
    // Both sides come from whole steps, so exact float comparison is sound here, and a knob moving
    // within one step costs no redesign.
    if (hz == cachedHz_ && static_cast<float>(res) == cachedRes_)
        return;
    cachedHz_ = hz;
    cachedRes_ = static_cast<float>(res);
    design(hz, res, rate_, first_, second_);
}

void AcvFilter::process(float* L, float* R, int n, Ctx const&) {
    if (!lowPass_) {
        for (int i = 0; i < n; ++i) {
            L[i] = first_.run(L[i], 0);
            R[i] = first_.run(R[i], 1);
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        L[i] = second_.run(first_.run(L[i], 0), 0);
        R[i] = second_.run(first_.run(R[i], 1), 1);
    }
}

void AcvFilter::draw(View& v) {
    if (!v.fns)
        return;
    v.title(lowPass_ ? "Classic LP Filter" : "Classic HP Filter");
    int const section = std::max(v.section, 0);
    std::size_t const count = v.effect ? v.effect->params.size() : 0;
    for (int r = 0; r < 2; ++r) {
        int const index = 2 * section + r;
        // With two parameters only section 0 has rows: section 1 would ask for indexes 2 and 3,
        // which this test drops.
        if (static_cast<std::size_t>(index) < count)
            page::dialRow(v, index, "", 4.0f, 28.0f + 32.5f * static_cast<float>(r));
    }
    // Local sections keep the UI thread away from the ones process is running. In high-pass mode
    // second is never designed, so the curve must leave it out.
    Biquad first, second;
    design(codeHz(acvdrive::acvValue(v.value(kFreq), lowest_, kTopCode)), acvfilt::pctOf(v.value(kRes)), 44100.0f,
           first, second);
    bool const both = lowPass_;
    page::curve(v, 164.0f, 30.0f, 152.0f, 126.0f,
                [&first, &second, both](float hz) {
                    double db = cookbook::magnitudeDb(first, hz, 44100.0);
                    // Sections in series multiply their gains, which is a sum in decibels.
                    if (both)
                        db += cookbook::magnitudeDb(second, hz, 44100.0);
                    return static_cast<float>(db);
                },
                -36.0f, 24.0f);
}

}  // namespace stock

}  // namespace orvl::fx

orvl::fx::EffectDef const& orvl_effect_stock_hpf() {
    using namespace orvl::fx;
    // 29272 has to equal the value StockHpf gives its constructor: the parameter text decodes FREQ
    // with this one, set with the other.
    static EffectDef const def =
        stock::filterDef("orvelin.stock.hpf", "Classic HP Filter", 340, 29272, 0.659219f, dsp<StockHpf>());
    return def;
}

orvl::fx::EffectDef const* orvl_effect_stock_lpf() {
    using namespace orvl::fx;
    static EffectDef const def =
        stock::filterDef("orvelin.stock.lpf", "Classic LP Filter", 330, 32986, 0.619776f, dsp<StockLpf>());
    return &def;
}
