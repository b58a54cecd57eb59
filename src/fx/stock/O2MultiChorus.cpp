/*
 * Thickens a sound by summing the input to mono, cutting its lows and feeding it to three, four or
 * six modulated delay voices panned across the stereo field. set computes each voice's phase
 * offset, rate and gains and the delay targets in samples; process passes those targets to core_
 * for each sample and blends its two outputs with the dry channels. After each block process
 * publishes the voices' delays through relaxed atomics, which draw uses to place its markers.
 */
#include "fx/stock/O2MultiChorus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "fx/Entries.h"
#include "fx/stock/O2Kit.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace {

// The longest delay, 24.3 + 24 ms, is what the plot's height spans.
constexpr float kTopMs = 48.3f;

float plotY(float ms) { return 90.0f - 58.0f * std::clamp(ms / kTopMs, 0.0f, 1.0f); }

}  // namespace

// Follows an exponential curve from 20 to 1000 Hz through 101 points, with straight lines between:
// 0.505 lies half way from 141.4 to 147.1 Hz, so about 144.2. Capping m at 99 lets a value of 1
// end exactly on the last point.
float StockMultiChorus::cutoffOf(float value) {
    float const l = 100.0f * std::clamp(value, 0.0f, 1.0f);
    float const m = std::min(std::trunc(l), 99.0f);
    auto const point = [](float j) { return 20.0f * std::pow(50.0f, j / 100.0f); };
    float const lo = point(m);
    return lo + (l - m) * (point(m + 1.0f) - lo);
}

std::string StockMultiChorus::lowCutText(float value) { return stock::hzText(cutoffOf(value)); }

// 0, 0.5 and 1 give 3, 4 and 6. The count never falls below 3, which set and draw rely on when
// they divide by n - 1.
int StockMultiChorus::voicesOf(float value) {
    int const index = std::clamp(static_cast<int>(2.0f * value + 0.5f), 0, 2);
    return index == 0 ? 3 : index == 1 ? 4 : 6;
}

void StockMultiChorus::prepare(float sr) {
    rate_ = sr;
    core_.prepare(sr, 50.3f);
    lowCut_.clear();
    // Makes the next set retune the filter, whose coefficient depends on the sample rate.
    cutoff_ = -1.0f;
}

void StockMultiChorus::set(float const* p, Ctx const&) {
    core_.slowIncrement = o2::lfoRate(p[kRate]) / rate_;
    core_.triangle = static_cast<int>(p[kWave] + 0.5f) < 1;
    int const n = voicesOf(p[kVoices]);
    core_.voices = n;
    float const e = p[kWidth];
    float const nf = static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
        float const fi = static_cast<float>(i);
        core_.offset[i] = fi / nf;
        // Spreads the voice rates evenly around 1 so the voices drift apart: with four, from 0.985
        // to 1.015.
        core_.rateMul[i] = 1.0f + 0.04f * (fi - (nf - 1.0f) / 2.0f) / nf;
        // Pan position from -1 for the first voice to 1 for the last.
        float const t = 2.0f * fi / (nf - 1.0f) - 1.0f;
        // The pan positions cancel out, so each side's gains add up to 1 at any width and voice
        // count. With four voices, width 0 gives each 0.25 on both sides, while width 1 puts the
        // first at 0.5 on the left only.
        core_.gainL[i] = 0.5f * (1.0f - e * t) * 2.0f / nf;
        core_.gainR[i] = 0.5f * (1.0f + e * t) * 2.0f / nf;
    }
    // Squaring gives finer control over short times: 0.5 is 6 ms, not 12.
    depthTarget_ = 24.0f * p[kDepth] * p[kDepth] * rate_ / 1000.0f;
    // The extra 0.3 ms keeps the base delay above zero when the control is at 0.
    baseTarget_ = (24.0f * p[kDelay] * p[kDelay] + 0.3f) * rate_ / 1000.0f;
    float const cutoff = cutoffOf(p[kLowCut]);
    // Only a moved control pays for the tangent; designs_ counts the retunings.
    if (cutoff != cutoff_) {
        float const f = std::min(std::max(cutoff, 10.0f), 0.49f * rate_);
        lowCut_.tune(std::tan(std::numbers::pi_v<float> * f / rate_), 1.4142271f);
        cutoff_ = cutoff;
        ++designs_;
    }
    mix_ = p[kMix];
}

void StockMultiChorus::process(float* L, float* R, int n, Ctx const&) {
    for (int i = 0; i < n; ++i) {
        float const inL = L[i], inR = R[i];
        // One mono signal feeds all voices, so only filter channel 0 is in use and the width comes
        // from the voice gains alone.
        lowCut_.tick((inL + inR) / 2.0f, 0);
        float wetL = 0.0f, wetR = 0.0f;
        core_.run(lowCut_.hp, baseTarget_, depthTarget_, wetL, wetR);
        L[i] = inL + (wetL - inL) * mix_;
        R[i] = inR + (wetR - inR) * mix_;
    }
    for (int i = 0; i < core_.voices; ++i)
        shownDelay_[i].store(core_.delay[i] / rate_ * 1000.0f, std::memory_order_relaxed);
    shownCount_.store(std::min(core_.voices, core_.running), std::memory_order_relaxed);
}

void StockMultiChorus::draw(View& v) {
    if (!v.fns)
        return;
    float const delay = v.value(kDelay), depth = v.value(kDepth);
    // The same formulas as in set, but in milliseconds, so the title and bars match what is heard.
    float const lo = 24.0f * delay * delay + 0.3f, hi = lo + 24.0f * depth * depth;
    char range[48];
    std::snprintf(range, sizeof range, "%.0f-%.0f ms", lo, hi);
    v.title("O2 Multi-Chorus", range);
    o2::boxes(v, {kRate, kDepth, kVoices, kMix});

    std::uint32_t const line = v.color("line");
    v.fill(118, 29, 198, 64, v.color("inset"));
    for (float ms : {12.0f, 24.0f, 36.0f})
        v.line(118, plotY(ms), 316, plotY(ms), line, 1);
    v.line(217, 29, 217, 93, line, 1);
    int const n = voicesOf(v.value(kVoices));
    float const top = 90.0f - 58.0f * std::min(hi / kTopMs, 1.0f);
    float const bottom = 90.0f - 58.0f * std::min(lo / kTopMs, 1.0f);
    float const width = v.value(kWidth);
    int const shown = shownCount_.load(std::memory_order_relaxed);
    std::uint32_t const accent = v.color("accent");
    for (int i = 0; i < n; ++i) {
        // Uses the pan rule from set: at full width the outer voices sit at 128 and 306, at zero
        // width all stand on the centre line.
        float const x = 217.0f + 89.0f * width * (2.0f * static_cast<float>(i) / static_cast<float>(n - 1) - 1.0f);
        // The minimum of two pixels keeps the bar visible when DEPTH is 0 and both ends meet.
        v.fill(x - 2.0f, top, 4, std::max(bottom - top, 2.0f), page::scaledAlpha(accent, 0.4));
        // Voices without a published delay get a still marker spread over the sweep: of four,
        // voice 0 sits in the middle and voice 1 at the longest delay.
        float const ms = i < shown ? shownDelay_[i].load(std::memory_order_relaxed)
                                   : lo + (hi - lo) * (0.5f + 0.5f * std::sin(2.0f * std::numbers::pi_v<float> *
                                                                             static_cast<float>(i) /
                                                                             static_cast<float>(n)));
        v.fill(x - 3.0f, plotY(ms) - 3.0f, 6, 6, accent);
    }
    v.stroke(118, 29, 198, 64, line, 1);
    page::field(v, 118, 94, 99, 33, kLowCut, "", false);
    page::field(v, 118, 127, 99, 33, kWidth, "", false);
    page::field(v, 217, 94, 99, 33, kDelay, "", false);
    page::field(v, 217, 127, 99, 33, kWave, "", false);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_multi_chorus() {
    using namespace orvl::fx;
    static EffectDef const def = [] {
        // set and draw index the values by the Param enum, so this order has to match it, as do
        // the numbers in the page lists below.
        std::vector<ParamDef> p{o2::lfoRateParam("RATE"),
                                stock::pSqMs("DEPTH", 0.5f, 24.0f),
                                stock::pSqMs("DELAY", 0.5f, 24.0f),
                                stock::pPct("WIDTH", 1.0f),
                                o2::pOwn("LOW CUT", 0.0f, StockMultiChorus::lowCutText),
                                stock::pList("VOICES", 0.5f, {"3", "4", "6"}),
                                stock::pList("LFO WAVE", 1.0f, {"Triangle", "Sine"}),
                                stock::pPct("MIX", 0.5f)};
        p[StockMultiChorus::kDepth].smooth = false;
        p[StockMultiChorus::kDelay].smooth = false;
        return o2::describe({"orvelin.stock.multi-chorus", "O2 Multi-Chorus", "chorus", 560}, std::move(p),
                            dsp<StockMultiChorus>(),
                            [](float const* values) {
                                return std::to_string(StockMultiChorus::voicesOf(values[StockMultiChorus::kVoices])) +
                                       " voices";
                            },
                            {{{"Multi-Chorus", {0, 1, 7, 5, 2, 3, 4, 6}}}, {0, 1, 5, 7, 4, 3, 2, 6}});
    }();
    return &def;
}
