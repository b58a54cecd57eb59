/*
 * Adds to each channel a copy of itself from a few milliseconds back, with an LFO moving the
 * distance. set turns the controls into gains and into delay targets in samples, and process lets
 * two followers approach those targets while it reads, feeds back and mixes. prepare comes first,
 * since set scales by the rate it stores in lfo_. draw repeats the delay formula from the View's
 * values and touches neither the lines nor the followers.
 */
#include "fx/stock/ClassicFlanger.h"

#include <algorithm>
#include <cmath>

#include "fx/Entries.h"
#include "fx/stock/Blocks.h"
#include "fx/stock/Pages.h"

namespace orvl::fx {

namespace acvmod {

namespace {

// The LFO's swing, 0 .. 1: 0.5 at phase 0, 1 at 0.25.
float swing(float phase) { return 0.5f + 0.5f * lfoSine(phase); }

// Runs from 0.1 to 5 ms; a DELAY of 20 gives 0.1 + 4.9 * 0.2 = 1.08 ms.
float delayMs(int n) { return 0.1f + 4.9f * static_cast<float>(n) * 0.01f; }
float widthMs(int n) { return static_cast<float>(n) * 0.01f * 5.0f; }

}  // namespace

std::vector<ParamDef> Flanger::params(RateSpec const& rateSpec) {
    std::vector<ParamDef> p = commonParams(rateSpec);
    p.push_back(stock::pAcv("FEEDBK", 0.5f, -100, 100, stock::fmtInt));
    p.push_back(percent("DELAY", 0.2f));
    p.push_back(percent("WIDTH", 0.8f));
    // delay_ and width_ already glide these two sample by sample in process.
    p[kDelay].smooth = false;
    p[kWidth].smooth = false;
    return p;
}

void Flanger::prepare(float sr) {
    lfo_.rate = sr;
    for (DelayLine& l : line_)
        l.prepareRing(static_cast<std::uint32_t>(sr * 10.0f / 1000.0f) + 16);
    // The exponent is minus one over the samples in 50 ms: 2400 at 48000 Hz, for a coefficient of
    // about 0.00042.
    delay_.coef = width_.coef = 1.0f - std::exp(-1000.0f / (sr * 50.0f));
    delay_.snap = width_.snap = true;
    lfo_.phase = 0.0f;
}

void Flanger::set(float const* p, Ctx const& c) {
    mix_ = static_cast<float>(acvdrive::acvValue(p[kDryWet], 0, 100)) * 0.01f;
    // The 0.95 keeps the loop gain below 1 at either end of FEEDBK, so the echoes die away.
    feedback_ = static_cast<float>(acvdrive::acvValue(p[kFeedback], -100, 100)) * 0.95f * 0.01f;
    delayTarget_ = delayMs(acvdrive::acvValue(p[kDelay], 0, 100)) * lfo_.rate / 1000.0f;
    widthTarget_ = widthMs(acvdrive::acvValue(p[kWidth], 0, 100)) * lfo_.rate / 1000.0f;
    lfo_.setRate(p[kRate], c);
    float const f = std::fabs(feedback_);
    // Counts the passes until the feedback has fallen to 0.00001, at 10 ms each, the longest
    // delay, plus a margin. FEEDBK 50 gives f = 0.475, about 16.5 passes and 0.21 s. As f nears 0
    // the formula tends to 0.06, the value used below the threshold.
    tail_ = f > 0.001f ? (-11.512925f / std::log(f) + 1.0f) * 0.01f + 0.05f : 0.06f;
}

void Flanger::process(float* L, float* R, int n, Ctx const& c) {
    bool const locked = lfo_.locked(c);
    float* io[2] = {L, R};
    for (int i = 0; i < n; ++i) {
        float const p = lfo_.at(i, c, locked);
        float const m = delay_.next(delayTarget_);
        float const w = width_.next(widthTarget_);
        for (int ch = 0; ch < 2; ++ch) {
            float const l = swing(ch == 0 ? p : p + rightOffset_);
            // Squaring makes the sweep linger near the short end: at phase 0 the swing is 0.5, so
            // only a quarter of WIDTH is added. The floor of one sample is needed because the line
            // is read before this frame is written.
            float const d = std::max(m + w * (l * l), 1.0f);
            float const x = io[ch][i];
            float const y = line_[ch].cubic(d);
            // Halving before the curve and doubling after it leaves quiet signals at unity gain
            // and puts the limit near 2.
            line_[ch].write(2.0f * stock::padeTanh(0.5f * (x + feedback_ * y)));
            // Full mix is the half-and-half sum of x and y, where the comb is deepest, not the
            // delayed signal alone.
            io[ch][i] = x + mix_ * (0.5f * (x + y) - x);
        }
    }
    lfo_.finish(n, c, locked);
}

void Flanger::draw(View& v) {
    if (!v.fns)
        return;
    cells(v, {{kDryWet, kRate, kFeedback, kDelay}, {kWidth}});
    Panel const panel = panelBelow(1);
    panelBack(v, panel);
    float const m = delayMs(acvdrive::acvValue(v.value(kDelay), 0, 100));
    float const w = widthMs(acvdrive::acvValue(v.value(kWidth), 0, 100));
    float const cycles = panelCycles(lfo_.rateSpec, v.value(kRate));
    panelChannels(
        v, panel, cycles,
        [m, w](float x) {
            float const l = swing(x);
            // Maps 0 .. 10 ms onto the panel's -1 .. 1, so 5 ms sits on the centre line.
            return (m + w * (l * l)) * 2.0f / 10.0f - 1.0f;
        },
        rightOffset_);
    panelOutline(v, panel);
}

}  // namespace acvmod

namespace {

EffectDef flangerDef(acvmod::Identity const& id, acvmod::RateSpec const& rateSpec, DspFactory make) {
    return acvmod::describe(id, acvmod::Flanger::params(rateSpec), std::move(make), rateSpec, "Flanger");
}

}  // namespace

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_flanger2() {
    using namespace orvl::fx;
    // The rate setting passed here must be the one the constructor stores in lfo_, or the RATE
    // text and the sweep would disagree.
    static EffectDef const def = flangerDef({"orvelin.stock.flanger2", "Classic Flanger 2", "flanger", 803},
                                            StockFlanger2::kRate, dsp<StockFlanger2>());
    return &def;
}

orvl::fx::EffectDef const* orvl_effect_stock_flanger_classic() {
    using namespace orvl::fx;
    static EffectDef const def = flangerDef({"orvelin.stock.flanger-classic", "Classic Flanger", "flanger", 802},
                                            StockFlangerClassic::kRate, dsp<StockFlangerClassic>());
    return &def;
}

orvl::fx::EffectDef const* orvl_effect_stock_flanger_sync() {
    using namespace orvl::fx;
    static EffectDef const def = flangerDef({"orvelin.stock.flanger-sync", "Classic Flanger Sync", "flanger", 804},
                                            StockFlangerSync::kRate, dsp<StockFlangerSync>());
    return &def;
}
