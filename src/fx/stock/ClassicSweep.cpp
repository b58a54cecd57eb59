/*
 * Filters audio with a cut-off that an LFO moves between two frequencies, and registers four
 * effects from that one engine. set caches the sweep's ends as logarithms and turns the rate into
 * a phase increment; process advances the phase in blocks of up to 16 samples and glides the
 * filter towards each block's end. prepare comes first, since the increment depends on the sample
 * rate. The last sweep frequency is published for draw, the only running state the picture uses.
 */
#include "fx/stock/ClassicSweep.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "fx/Entries.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace acvfilt {

namespace {

int divisionOf(float v) { return acvdrive::acvValue(v, 1, 15); }

std::string syncSummary(float const* values) { return stock::acvSyncText(divisionOf(values[Sweep::kRate])); }

// Only the synced variants get a slot summary; the others pass an empty function.
EffectDef sweepDef(char const* id, char const* name, std::int32_t order, std::vector<ParamDef> params, bool synced,
                   DspFactory make) {
    EffectDef d = stock::effectDef(id, name, "filter", order, std::move(params), std::move(make), {}, {},
                                   synced ? syncSummary : std::function<std::string(float const*)>());
    Sweep::layout(d);
    return d;
}

}  // namespace

std::vector<ParamDef> Sweep::params(float lowDefault, float resDefault, float mixDefault, bool synced) {
    return {pNum("DRY/WET", mixDefault), pNum("LOW FREQ", lowDefault), pNum("HI FREQ", 1.0f),
            pNum("RES", resDefault), synced ? pSync("RATE", 0.571429f) : pNum("RATE", 0.1f)};
}

void Sweep::layout(EffectDef& def) {
    def.pages = {{"Sweep", {kDryWet, kLowFreq, kHiFreq, kRes, kRate}}};
    def.cursor = {kDryWet, kLowFreq, kHiFreq, kRes, kRate};
}

// Ten steps come to almost an octave, a factor of 1.995; step 50 is about 632 Hz.
float Sweep::endHz(int n) { return 20.0f * std::pow(1000.0f, static_cast<float>(n) / 100.0f); }

void Sweep::prepare(float sr) {
    rate_ = sr;
    filter_.reset();
    phase_ = 0.0;
    // Neither -1 can match a real value, as set clamps the tempo to at least 20, so the next set
    // recomputes everything for the new rate.
    tempo_ = -1.0;
    for (int& c : cached_)
        c = -1;
}

void Sweep::set(float const* p, Ctx const& c) {
    wet_ = static_cast<float>(pctOf(p[kDryWet])) * 0.01f;
    int const low = pctOf(p[kLowFreq]), high = pctOf(p[kHiFreq]), res = pctOf(p[kRes]);
    bool changed = false;
    if (low != cached_[0]) {
        log2Low_ = std::log2(endHz(low));
        changed = true;
    }
    if (high != cached_[1]) {
        log2High_ = std::log2(endHz(high));
        changed = true;
    }
    if (res != cached_[2]) {
        invQ_ = 1.0f / qOf(res);
        changed = true;
    }
    if (changed) {
        cached_[0] = low;
        cached_[1] = high;
        cached_[2] = res;
        // At a given Q a filter rings longest at its lowest frequency. The minimum is needed
        // because LOW FREQ may be set above HI FREQ.
        tail_ = ringOf(qOf(res), endHz(std::min(low, high)));
    }
    if (synced_) {
        int const n = divisionOf(p[kRate]);
        // The clamp keeps the increment finite and above zero whatever tempo the host reports.
        double const t = std::clamp(c.bpm, 20.0, 999.0);
        if (n != cached_[3] || t != tempo_) {
            cached_[3] = n;
            tempo_ = t;
            quarters_ = stock::acvSyncBeats(n);
            // Cycles per sample: 120 bpm with four quarters per cycle is 0.5 Hz, divided by the
            // rate.
            increment_ = t / 60.0 / quarters_ / static_cast<double>(rate_);
        }
    } else {
        int const n = pctOf(p[kRate]);
        if (n != cached_[3]) {
            cached_[3] = n;
            // 0.1 Hz at step 0, 1 Hz at 50 and 10 Hz at 100. quarters_ stays 0 on this path, which
            // keeps process from locking to the song.
            increment_ = 0.1 * std::pow(100.0, static_cast<double>(n) / 100.0) / static_cast<double>(rate_);
        }
    }
}

float Sweep::hzAt(double phase) const {
    // The three-quarter turn puts phase 0 on the sine's peak, where u is 0 and the result is LOW
    // FREQ. Phase 0.5 lands on the trough, u = 1, and phase 0.25 gives the geometric mean: 632 Hz
    // between 20 Hz and 20 kHz.
    double const turned = phase + 0.75;
    float const x = 2.0f * static_cast<float>(turned - std::floor(turned)) - 1.0f;
    float const u = 0.5f - 0.5f * stock::parabolicSine(x);
    return std::exp2(log2Low_ + u * (log2High_ - log2Low_));
}

void Sweep::process(float* L, float* R, int n, Ctx const& c) {
    bool const locked = c.playing && quarters_ > 0.0;
    stock::Svf& svf = filter_.svf;
    float* io[2] = {L, R};
    for (int o = 0; o < n; o += 16) {
        int const m = std::min(16, n - o);
        if (locked) {
            // Takes the phase at the block's end because the filter glides there over m samples.
            // When the transport stops, the free-running branch carries on from the last locked
            // phase.
            phase_ = c.phaseAt(o + m, quarters_);
        } else {
            phase_ += increment_ * m;
            if (phase_ >= 1.0)
                phase_ -= std::floor(phase_);
        }
        // Staying below half the rate keeps the tangent away from its pole. At 44.1 kHz the limit
        // is 19845 Hz, so a 20 kHz end is held just under.
        float const f = std::min(std::max(hzAt(phase_), 5.0f), 0.45f * rate_);
        filter_.aim(std::tan(stock::kPi * f / rate_), m);
        for (int i = o; i < o + m; ++i) {
            // Advances once per frame, outside the channel loop, so both channels share the same
            // coefficients.
            filter_.next(invQ_);
            for (int ch = 0; ch < 2; ++ch) {
                float const u = io[ch][i];
                svf.tick(u, ch);
                // The outputs must be read before the next tick, which overwrites them for the
                // other channel.
                float const y = lowPass_ ? svf.lp : svf.hp;
                io[ch][i] = u + wet_ * (y - u);
            }
        }
    }
    live_.store(hzAt(phase_), std::memory_order_relaxed);
}

void Sweep::draw(View& v) {
    if (!v.fns)
        return;
    float const wet = static_cast<float>(pctOf(v.value(kDryWet))) * 0.01f;
    float const low = endHz(pctOf(v.value(kLowFreq))), high = endHz(pctOf(v.value(kHiFreq)));
    float const q = qOf(pctOf(v.value(kRes)));
    float const live = liveHz();
    // Until process has run once the live value is 0, so the marker rests at LOW FREQ.
    float const shown = live > 0.0f ? live : low;

    v.title(v.effect ? v.effect->name : std::string());
    for (int i = 0; i < 4; ++i)
        dialRow(v, i, "", 4.0f, 28.0f + 32.5f * static_cast<float>(i));
    dialRow(v, kRate, "", 164.0f, 28.0f);

    Panel const panel{164.0f, 62.5f, 152.0f, 93.5f, -36.0f, 24.0f};
    panelBack(v, panel);
    panelBand(v, panel, low, high);
    panelResponses(v, panel, q, wet, lowPass_ ? kLowPass : kHighPass, {low, high}, shown);
}

}  // namespace acvfilt

}  // namespace orvl::fx

orvl::fx::EffectDef const& orvl_effect_stock_hp_sweep() {
    using namespace orvl::fx;
    static EffectDef const def =
        acvfilt::sweepDef("orvelin.stock.hp-sweep", "Classic HP Filter Sweep", 905,
                          acvfilt::Sweep::params(0.5f, 0.33f, 0.8f, false), false, dsp<StockHpSweep>());
    return def;
}

orvl::fx::EffectDef const& orvl_effect_stock_hp_sync() {
    using namespace orvl::fx;
    static EffectDef const def = acvfilt::sweepDef("orvelin.stock.hp-sync", "Classic HP Filter Sync", 907,
                                                   acvfilt::Sweep::params(0.0f, 0.5f, 1.0f, true), true,
                                                   dsp<StockHpSync>());
    return def;
}

orvl::fx::EffectDef const* orvl_effect_stock_lp_sweep() {
    using namespace orvl::fx;
    static EffectDef const def =
        acvfilt::sweepDef("orvelin.stock.lp-sweep", "Classic LP Filter Sweep", 904,
                          acvfilt::Sweep::params(0.0f, 0.33f, 0.8f, false), false, dsp<StockLpSweep>());
    return &def;
}

orvl::fx::EffectDef const* orvl_effect_stock_lp_sync() {
    using namespace orvl::fx;
    static EffectDef const def = acvfilt::sweepDef("orvelin.stock.lp-sync", "Classic LP Filter Sync", 906,
                                                   acvfilt::Sweep::params(0.0f, 0.5f, 1.0f, true), true,
                                                   dsp<StockLpSync>());
    return &def;
}
