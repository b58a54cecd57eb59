#include "fx/stock/O2Ensemble.h"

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

// The longest delay, 24.5 + 24 ms, is what the plot's height spans.
constexpr float kTopMs = 48.5f;

float sine(float cycles) { return std::sin(2.0f * std::numbers::pi_v<float> * cycles); }

}  // namespace

void StockEnsemble::prepare(float sr) {
    rate_ = sr;
    core_.prepare(sr, 50.5f);
}

void StockEnsemble::set(float const* p, Ctx const&) {
    float const rate = o2::lfoRate(p[kRate]);
    core_.slowIncrement = rate / rate_;
    core_.fastIncrement = std::min(6.5f * rate, 20.0f) / rate_;
    core_.blend = p[kShimmer] * 0.5f;
    core_.voices = 3;
    float const e = p[kWidth];
    for (int i = 0; i < 3; ++i) {
        float const t = static_cast<float>(i - 1);
        core_.offset[i] = static_cast<float>(i) / 3.0f;
        core_.rateMul[i] = 1.0f;
        core_.gainL[i] = 0.5f * (1.0f - e * t) * 2.0f / 3.0f;
        core_.gainR[i] = 0.5f * (1.0f + e * t) * 2.0f / 3.0f;
    }
    depthTarget_ = 24.0f * p[kDepth] * p[kDepth] * rate_ / 1000.0f;
    baseTarget_ = (24.0f * p[kDelay] * p[kDelay] + 0.5f) * rate_ / 1000.0f;
    mix_ = p[kMix];
}

void StockEnsemble::process(float* L, float* R, int n, Ctx const&) {
    for (int i = 0; i < n; ++i) {
        float const inL = L[i], inR = R[i];
        float wetL = 0.0f, wetR = 0.0f;
        core_.run((inL + inR) / 2.0f, baseTarget_, depthTarget_, wetL, wetR);
        L[i] = inL + (wetL - inL) * mix_;
        R[i] = inR + (wetR - inR) * mix_;
    }
    shownSlow_.store(core_.slowPhase[0], std::memory_order_relaxed);
    shownFast_.store(core_.fastPhase, std::memory_order_relaxed);
}

void StockEnsemble::draw(View& v) {
    if (!v.fns)
        return;
    float const rate = o2::lfoRate(v.value(kRate));
    float const fastRate = std::min(6.5f * rate, 20.0f);
    float const blend = v.value(kShimmer) / 2.0f;
    float const delay = v.value(kDelay), depthValue = v.value(kDepth);
    float const base = 24.0f * delay * delay + 0.5f, depth = 24.0f * depthValue * depthValue;
    char range[48];
    std::snprintf(range, sizeof range, "%.1f-%.1f ms", base, base + depth);
    v.title("O2 Ensemble", range);
    o2::boxes(v, {kRate, kDepth, kWidth, kMix});

    v.fill(118, 29, 198, 97, v.color("inset"));
    for (int j = 1; j <= 3; ++j)
        v.line(118 + 49.5f * static_cast<float>(j), 29, 118 + 49.5f * static_cast<float>(j), 126, v.color("line"), 1);
    float const slow = shownSlow_.load(std::memory_order_relaxed);
    float const fast = shownFast_.load(std::memory_order_relaxed);
    auto const delayAt = [&](int voice, float c) {
        float const off = static_cast<float>(voice) / 3.0f;
        return base + depth * (0.5f + 0.5f * (blend * sine(off + fast + c * fastRate) +
                                              (1.0f - blend) * sine(off + slow + c * rate)));
    };
    std::uint32_t const accent = v.color("accent");
    float const alphas[3] = {1.0f, 0.65f, 0.4f};
    float xy[2 * 193];
    for (int voice = 2; voice >= 0; --voice) {
        for (int k = 0; k <= 192; ++k) {
            float const c = -2.0f * (1.0f - static_cast<float>(k) / 192.0f);
            xy[2 * k] = 119.0f + static_cast<float>(k);
            xy[2 * k + 1] = 32.0f + 91.0f * (1.0f - std::clamp(delayAt(voice, c) / kTopMs, 0.0f, 1.0f));
        }
        v.poly(xy, 193, page::scaledAlpha(accent, alphas[voice]), voice == 0 ? 2.0f : 1.5f);
    }
    v.fill(308, 32.0f + 91.0f * (1.0f - delayAt(0, 0.0f) / kTopMs) - 3.0f, 6, 6, v.color("text"));
    v.stroke(118, 29, 198, 97, v.color("line"), 1);
    page::field(v, 118, 127, 99, 33, kDelay, "", false);
    page::field(v, 217, 127, 99, 33, kShimmer, "", false);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_ensemble() {
    using namespace orvl::fx;
    static EffectDef const def = [] {
        std::vector<ParamDef> p{o2::lfoRateParam("RATE"), stock::pSqMs("DEPTH", 0.5f, 24.0f), stock::pSqMs("DELAY", 0.0f, 24.0f),
                                stock::pPct("SHIMMER", 0.5f), stock::pPct("WIDTH", 1.0f), stock::pPct("MIX", 0.75f)};
        p[StockEnsemble::kDepth].smooth = false;
        p[StockEnsemble::kDelay].smooth = false;
        return o2::describe({"orvelin.stock.ensemble", "O2 Ensemble", "chorus", 570}, std::move(p),
                            dsp<StockEnsemble>(), [](float const* values) { return o2::fmtLfoRate(values[0]); },
                            {{{"Ensemble", {0, 1, 5, 2, 3, 4}}}, {0, 1, 4, 5, 2, 3}});
    }();
    return &def;
}
