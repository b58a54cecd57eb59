// The O2 Transient and the Classic Transient Shaper: the gain an onset gets
// and how it moves (8-sample ramps, at most 16 or 4), the limiter and the
// soft ceiling, the Classic defaults, the gain meter, the previews and the
// summaries.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "OwnEffectKit.h"
#include "fx/Entries.h"
#include "fx/stock/Blocks.h"
#include "fx/stock/Transient.h"
#include "fx/stock/TransientShaper.h"

namespace orvl::fx::test {
namespace {

namespace tp = transient;
namespace sp = shaper;

// Silence, then a steady level from frame 100 on; the gain of every frame
// from the onset.
std::vector<float> onsetGains(Fx& fx, float level, std::size_t frames) {
    std::vector<float> in(frames, level);
    std::fill(in.begin(), in.begin() + 100, 0.0f);
    std::vector<float> const out = fx.run(in);
    std::vector<float> gains;
    for (std::size_t i = 100; i < frames; ++i)
        gains.push_back(out[i] / in[i]);
    return gains;
}

// Whether the gains from frame 100 on move by one step through each group
// of eight frames (a prepared effect retargets at frames 0, 8, 16 ...).
bool inRamps(std::vector<float> const& g) {
    for (std::size_t i = 1; i + 1 < g.size(); ++i) {
        if ((i + 1 + 100) % 8 == 0)
            continue;  // frame i + 1 starts a new ramp
        float const a = g[i] - g[i - 1], b = g[i + 1] - g[i];
        if (std::fabs(a - b) > 1e-4f * std::fabs(g[i]) + 1e-6f)
            return false;
    }
    return true;
}

TEST(StockTransient, AnOnsetIsRaisedAtMost16TimesInRamps) {
    struct Case {
        float attack;
        float most, least;
    } const cases[] = {{1.0f, 16.0f, 1.0f}, {0.0f, 1.0f, 1.0f / 16.0f}};
    for (Case const& c : cases) {
        Fx fx(orvl_effect_stock_transient());
        fx.set(tp::kAttack, c.attack).set(tp::kLimit, 0.0f);
        std::vector<float> const g = onsetGains(fx, 0.1f, 44100);
        float hi = 0.0f, lo = 100.0f;
        for (float x : g) {
            hi = std::fmax(hi, x);
            lo = std::fmin(lo, x);
        }
        EXPECT_LE(hi, c.most * 1.0001f) << c.attack;
        EXPECT_GE(lo, c.least * 0.9999f) << c.attack;
        EXPECT_GT(c.attack > 0.5f ? hi : 1.0f / lo, 8.0f) << "the onset moves the gain by more than 18 dB";
        EXPECT_TRUE(inRamps(g)) << c.attack;
        EXPECT_NEAR(g.back(), 1.0f, 0.01f) << "back to 1 once the shaped follower caught up";
    }
    // With LIMIT off and OUTPUT at +20 dB an onset can reach +44 dB.
    Fx hot(orvl_effect_stock_transient());
    hot.set(tp::kAttack, 1.0f).set(tp::kLimit, 0.0f).set(tp::kOutput, 1.0f);
    std::vector<float> const g = onsetGains(hot, 0.01f, 4410);
    float hi = 0.0f;
    for (float x : g)
        hi = std::fmax(hi, x);
    EXPECT_GT(hi, 100.0f);
    EXPECT_LE(hi, 160.01f);
}

TEST(StockTransient, NeutralItIsTheOutputGainAndTheLimiter) {
    Fx fx(orvl_effect_stock_transient());
    fx.set(tp::kOutput, 0.25f).set(tp::kLimit, 0.0f);  // -10 dB
    std::vector<float> const in = noise(4096, 2, 0.5f);
    std::vector<float> const out = fx.run(in);
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(out[i], in[i] * std::pow(10.0f, -0.5f), 1e-6f) << i;
    EXPECT_EQ(fx.as<StockTransient>().gain, 1.0f);
}

TEST(StockTransient, TheLimiterHoldsFullScale) {
    Fx fx(orvl_effect_stock_transient());
    fx.set(tp::kOutput, 1.0f).set(tp::kAttack, 1.0f);  // +20 dB and every onset raised
    StockTransient& dsp = fx.as<StockTransient>();
    float most = 0.0f, reduction = 0.0f;
    for (int block = 0; block < 40; ++block) {
        std::vector<float> l = noise(256, 40u + static_cast<std::uint32_t>(block), block % 8 == 0 ? 1.0f : 0.05f);
        std::vector<float> r = l;
        fx.process(l, r);
        most = std::fmax(most, std::fmax(peakOf(l), peakOf(r)));
        reduction = std::fmax(reduction, dsp.meters.gr.read());
    }
    EXPECT_LE(most, 1.0f);
    EXPECT_GT(reduction, 20.0f);

    fx.set(tp::kLimit, 0.0f);
    std::vector<float> l = noise(256, 3, 1.0f), r = l;
    fx.process(l, r);
    EXPECT_GT(peakOf(l), 1.0f);
    std::vector<float> m = noise(256, 4, 1.0f), mr = m;
    float const before = dsp.meters.gr.level;
    fx.process(m, mr);
    EXPECT_LT(dsp.meters.gr.level, before) << "off, every block reports no reduction: the meter falls";
}

TEST(StockTransientShaper, TheClassicConstants) {
    // The defaults: both weights 0, so the gain is the approximation's 2^0.
    Fx fx(orvl_effect_stock_transient_shaper());
    std::vector<float> const in = noise(2048, 8, 0.5f);
    std::vector<float> const out = fx.run(in);
    for (std::size_t i = 64; i < in.size(); ++i)
        ASSERT_NEAR(out[i], in[i] * 0.9998122f, 1e-7f) << i;

    // An onset is raised or cut by at most 4.
    struct Case {
        float attack, most, least;
    } const cases[] = {{1.0f, 4.0f, 0.9998f}, {0.0f, 1.0f, 0.2499f}};  // the approximation's 2^-2
    for (Case const& c : cases) {
        Fx shaper(orvl_effect_stock_transient_shaper());
        shaper.set(sp::kAttack, c.attack);
        std::vector<float> const g = onsetGains(shaper, 0.1f, 22050);
        float hi = 0.0f, lo = 100.0f;
        for (float x : g) {
            hi = std::fmax(hi, x);
            lo = std::fmin(lo, x);
        }
        EXPECT_LE(hi, c.most) << c.attack;
        EXPECT_GE(lo, c.least) << c.attack;
        EXPECT_GT(c.attack > 0.5f ? hi : 1.0f / lo, 3.0f) << c.attack;
        EXPECT_TRUE(inRamps(g)) << c.attack;
    }

    // OUTPUT 0 silences the wet signal; DRYWET 0 leaves only the ceiling.
    Fx silent(orvl_effect_stock_transient_shaper());
    silent.set(sp::kOutput, 0.0f);
    EXPECT_NEAR(peakOf(silent.run(std::vector<float>(512, 0.5f)), 64), 0.0f, 1e-6f);
    Fx dry(orvl_effect_stock_transient_shaper());
    dry.set(sp::kDryWet, 0.0f).set(sp::kAttack, 1.0f).set(sp::kOutput, 1.0f);
    std::vector<float> const x = noise(2048, 6, 3.9f);
    EXPECT_EQ(dry.run(x), x);

    struct Clip {
        float in, out;
    } const clips[] = {
        {4.0f, 4.0f}, {8.0f, 4.0f + 4.0f * 28.0f / 36.0f}, {16.0f, 8.0f}, {100.0f, 8.0f}, {-8.0f, -7.1111f},
    };
    for (Clip const& c : clips)
        EXPECT_NEAR(stock::classicSafety(c.in), c.out, 1e-4f) << c.in;
}

TEST(StockTransientShaper, TheMeterKeepsTheLargerDeviation) {
    struct Case {
        float boostDb, cutDb, before;
        int frames;
        float shown;
    } const cases[] = {
        {3.0f, -5.0f, 0.0f, 0, -5.0f},
        {5.0f, -3.0f, 0.0f, 0, 5.0f},
        {3.0f, -3.0f, 0.0f, 0, 3.0f},
        {0.0f, -2.0f, -8.0f, 0, -8.0f},  // no decay over no frames: the larger stays
        {1.0f, 0.0f, 8.0f, 6615, 8.0f * std::exp(-1.0f)},  // 150 ms at 44.1 kHz
        {1.0f, 0.0f, 2.0f, 6615, 1.0f},
    };
    for (Case const& c : cases) {
        StockTransientShaper dsp;
        dsp.prepare(44100.0f);
        dsp.blockMax = std::pow(10.0f, c.boostDb / 20.0f);
        dsp.blockMin = std::pow(10.0f, c.cutDb / 20.0f);
        dsp.gainDb = c.before;
        // Silent frames at zero weights aim at 2^0 (0.9998): inside the given ones.
        std::vector<float> l(static_cast<std::size_t>(c.frames), 0.0f), r = l;
        dsp.process(l.data(), r.data(), c.frames, Ctx{});
        EXPECT_NEAR(dsp.gainDbShown.load(), c.shown, 1e-3f) << c.boostDb << " " << c.cutDb << " " << c.before;
    }
}

TEST(StockTransients, Previews) {
    struct Case {
        float attack, limit;
        float onsetY;  // of the first shaped point
    } const cases[] = {
        {0.5f, 1.0f, 30.0f + (12.0f - 20.0f * std::log10(0.25f)) * 94.0f / 60.0f},  // neutral: the dry curve
        {1.0f, 1.0f, 48.8f},  // raised to +12 dB, held at 0 dB
        {1.0f, 0.0f, 30.0f},  // the top of the scale
    };
    for (Case const& c : cases) {
        float values[tp::kCount] = {c.attack, 0.5f, 0.5f, 0.5f, c.limit};
        std::vector<float> dry, shaped;
        StockTransient::preview(values, dry, shaped);
        ASSERT_EQ(dry.size(), 2u * 560u);
        ASSERT_EQ(shaped.size(), 2u * 560u);
        EXPECT_FLOAT_EQ(dry[0], 158.0f + 0.02f * 158.0f / 0.3f);
        EXPECT_NEAR(dry[1], 30.0f + (12.0f - 20.0f * std::log10(0.25f)) * 94.0f / 60.0f, 1e-3f);
        EXPECT_NEAR(shaped[1], c.onsetY, 0.01f) << c.attack << " " << c.limit;
        EXPECT_FLOAT_EQ(dry[2 * 559], 158.0f + (1198.0f / 4000.0f) * 158.0f / 0.3f);
    }

    float neutral[sp::kCount] = {1.0f, 0.5f, 0.5f, 0.5f};
    float raised[sp::kCount] = {1.0f, 1.0f, 0.5f, 0.5f};
    std::vector<float> dry, shaped, dry2, boosted;
    StockTransientShaper::preview(neutral, dry, shaped);
    StockTransientShaper::preview(raised, dry2, boosted);
    ASSERT_EQ(dry.size(), 2u * 140u);
    ASSERT_EQ(boosted.size(), 2u * 140u);
    EXPECT_EQ(dry[0], 164.5f);
    EXPECT_EQ(dry[2 * 139], 303.5f);
    EXPECT_EQ(shaped, dry) << "the exact functions: a gain of exactly 1";
    EXPECT_EQ(dry2, dry);
    // The hit rises from 20 ms to 22 ms, into column 10, and is raised there.
    EXPECT_NEAR(dry[2 * 10 + 1], 61.5f, 0.01f) << "the rise reaches 0 dB";
    EXPECT_NEAR(dry[2 * 8 + 1], 156.0f, 0.01f) << "silence sits on the floor";
    EXPECT_LT(boosted[2 * 10 + 1], dry[2 * 10 + 1] - 5.0f);
}

TEST(StockTransients, SummariesAndTails) {
    EffectDef const& o2 = orvl_effect_stock_transient();
    std::vector<float> v{0.5f, 0.5f, 0.5f, 0.5f, 1.0f};
    EXPECT_EQ(o2.summary(v.data()), "0% 0%");
    v[tp::kAttack] = 1.0f;
    v[tp::kSustain] = 0.125f;
    EXPECT_EQ(o2.summary(v.data()), "+100% -75%");
    EffectDef const& classic = orvl_effect_stock_transient_shaper();
    std::vector<float> w{1.0f, 0.5f, 0.5f, 0.5f};
    EXPECT_EQ(classic.summary(w.data()), "50 50");
    w[sp::kAttack] = 0.25f;
    w[sp::kRelease] = 0.99f;
    EXPECT_EQ(classic.summary(w.data()), "25 99");
    EXPECT_EQ(o2.make()->tail(), 6.45);
    EXPECT_EQ(classic.make()->tail(), 4.85);
}

}  // namespace
}  // namespace orvl::fx::test
