/*
 * Sweeps a band-pass filter upwards with the loudness of the input. One envelope follows the
 * louder channel and, scaled by the sensitivity, raises the centre frequency in octaves; both
 * channels then pass through the same tuning and are mixed with the dry signal. set caches whole
 * percents and recomputes only the pair that moved, and prepare invalidates that cache because the
 * coefficients depend on the rate. The last frequency of a block is published for draw.
 */
#include "fx/stock/ClassicAutoWah.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "fx/Entries.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace acvfilt {

namespace {

// 50 Hz at 0, 500 Hz at 50 and 5000 Hz at 100.
float centreHz(int n) { return 50.0f * std::pow(100.0f, static_cast<float>(n) / 100.0f); }

float follow(float seconds, float rate) { return 1.0f - std::exp(-1.0f / (std::max(seconds, 1e-4f) * rate)); }

}  // namespace

// The cursor goes down the left column that draw lays out, then the right; the page has its own
// order.
void AutoWah::layout(EffectDef& def) {
    def.pages = {{"Wah", {kSens, kRes, kDryWet, kCenter, kAttack, kRelease}}};
    def.cursor = {kDryWet, kRes, kAttack, kRelease, kCenter, kSens};
}

void AutoWah::prepare(float sr) {
    rate_ = sr;
    filter_.reset();
    envelope_ = 0.0f;
    for (int& c : cached_)
        c = -1;
}

void AutoWah::set(float const* p, Ctx const&) {
    wet_ = static_cast<float>(pctOf(p[kDryWet])) * 0.01f;
    int const attack = pctOf(p[kAttack]), release = pctOf(p[kRelease]);
    if (attack != cached_[0] || release != cached_[1]) {
        cached_[0] = attack;
        cached_[1] = release;
        // Release spans 10 ms to 1 s and attack 1 ms to 100 ms; at 50 they are 100 ms and 10 ms.
        releaseTime_ = 0.01f * std::pow(100.0f, static_cast<float>(release) / 100.0f);
        float const attackTime = 0.001f * std::pow(100.0f, static_cast<float>(attack) / 100.0f);
        attack_ = follow(attackTime, rate_);
        release_ = follow(releaseTime_, rate_);
    }
    int const centre = pctOf(p[kCenter]), res = pctOf(p[kRes]);
    if (centre != cached_[2] || res != cached_[3]) {
        cached_[2] = centre;
        cached_[3] = res;
        float const fc = centreHz(centre);
        float const q = qOf(res);
        // Kept as a logarithm so sweepHz can add octaves to it.
        log2Centre_ = std::log2(fc);
        invQ_ = 1.0f / q;
        ring_ = ringOf(q, fc);
    }
    sensitivity_ = static_cast<float>(pctOf(p[kSens])) * 0.1f;
}

// At most six octaves up. Envelope 0.5 with sensitivity 5 gives 2.5 octaves, which takes a 500 Hz
// centre to about 2828 Hz.
float AutoWah::sweepHz() const { return std::exp2(std::min(envelope_ * sensitivity_, 6.0f) + log2Centre_); }

void AutoWah::process(float* L, float* R, int n, Ctx const&) {
    stock::Svf& svf = filter_.svf;
    // The tangent is computed once per 16 samples; next is called for each sample in between.
    for (int o = 0; o < n; o += 16) {
        int const m = std::min(16, n - o);
        // Six octaves above 5000 Hz would be 320 kHz, far past the tangent's pole at half the
        // rate, so the frequency stops at 0.45 of the rate.
        float const f = std::min(std::max(sweepHz(), 5.0f), 0.45f * rate_);
        filter_.aim(std::tan(stock::kPi * f / rate_), m);
        for (int i = o; i < o + m; ++i) {
            filter_.next(invQ_);
            // Both inputs are read before either is overwritten, so the envelope follows the dry
            // signal.
            float const x = std::max(std::fabs(L[i]), std::fabs(R[i]));
            envelope_ += (x - envelope_) * (x > envelope_ ? attack_ : release_);
            float const l = L[i];
            svf.tick(l, 0);
            // bp peaks at Q, which is 1 / k, so multiplying by k brings the peak to unity whatever
            // the resonance.
            L[i] = l + wet_ * (svf.k * svf.bp - l);
            float const r = R[i];
            svf.tick(r, 1);
            R[i] = r + wet_ * (svf.k * svf.bp - r);
        }
    }
    live_.store(sweepHz(), std::memory_order_relaxed);
}

// The filter's ringing plus seven release times, in seconds.
double AutoWah::tail() const {
    return static_cast<double>(ring_) + (releaseTime_ > 0.0f ? 7.0 * static_cast<double>(releaseTime_) : 0.0);
}

void AutoWah::draw(View& v) {
    if (!v.fns)
        return;
    float const fc = centreHz(pctOf(v.value(kCenter)));
    float const q = qOf(pctOf(v.value(kRes)));
    float const wet = static_cast<float>(pctOf(v.value(kDryWet))) * 0.01f;
    // The highest frequency an envelope of 1 reaches, under the same six-octave cap as sweepHz.
    float const top = fc * std::exp2(std::min(static_cast<float>(pctOf(v.value(kSens))) * 0.1f, 6.0f));
    float const live = liveHz();
    // Falls back to the set centre while no positive live frequency is available.
    float const shown = live > 0.0f ? live : fc;

    std::string const name = v.effect ? v.effect->name : std::string();
    std::string text = stock::hzText(shown);
    // Drops the frequency when the estimated widths exceed 320: a 16-character name leaves room
    // for 9 characters.
    if (12.1 * static_cast<double>(name.size()) + 9.9 * static_cast<double>(text.size()) + 32.0 > 320.0)
        text.clear();
    v.title(name, text);
    int const left[] = {kDryWet, kRes, kAttack, kRelease};
    for (int i = 0; i < 4; ++i)
        dialRow(v, left[i], "", 4.0f, 28.0f + 32.5f * static_cast<float>(i));
    dialRow(v, kCenter, "", 164.0f, 28.0f);
    dialRow(v, kSens, "", 164.0f, 60.5f);

    Panel const panel{164.0f, 95.0f, 152.0f, 61.0f, -36.0f, 12.0f};
    panelBack(v, panel);
    panelBand(v, panel, fc, top);
    panelResponses(v, panel, q, wet, kBandPass, {fc}, shown);
}

}  // namespace acvfilt

}  // namespace orvl::fx

orvl::fx::EffectDef const& orvl_effect_stock_auto_wah() {
    using namespace orvl::fx;
    static EffectDef const def = [] {
        using acvfilt::pNum;
        // The two empty lists are the pages and cursor that layout fills in next.
        EffectDef d = stock::effectDef("orvelin.stock.auto-wah", "Classic Auto Wah", "filter", 908,
                                       {pNum("DRY/WET", 1.0f), pNum("RES", 0.75f), pNum("ATTACK", 0.3f),
                                        pNum("RELEASE", 0.3f), pNum("CENTER", 0.5f), pNum("SENS", 0.5f)},
                                       dsp<StockAutoWah>(), {}, {});
        acvfilt::AutoWah::layout(d);
        return d;
    }();
    return def;
}
