/*
 * Shapes hits by turning the ratios between peak followers into a gain, then applies the output
 * level and an optional limiter. prepare must run before set, which needs the sample rate for the
 * slow attack; process then advances the followers, the gain ramp and the limiter, whose state
 * carries over from block to block. The page's preview runs the same followers and the same
 * exponent function on a synthetic hit, with its own local state, so it never disturbs the audio.
 */
#include "fx/stock/Transient.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "fx/Entries.h"
#include "fx/stock/O2Dynamics.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace dyn {

// The share of the remaining distance covered per sample, so that 1/e of it is left after
// `seconds`. For 0.2 ms at 4000 Hz it is 1 - exp(-1.25), about 0.7135.
float onePoleCoef(float seconds, float rate) { return 1.0f - std::exp(-1.0f / (seconds * rate)); }

void previewCurves(View const& v, float x, float y, float w, float h, std::initializer_list<Guide> guides,
                   std::vector<float> const& dry, std::vector<float> const& shaped) {
    v.fill(x, y, w, h, v.color("inset"));
    for (Guide const& g : guides)
        v.line(x, g.y, x + w, g.y, v.color(g.role), 1);
    v.poly(dry.data(), static_cast<int>(dry.size() / 2), v.color("text-dim"), 1);
    v.poly(shaped.data(), static_cast<int>(shaped.size() / 2), v.color("accent"), 2);
    v.stroke(x, y, w, h, v.color("line"), 1);
}

}  // namespace dyn

namespace {

float shapeMs(float v) { return 2.0f * std::pow(50.0f, v); }
float outputDb(float v) { return 40.0f * v - 20.0f; }

// The shaper's exponent of two from the four followers: the attack measure
// weighted by ATTACK plus the sustain measure weighted by SUSTAIN.
float exponent(dyn::Followers const& f, float attack, float sustain) {
    // The small offset keeps the logarithm finite and makes silence give 0, thus a gain of 1. With
    // fast at 0.4, slow at 0.1 and attack at 1, a is about 2 and the gain about 4.
    float const a = std::log2((f.fast + 1e-5f) / (f.slow + 1e-5f));
    float const s = std::log2((f.longEnv + 1e-5f) / (f.shortEnv + 1e-5f));
    float const e = attack * a + sustain * s;
    return e < -4.0f ? -4.0f : e > 4.0f ? 4.0f : e;
}

float flushed(float x) { return x < 1e-12f ? 0.0f : x; }

namespace tp = transient;

}  // namespace

void StockTransient::prepare(float sr) {
    env.clear();
    countdown = 0;
    rate = sr;
    gain = 1.0f;
    gainStep = 0.0f;
    limGain = 1.0f;
    meters.rate = sr;
    // A factor for what remains per sample, unlike the coefficients in k, which give the part
    // covered.
    limRelease = std::exp(-1.0f / (0.05f * sr));
    k.attack = dyn::onePoleCoef(0.0002f, sr);
    k.release = dyn::onePoleCoef(0.08f, sr);
    k.releaseShort = dyn::onePoleCoef(0.025f, sr);
    k.releaseLong = dyn::onePoleCoef(0.4f, sr);
}

void StockTransient::set(float const* p, Ctx const&) {
    float const tau = shapeMs(p[tp::kAttackShape]);
    k.slowAttack = tau > 0.0f ? dyn::onePoleCoef(tau * 0.001f, rate) : 1.0f;
    attackAmt = 2.0f * p[tp::kAttack] - 1.0f;
    sustainAmt = 2.0f * p[tp::kSustain] - 1.0f;
    outGain = std::pow(10.0f, outputDb(p[tp::kOutput]) / 20.0f);
    limit = p[tp::kLimit] > 0.5f;
}

void StockTransient::process(float* L, float* R, int n, Ctx const&) {
    meters.input(L, R, n);
    for (int i = 0; i < n; ++i) {
        float const x = std::fmax(std::fabs(L[i]), std::fabs(R[i]));
        env.step(x, k);
        // The countdown starts at 0, so the first sample sets a target at once and later ones
        // follow every 8 samples, across block borders too. An eighth of the distance per sample
        // brings the gain to its target just before the next one is set.
        if (--countdown <= 0) {
            countdown = 8;
            for (float* f : {&env.fast, &env.slow, &env.shortEnv, &env.longEnv})
                *f = flushed(*f);
            float const e = exponent(env, attackAmt, sustainAmt);
            gainStep = (std::exp2(e) - gain) * 0.125f;
        }
        gain += gainStep;
        float l = gain * L[i] * outGain, r = gain * R[i] * outGain;
        if (limit) {
            float const peak = std::fmax(std::fabs(l), std::fabs(r));
            float const g = peak > 1.0f ? 1.0f / peak : 1.0f;
            // The gain drops at once to what the peak needs, 0.5 for a peak of 2, and rises back
            // exponentially. It never rises above g, so the louder channel stays within full
            // scale, and both channels share it to keep the stereo balance.
            limGain = limGain > g ? g : g + (limGain - g) * limRelease;
            blockMin = std::fmin(blockMin, limGain);
            l *= limGain;
            r *= limGain;
        }
        L[i] = l;
        R[i] = r;
    }
    float const reduction = -20.0f * std::log10(std::fmax(blockMin, 1e-9f));
    meters.output(L, R, n);
    meters.reduction(reduction, n);
    blockMin = 1.0f;
}

void StockTransient::preview(float const* p, std::vector<float>& dry, std::vector<float>& shaped) {
    // The coefficients at 4000 Hz: 0.2 ms, the shaped attack, 80, 25 and 400 ms.
    dyn::FollowerCoefs const at4k{0.7134952f, dyn::onePoleCoef(shapeMs(p[tp::kAttackShape]) * 0.001f, 4000.0f),
                                  0.0031201243f, 0.009950161f, 0.0006247759f};
    float const attack = 2.0f * p[tp::kAttack] - 1.0f, sustain = 2.0f * p[tp::kSustain] - 1.0f;
    float const out = std::pow(10.0f, outputDb(p[tp::kOutput]) / 20.0f);
    bool const limited = p[tp::kLimit] > 0.5f;
    auto const X = [](float t) { return 158.0f + t * 158.0f / 0.3f; };
    auto const Y = [](float a) {
        float const c = 20.0f * std::log10(std::fmax(a, 1e-9f));
        return 30.0f + (12.0f - (c < -48.0f ? -48.0f : c > 12.0f ? 12.0f : c)) * 94.0f / 60.0f;
    };
    dry.clear();
    shaped.clear();
    dyn::Followers env;
    // 1200 steps at 4000 Hz cover 0.3 s: 80 of silence, then a decay from 0.25. Odd steps still
    // advance the followers but give no point, which leaves 560.
    for (int i = 0; i < 1200; ++i) {
        float const t = static_cast<float>(i) / 4000.0f;
        float const s = i < 80 ? 0.0f : 0.25f * std::exp(-(t - 0.02f) / 0.058f);
        env.step(s, at4k);
        if (i < 80 || i % 2 != 0)
            continue;
        float o = out * s * std::exp2(exponent(env, attack, sustain));
        if (limited)
            o = std::fmin(o, 1.0f);
        dry.insert(dry.end(), {X(t), Y(s)});
        shaped.insert(shaped.end(), {X(t), Y(o)});
    }
}

void StockTransient::draw(View& v) {
    v.title("O2 Transient", dyn::reductionText(meters.gr.read()));
    float const none = std::numeric_limits<float>::quiet_NaN();
    dyn::strip(v, meters, none, none);
    page::box(v, 56, 28, 96, 33, tp::kAttack, "", false);
    page::box(v, 56, 61, 96, 33, tp::kAttackShape, "ATK SHAPE", false);
    page::box(v, 56, 94, 96, 33, tp::kSustain, "", false);
    page::field(v, 156, 127, 78, 33, tp::kOutput, "", false);
    page::box(v, 238, 127, 78, 33, tp::kLimit, "", false);
    if (!v.fns)
        return;
    float values[tp::kCount];
    for (int i = 0; i < tp::kCount; ++i)
        values[i] = v.value(i);
    std::vector<float> dry, shaped;
    preview(values, dry, shaped);
    // The guides lie at -24 dB and 0 dB on the scale in preview, where 0 dB is 30 + 12 * 94 / 60 =
    // 48.8, so they must change along with it.
    dyn::previewCurves(v, 158, 30, 158, 94, {{86.4f, "line"}, {48.8f, "text-dim"}}, dry, shaped);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const& orvl_effect_stock_transient() {
    using namespace orvl::fx;
    static EffectDef const def = [] {
        EffectDef d;
        d.id = "orvelin.stock.transient";
        d.name = "O2 Transient";
        d.feature = "transient-shaper";
        d.order = 390;
        // The order must match the Param enum, since set, preview, the pages and the cursor all
        // address parameters by index.
        d.params = {stock::pBiPct("ATTACK", 0.5f), stock::pPct("ATTACK SHAPE", 0.5f), stock::pBiPct("SUSTAIN", 0.5f),
                    o2::row("OUTPUT", 0.5f, [](float v) { return o2::gainText(outputDb(v)); }),
                    stock::pOnOff("LIMIT", 1.0f)};
        d.make = dsp<StockTransient>();
        // The capture copies ATTACK's formatter, so params has to be filled before this line.
        d.summary = [bipolar = d.params[transient::kAttack].format](float const* v) {
            return bipolar(v[transient::kAttack]) + " " + bipolar(v[transient::kSustain]);
        };
        d.pages = {{"Transient", {0, 1, 2, 3, 4}}};
        d.cursor = {0, 1, 2, 3, 4};
        return d;
    }();
    return def;
}
