/*
 * Shapes attacks and tails by comparing envelope followers of the louder channel: fast against
 * slow drives the attack, long against short the release. process turns both ratios into one gain
 * target per eight samples, ramps to it and scales left and right alike. prepare must come first,
 * since it sets the followers' coefficients. The meter value crosses to draw through the atomic
 * gainDbShown, while preview repeats the gain law on a synthetic hit with state of its own.
 */
#include "fx/stock/TransientShaper.h"

#include <cmath>
#include <string>

#include "fx/Entries.h"
#include "fx/stock/Blocks.h"
#include "fx/stock/ClassicComp.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace {

using acvdrive::acvValue;
namespace sp = shaper;

// The four values as whole numbers 0 .. 100.
struct Numbers {
    int dryWet, attack, release, output;
};
Numbers numbers(float const* p) {
    return {acvValue(p[sp::kDryWet], 0, 100), acvValue(p[sp::kAttack], 0, 100), acvValue(p[sp::kRelease], 0, 100),
            acvValue(p[sp::kOutput], 0, 100)};
}
// Signed amount: 0 gives -1, 50 gives 0 (no effect) and 100 gives 1.
float weight(int n) { return static_cast<float>(n - 50) / 50.0f; }
// Square law: 50 is unity, 100 gives 2 * 2 = 4 (about +12 dB) and 0 mutes the wet side.
float outputGain(int n) {
    float const x = static_cast<float>(n) / 50.0f;
    return x * x;
}

// A follower's value for the measures: 1e-5 above it, and a flushed one is
// 1e-5 itself.
float measured(float& env) {
    // Zeroing the follower itself, through the reference, keeps a long decay from running on into
    // denormals.
    if (env < 1e-12f)
        env = 0.0f;
    return env + 1e-5f;
}

}  // namespace

void StockTransientShaper::prepare(float sr) {
    env.clear();
    countdown = 0;
    gain = 1.0f;
    gainStep = 0.0f;
    rate = sr;
    blockMax = blockMin = 1.0f;
    gainDb = 0.0f;
    // preview's kAt8k holds the same five times in the same order, so a change here needs one
    // there.
    k = {dyn::onePoleCoef(0.0003f, sr), dyn::onePoleCoef(0.015f, sr), dyn::onePoleCoef(0.06f, sr),
         dyn::onePoleCoef(0.02f, sr), dyn::onePoleCoef(0.3f, sr)};
}

void StockTransientShaper::set(float const* p, Ctx const&) {
    Numbers const n = numbers(p);
    mix = static_cast<float>(n.dryWet) * 0.01f;
    attackAmt = weight(n.attack);
    releaseAmt = weight(n.release);
    outGain = outputGain(n.output);
}

void StockTransientShaper::process(float* L, float* R, int n, Ctx const&) {
    for (int i = 0; i < n; ++i) {
        float const x = std::fmax(std::fabs(L[i]), std::fabs(R[i]));
        env.step(x, k);
        // Starting from 0, the first sample after prepare sets a target at once; later ones follow
        // every 8 samples, across block borders too.
        if (--countdown <= 0) {
            countdown = 8;
            float const f = measured(env.fast), s = measured(env.slow), h = measured(env.shortEnv),
                        l = measured(env.longEnv);
            // In silence both measures are 1e-5, so the ratio is 1, its logarithm about 0 and the
            // gain settles near unity.
            float const a = acvdyn::log2Approx(std::fmax(f / s, 1e-30f));
            float const u = acvdyn::log2Approx(std::fmax(l / h, 1e-30f));
            float e = attackAmt * a + releaseAmt * u;
            e = e < -2.0f ? -2.0f : e > 2.0f ? 2.0f : e;
            float const t = acvdyn::exp2Approx(e);
            // An eighth of the distance per sample lands on t just as the next target is due: from
            // 1 to 2 the step is 0.125.
            gainStep = (t - gain) * 0.125f;
            blockMax = std::fmax(blockMax, t);
            blockMin = std::fmin(blockMin, t);
        }
        gain += gainStep;
        // With mix at 0 the factor is 1 whatever the gain and output; at 1 it is gain * outGain.
        float const w = (gain * outGain - 1.0f) * mix + 1.0f;
        L[i] = stock::classicSafety(w * L[i]);
        R[i] = stock::classicSafety(w * R[i]);
    }
    float const up = 20.0f * std::log10(std::fmax(blockMax, 1e-9f));
    float const down = 20.0f * std::log10(std::fmax(blockMin, 1e-9f));
    // The larger deviation wins, boost on a tie: a block from 0.25 to 2 has up 6.02 and down
    // -12.04, so d is -12.04.
    float d = -down <= up ? up : down;
    float const decay = std::exp(-static_cast<float>(n) / (0.15f * rate));
    // The old reading falls with a 150 ms time constant, scaled by block length, until the new one
    // is larger in size.
    if (std::fabs(gainDb) * decay > std::fabs(d))
        d = gainDb * decay;
    gainDb = d;
    gainDbShown.store(d, std::memory_order_relaxed);
    // The next block starts from the gain in force, so one too short to set a new target still has
    // a value to show.
    blockMax = blockMin = gain;
}

void StockTransientShaper::preview(float const* p, std::vector<float>& dry, std::vector<float>& shaped) {
    // The coefficients at 8000 Hz: 0.3 ms, 15 ms, 60 ms, 20 ms and 300 ms.
    constexpr dyn::FollowerCoefs kAt8k{0.34075934f, 0.008298695f, 0.0020811558f, 0.006230533f, 0.00041657686f};
    Numbers const n = numbers(p);
    float const attack = weight(n.attack), release = weight(n.release);
    float const out = outputGain(n.output), wet = static_cast<float>(n.dryWet) / 100.0f;
    float most[2][140] = {};
    dyn::Followers env;
    float g = 1.0f, step = 0.0f;
    int countdown = 0;
    // 0.3 s at 8000 Hz: 20 ms of silence, a 2 ms rise to 1, then a decay with a 70 ms time
    // constant.
    for (int i = 0; i < 2400; ++i) {
        float const t = static_cast<float>(i) / 8000.0f - 0.02f;
        float const s = t < 0.0f ? 0.0f : t < 0.002f ? t / 0.002f : std::exp(-(t - 0.002f) / 0.07f);
        env.step(s, kAt8k);
        if (--countdown <= 0) {
            countdown = 8;
            float const a = std::log2(std::fmax((env.fast + 1e-5f) / (env.slow + 1e-5f), 1e-30f));
            float const u = std::log2(std::fmax((env.longEnv + 1e-5f) / (env.shortEnv + 1e-5f), 1e-30f));
            float e = attack * a + release * u;
            e = e < -2.0f ? -2.0f : e > 2.0f ? 2.0f : e;
            step = (std::exp2(e) - g) * 0.125f;
        }
        g += step;
        float const o = std::fabs(((g * out - 1.0f) * wet + 1.0f) * s);
        int const column = i * 140 / 2400;
        most[0][column] = std::fmax(most[0][column], s);
        most[1][column] = std::fmax(most[1][column], o);
    }
    auto const Y = [](float a) {
        float const c = 20.0f * std::log10(std::fmax(a, 1e-9f));
        // +12 dB maps to 30 and -36 dB to 156; 0 dB lands on 61.5, the guide line draw passes to
        // previewCurves.
        return 30.0f + (12.0f - (c < -36.0f ? -36.0f : c > 12.0f ? 12.0f : c)) * 126.0f / 48.0f;
    };
    dry.clear();
    shaped.clear();
    for (int j = 0; j < 140; ++j) {
        float const x = 164.5f + static_cast<float>(j);
        dry.insert(dry.end(), {x, Y(most[0][j])});
        shaped.insert(shaped.end(), {x, Y(most[1][j])});
    }
}

void StockTransientShaper::draw(View& v) {
    v.title(v.effect ? v.effect->name : std::string());
    for (int k = 0; k < sp::kCount; ++k)
        page::dialRow(v, k, "", 4, 28.0f + 32.5f * static_cast<float>(k));
    if (!v.fns)
        return;
    float values[sp::kCount];
    for (int k = 0; k < sp::kCount; ++k)
        values[k] = v.value(k);
    std::vector<float> dry, shaped;
    preview(values, dry, shaped);
    dyn::previewCurves(v, 164, 30, 140, 126, {{61.5f, "text-dim"}}, dry, shaped);

    v.fill(308, 30, 8, 126, v.color("inset"));
    float const shown = gainDbShown.load(std::memory_order_relaxed);
    float const m = shown < -12.0f ? -12.0f : shown > 12.0f ? 12.0f : shown;
    if (m > 0.0f)
        v.fill(308, 93.0f - 63.0f * m / 12.0f, 8, 63.0f * m / 12.0f, v.color("accent"));
    else if (m < 0.0f)
        v.fill(308, 93, 8, -63.0f * m / 12.0f, v.color("warn"));
    v.line(308, 93, 316, 93, v.color("text-dim"), 1);
    v.stroke(308, 30, 8, 126, v.color("line"), 1);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const& orvl_effect_stock_transient_shaper() {
    using namespace orvl::fx;
    static EffectDef const def = [] {
        using stock::fmtInt;
        using stock::pAcv;
        EffectDef d;
        d.id = "orvelin.stock.transient-shaper";
        d.name = "Classic Transient Shaper";
        d.feature = "transient-shaper";
        d.order = 1004;
        // The order must match shaper::Param, since set and preview read the values by index.
        d.params = {pAcv("DRYWET", 1.0f, 0, 100, acvdyn::fmtMix), pAcv("ATTACK", 0.5f, 0, 100, fmtInt),
                    pAcv("RELEASE", 0.5f, 0, 100, fmtInt), pAcv("OUTPUT", 0.5f, 0, 100, fmtInt)};
        d.make = dsp<StockTransientShaper>();
        d.summary = [](float const* v) {
            Numbers const n = numbers(v);
            return std::to_string(n.attack) + " " + std::to_string(n.release);
        };
        d.pages = {{"Shaper", {0, 1, 2, 3}}};
        d.cursor = {0, 1, 2, 3};
        return d;
    }();
    return def;
}
