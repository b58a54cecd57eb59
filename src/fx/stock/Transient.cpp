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

float onePoleCoef(float seconds, float rate) { return 1.0f - std::exp(-1.0f / (seconds * rate)); }

}  // namespace dyn

namespace {

float shapeMs(float v) { return 2.0f * std::pow(50.0f, v); }
float outputDb(float v) { return 40.0f * v - 20.0f; }

// The shaper's exponent of two from the four followers: the attack measure
// weighted by ATTACK plus the sustain measure weighted by SUSTAIN.
float exponent(float fast, float shaped, float shortEnv, float longEnv, float attack, float sustain) {
    float const a = std::log2((fast + 1e-5f) / (shaped + 1e-5f));
    float const s = std::log2((longEnv + 1e-5f) / (shortEnv + 1e-5f));
    float const e = attack * a + sustain * s;
    return e < -4.0f ? -4.0f : e > 4.0f ? 4.0f : e;
}

float flushed(float x) { return x < 1e-12f ? 0.0f : x; }

namespace tp = transient;

}  // namespace

void StockTransient::prepare(float sr) {
    envFast = envShaped = envShort = envLong = 0.0f;
    countdown = 0;
    rate = sr;
    gain = 1.0f;
    gainStep = 0.0f;
    limGain = 1.0f;
    meters.rate = sr;
    limRelease = std::exp(-1.0f / (0.05f * sr));
    kAttack = dyn::onePoleCoef(0.0002f, sr);
    kRel80 = dyn::onePoleCoef(0.08f, sr);
    kRel25 = dyn::onePoleCoef(0.025f, sr);
    kRel400 = dyn::onePoleCoef(0.4f, sr);
}

void StockTransient::set(float const* p, Ctx const&) {
    float const tau = shapeMs(p[tp::kAttackShape]);
    kShape = tau > 0.0f ? dyn::onePoleCoef(tau * 0.001f, rate) : 1.0f;
    attackAmt = 2.0f * p[tp::kAttack] - 1.0f;
    sustainAmt = 2.0f * p[tp::kSustain] - 1.0f;
    outGain = std::pow(10.0f, outputDb(p[tp::kOutput]) / 20.0f);
    limit = p[tp::kLimit] > 0.5f;
}

void StockTransient::process(float* L, float* R, int n, Ctx const&) {
    meters.input(L, R, n);
    for (int i = 0; i < n; ++i) {
        float const x = std::fmax(std::fabs(L[i]), std::fabs(R[i]));
        envFast = dyn::follow(envFast, x, kAttack, kRel80);
        envShaped = dyn::follow(envShaped, x, kShape, kRel80);
        envShort = dyn::follow(envShort, x, kAttack, kRel25);
        envLong = dyn::follow(envLong, x, kAttack, kRel400);
        if (--countdown <= 0) {
            countdown = 8;
            envFast = flushed(envFast);
            envShaped = flushed(envShaped);
            envShort = flushed(envShort);
            envLong = flushed(envLong);
            float const e = exponent(envFast, envShaped, envShort, envLong, attackAmt, sustainAmt);
            gainStep = (std::exp2(e) - gain) * 0.125f;
        }
        gain += gainStep;
        float l = gain * L[i] * outGain, r = gain * R[i] * outGain;
        if (limit) {
            float const peak = std::fmax(std::fabs(l), std::fabs(r));
            float const g = peak > 1.0f ? 1.0f / peak : 1.0f;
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
    constexpr float kRate = 4000.0f;
    constexpr float kUp = 0.7134952f, kDown80 = 0.0031201243f, kDown25 = 0.009950161f, kDown400 = 0.0006247759f;
    float const shapeUp = dyn::onePoleCoef(shapeMs(p[tp::kAttackShape]) * 0.001f, kRate);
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
    float fast = 0.0f, slow = 0.0f, shortEnv = 0.0f, longEnv = 0.0f;
    for (int i = 0; i < 1200; ++i) {
        float const t = static_cast<float>(i) / kRate;
        float const s = i < 80 ? 0.0f : 0.25f * std::exp(-(t - 0.02f) / 0.058f);
        fast = dyn::follow(fast, s, kUp, kDown80);
        slow = dyn::follow(slow, s, shapeUp, kDown80);
        shortEnv = dyn::follow(shortEnv, s, kUp, kDown25);
        longEnv = dyn::follow(longEnv, s, kUp, kDown400);
        if (i < 80 || i % 2 != 0)
            continue;
        float o = out * s * std::exp2(exponent(fast, slow, shortEnv, longEnv, attack, sustain));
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
    v.fill(158, 30, 158, 94, v.color("inset"));
    v.line(158, 86.4f, 316, 86.4f, v.color("line"), 1);
    v.line(158, 48.8f, 316, 48.8f, v.color("text-dim"), 1);
    v.poly(dry.data(), static_cast<int>(dry.size() / 2), v.color("text-dim"), 1);
    v.poly(shaped.data(), static_cast<int>(shaped.size() / 2), v.color("accent"), 2);
    v.stroke(158, 30, 158, 94, v.color("line"), 1);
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
        d.params = {stock::pBiPct("ATTACK", 0.5f), stock::pPct("ATTACK SHAPE", 0.5f), stock::pBiPct("SUSTAIN", 0.5f),
                    o2::row("OUTPUT", 0.5f, [](float v) { return o2::gainText(outputDb(v)); }),
                    stock::pOnOff("LIMIT", 1.0f)};
        d.make = dsp<StockTransient>();
        d.summary = [bipolar = d.params[transient::kAttack].format](float const* v) {
            return bipolar(v[transient::kAttack]) + " " + bipolar(v[transient::kSustain]);
        };
        d.pages = {{"Transient", {0, 1, 2, 3, 4}}};
        d.cursor = {0, 1, 2, 3, 4};
        return d;
    }();
    return def;
}
