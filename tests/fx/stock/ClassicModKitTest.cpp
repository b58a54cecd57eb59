// The Classic modulation kit: the polynomial LFO sine, the rate rule, and
// the phase rule through the shared transport script (a count-in, a loop
// jump, a stop), on the engines and through the plug-in.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/stock/ClassicAutopan.h"
#include "fx/stock/ClassicFlanger.h"
#include "fx/stock/ClassicMod.h"
#include "fx/stock/ClassicPhaser.h"
#include "fx/stock/ClassicTremolo.h"

namespace orvl::fx::test {
namespace {

using namespace acvmod;

TEST(ClassicModKit, TheLfoSineIsCloseToSin) {
    double worst = 0.0, top = 0.0;
    for (int i = -20000; i <= 40000; ++i) {
        float const p = static_cast<float>(i) / 20000.0f;
        double const s = lfoSine(p);
        worst = std::max(worst, std::fabs(s - std::sin(2.0 * std::numbers::pi * p)));
        top = std::max(top, std::fabs(s));
    }
    EXPECT_LE(worst, 1.6e-4);
    EXPECT_NEAR(top, 0.99984, 1e-5);
    struct Case {
        float p, s;
    } const cases[] = {{0, 0}, {0.5f, 0}, {1, 0}, {0.25f, 0.99984f}, {0.75f, -0.99984f}, {-0.25f, -0.99984f}};
    for (Case const& c : cases)
        EXPECT_NEAR(lfoSine(c.p), c.s, 1e-5f) << c.p;
}

TEST(ClassicModKit, TheRateRule) {
    struct Case {
        RateSpec rateSpec;
        float value;
        double bpm;
        float rate;
        double hz;      // cycles per second
        double period;  // beats per cycle; 0: free
    } const cases[] = {
        {freeRate(20), 0.0f, 120, 44100, 0.02, 0},
        {freeRate(20), 1.0f, 120, 44100, 20, 0},
        {freeRate(20), 0.999f, 120, 44100, 20, 0},
        {freeRate(10), 0.1f, 120, 44100, 1.018, 0},
        {freeRate(20), 1.0f, 120, 60, 15, 0},  // capped at a quarter cycle a frame
        {syncedRate(1, 15), 0.0f, 120, 44100, 2.0 / 32, 32},
        {syncedRate(1, 15), 1.0f, 120, 44100, 2.0 / 0.125, 0.125},
        {syncedRate(6, 14), 0.375f, 90, 48000, 1.5, 1},
        {syncedRate(6, 14), 1.0f, 60, 48000, 1.0 / 0.1875, 0.1875},
        {syncedRate(1, 14), 8.0f / 13.0f, 0.5, 44100, 2.0, 1},  // a tempo of 1 or less counts as 120
        {syncedRate(1, 14), 0.0f, 0, 44100, 2.0 / 32, 32},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.rateSpec.sync ? "synced " : "free ") << c.value << " at " << c.bpm
                                          << " bpm, " << c.rate << " Hz");
        Lfo lfo;
        lfo.rateSpec = c.rateSpec;
        lfo.rate = c.rate;
        lfo.setRate(c.value, ctxAt(c.bpm));
        EXPECT_NEAR(lfo.increment, std::min(c.hz / c.rate, 0.25), 1e-6 * c.hz / c.rate + 1e-12);
        EXPECT_DOUBLE_EQ(lfo.period, c.period);
    }
    Lfo top;
    top.rateSpec = freeRate(20);
    top.setRate(1.0f, ctxAt(120));
    EXPECT_NEAR(top.increment, 0.00045, 1e-5);
}

struct Synced {
    char const* what;
    EffectDef const* def;
    double period;               // beats of RATE's default division
    float (*phase)(Dsp const&);  // where the engine's LFO stands
    bool zeroFramesStore;        // a call of no frames relocks
};

std::vector<Synced> synced() {
    return {
        {"autopan", orvl_effect_stock_autopan_sync(), 1.0,
         [](Dsp const& d) { return static_cast<Autopan const&>(d).lfoPhase(); }, true},
        {"tremolo", orvl_effect_stock_tremolo_sync(), 1.0,
         [](Dsp const& d) { return static_cast<Tremolo const&>(d).lfoPhase(); }, true},
        {"flanger", orvl_effect_stock_flanger_sync(), 1.0,
         [](Dsp const& d) { return static_cast<Flanger const&>(d).lfoPhase(); }, true},
        {"phaser", orvl_effect_stock_phaser_sync(), 1.0,
         [](Dsp const& d) { return static_cast<Phaser const&>(d).lfoPhase(); }, false},
    };
}

TEST(ClassicModKit, SyncedPhasesFollowTheSongPosition) {
    TransportScript script;
    script.bpm = 133;
    script.start = -1.0;  // a beat of count-in
    script.loopFrom = 0.25;
    script.loopTo = 0.9;  // each jump moves the phase back by 0.65 of a cycle
    script.stopAt = 60000;
    for (Synced const& s : synced()) {
        for (std::uint32_t block : {16u, 37u, 256u}) {
            SCOPED_TRACE(::testing::Message() << s.what << " in blocks of " << block);
            Fx fx(*s.def);
            std::uint64_t const at = 70000;
            int const jumps = runDspScript(fx, script, block, at, [&](Ctx const& c, std::uint32_t n, std::uint64_t done) {
                if (c.playing) {
                    EXPECT_LT(apart(s.phase(*fx.dsp), frac(c.beatAt(static_cast<int>(n)) / s.period)), 1e-6) << done;
                }
            });
            EXPECT_GE(jumps, 2) << "the loop jumped back";
            // Stopped, it runs on from the locked phase at the tempo's rate.
            double const beatsPerFrame = script.bpm / 60.0 / script.rate;
            double const expected =
                frac(script.beatAt(60000) / s.period + static_cast<double>(at - 60000) * beatsPerFrame / s.period);
            EXPECT_LT(apart(s.phase(*fx.dsp), expected), 1e-3);
        }
    }
}

TEST(ClassicModKit, ACallOfNoFramesRelocks) {
    for (Synced const& s : synced()) {
        SCOPED_TRACE(s.what);
        Fx fx(*s.def);
        float l = 0.0f, r = 0.0f;
        Ctx const c = ctxAt(120, true, 7.3);
        fx.ctx = c;
        fx.apply();
        fx.dsp->process(&l, &r, 0, c);
        if (s.zeroFramesStore)
            EXPECT_NEAR(s.phase(*fx.dsp), 0.3, 1e-6);
        else
            EXPECT_EQ(s.phase(*fx.dsp), 0.0f) << "the phaser's sub-blocks leave nothing to do";
        // Tempo 0 while playing: the phase stands at the position.
        Ctx const still = ctxAt(0, true, 2.6);
        std::vector<float> buf(100, 0.5f), buf2(100, 0.5f);
        fx.ctx = still;
        fx.apply();
        fx.dsp->process(buf.data(), buf2.data(), 100, still);
        EXPECT_NEAR(s.phase(*fx.dsp), 0.6, 1e-6);
    }
}

TEST(ClassicModKit, FreeEntriesIgnoreTheTransport) {
    for (EffectDef const* def : {orvl_effect_stock_autopan(), orvl_effect_stock_tremolo(), orvl_effect_stock_flanger2(),
                                 orvl_effect_stock_phaser2(), orvl_effect_stock_chorus4()}) {
        SCOPED_TRACE(def->id);
        std::vector<float> const in = noise(3000, 4);
        Fx stopped(*def), playing(*def);
        playing.ctx = ctxAt(97, true, 13.7);
        playing.apply();
        std::vector<float> a = in, b = in, c = in, d = in;
        stopped.process(a, b);
        playing.process(c, d);
        EXPECT_EQ(a, c);
        EXPECT_EQ(b, d);
    }
}

// Through the plug-in: a tremolo's gain on a constant input is 0.5 + 0.5
// sine of the phase, at every frame.
TEST(ClassicModKit, TheSyncedTremoloFollowsTheScriptAtEveryFrame) {
    TransportScript script;
    script.bpm = 100;
    script.start = -0.5;
    script.loopFrom = 0.2;
    script.loopTo = 0.7;
    script.stopAt = 40000;
    ASSERT_LT(script.beatAt(39000), script.beatAt(30000)) << "the loop jumps while it plays";
    Instance fx(*orvl_effect_stock_tremolo_sync(), script.rate);
    std::vector<float> l(50000, 1.0f), r(50000, 1.0f);
    runScript(fx, script, l, r, 256);
    double const beatsPerFrame = script.bpm / 60.0 / script.rate;
    for (std::uint64_t f = 0; f < l.size(); ++f) {
        double const phase = f < script.stopAt ? frac(script.beatAt(f))
                                               : frac(script.beatAt(script.stopAt) + (f - script.stopAt) * beatsPerFrame);
        double const want = 0.5 + 0.5 * lfoSine(static_cast<float>(phase));
        // Stopped, the phase runs on by float steps; locked, nothing drifts.
        ASSERT_NEAR(l[f], want, f < script.stopAt ? 1e-5 : 2e-4) << f;
        ASSERT_EQ(l[f], r[f]) << f;
    }
}

}  // namespace
}  // namespace orvl::fx::test
