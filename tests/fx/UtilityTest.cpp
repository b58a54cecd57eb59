/*
 * Tests the Utility effect by its description, on bare buffers and through the CLAP wrapper. The
 * bare runs call set and then process on a new processor and compare with worked-out levels. The
 * wrapper runs go through Running, which sends all three parameters as events with each block, so
 * a second block shows how the wrapper moves from old values to new.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "AllocGuard.h"
#include "WrapperHarness.h"
#include "fx/Entries.h"
#include "fx/Utility.h"
#include "platform/FlushToZero.h"

namespace orvl::fx {
namespace {

TEST(Utility, Description) {
    EffectDef const& d = orvl_effect_utility();
    EXPECT_EQ(&d, &orvl_effect_utility());
    EXPECT_EQ(d.id, "orvelin.utility");
    EXPECT_EQ(d.name, "Orvelin Utility");
    EXPECT_EQ(d.feature, "utility");
    EXPECT_EQ(d.order, 20);
    EXPECT_FALSE(d.instrument);
    EXPECT_EQ(d.sidechain, 0);
    EXPECT_EQ(d.busParam, -1);
    EXPECT_FALSE(d.summary);
    EXPECT_FALSE(d.textWith);
    EXPECT_TRUE(d.pages.empty() && d.cursor.empty() && d.presets.empty());
    struct Param {
        char const* name;
        std::uint8_t kind;
        float lo, hi, def;
    } const params[] = {{"GAIN", kDb, -24, 24, 0}, {"PAN", kPan, -1, 1, 0}, {"WIDTH", kPct, 0, 200, 100}};
    ASSERT_EQ(d.params.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        ParamDef const& p = d.params[i];
        EXPECT_EQ(p.name, params[i].name);
        EXPECT_EQ(p.kind, params[i].kind);
        EXPECT_EQ(p.lo, params[i].lo);
        EXPECT_EQ(p.hi, params[i].hi);
        EXPECT_EQ(p.def, params[i].def);
        EXPECT_EQ(p.curve, kCurveLinear);
        EXPECT_TRUE(p.smooth);
        EXPECT_TRUE(p.module.empty());
        EXPECT_FALSE(p.format);
        EXPECT_EQ(p.step, 0.0);
    }
    auto dsp = d.make();
    // make returns a plain Dsp pointer, so the cast is what proves that a Utility stands behind
    // it.
    ASSERT_NE(dynamic_cast<Utility*>(dsp.get()), nullptr);
    EXPECT_EQ(dsp->tail(), 0.25);
    EXPECT_FALSE(dsp->hasView());
}

TEST(Utility, GainBalanceAndWidth) {
    ScopedFlushToZero const ftz;  // as the wrapper runs it
    // Decibels become a factor of 10^(dB/20), so -24 dB is 10^-1.2, about 0.063.
    double const g24 = std::pow(10.0, -1.2);
    // Width scales the side, pan lowers only the opposite channel, and gain scales both. In the
    // last case 1 and 0 give mid 0.5 and side 0.5; width 50 halves the side to 0.25, leaving 0.75
    // and 0.25; pan 0.5 halves the left to 0.375; -6 dB brings these to about 0.188 and 0.125.
    struct Case {
        float gain, pan, width;
        float inL, inR;
        double outL, outR;
    } const cases[] = {
        {0, 0, 100, 0.3f, -0.7f, 0.3, -0.7},                      // unchanged
        {-24, 0, 100, 0.5f, -0.25f, 0.5 * g24, -0.25 * g24},      // every sample scaled
        {6, 0, 100, 0.5f, 0.5f, 0.5 * std::pow(10.0, 0.3), 0.5 * std::pow(10.0, 0.3)},
        {0, 1, 100, 0.8f, 0.2f, 0.0, 0.2},                        // left silent, right keeps mid - side
        {0, -0.5f, 100, 0.8f, 0.2f, 0.8, 0.1},                    // right halved, left untouched
        {0, 0, 0, 0.8f, 0.2f, 0.5, 0.5},                          // mono
        {0, 0, 200, 0.8f, 0.2f, 1.1, -0.1},                       // side doubled
        {-6, 0.5f, 50, 1.0f, 0.0f, 0.75 * 0.5 * std::pow(10.0, -0.3), 0.25 * std::pow(10.0, -0.3)},
    };
    for (Case const& c : cases) {
        Utility u;
        float const p[3] = {c.gain, c.pan, c.width};
        u.set(p, Ctx{});
        float L[5], R[5];
        for (int i = 0; i < 5; ++i) {
            L[i] = c.inL;
            R[i] = c.inR;
        }
        u.process(L, R, 5, Ctx{});
        // All five frames must match, so the processor itself applies the set values at once,
        // without a glide.
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(L[i], c.outL, 1e-6) << c.gain << " " << c.pan << " " << c.width;
            EXPECT_NEAR(R[i], c.outR, 1e-6) << c.gain << " " << c.pan << " " << c.width;
        }
    }
}

// Through the CLAP wrapper, as the host runs it; the first change jumps.
struct Running {
    test::Instance fx{orvl_effect_utility()};

    void run(th_block& b, float gain, float pan, float width) {
        th_events ev;
        th_events_init(&ev);
        th_events_param(&ev, 0, 0, gain);
        th_events_param(&ev, 0, 1, pan);
        th_events_param(&ev, 0, 2, width);
        b.events = &ev;
        ASSERT_EQ(th_process(fx.plugin(), &b), CLAP_PROCESS_CONTINUE);
        // ev ends with this function, so the block must not keep pointing at it.
        b.events = nullptr;
    }
};

TEST(Utility, ThroughTheWrapper) {
    Running u;
    test::Stereo in(256, 0.8f, 0.2f), out(256);
    th_block b = test::effectBlock(in, out, 256);
    u.run(b, 0, 0, 0);
    EXPECT_NEAR(out.l[100], 0.5, 1e-6);
    EXPECT_NEAR(out.r[100], 0.5, 1e-6);
    // The processor's 0.25 s is reported in frames: 11025 is 0.25 * 44100.
    EXPECT_EQ(u.fx.ext<clap_plugin_tail_t>(CLAP_EXT_TAIL)->get(u.fx.plugin()), 11025u);
    EXPECT_EQ(th_ext(u.fx.plugin(), ORVL_EXT_SCREEN), nullptr);
}

TEST(Utility, MonoOutputKeepsOnlyTheGains) {
    Running u;
    std::vector<float> mono(300, 0.4f);
    float* ch[1] = {mono.data()};
    th_block b{};
    b.frames = 300;
    b.out = ch;
    b.out_channels = 1;
    u.run(b, 6, 0.5f, 200);
    EXPECT_NEAR(mono[299], 0.4 * 0.5 * std::pow(10.0, 0.3), 1e-6);
}

TEST(Utility, GlidesAllThreeAndAllocatesNothing) {
    Running u;
    test::Stereo in(256, 0.5f, 0.5f), out(256);
    th_block b = test::effectBlock(in, out, 256);
    u.run(b, 0, 0, 100);
    // Created after the first block, so only the block with the changed gain is counted.
    orvl::test::AllocGuard guard;
    u.run(b, -24, 0, 100);
    EXPECT_EQ(guard.count(), 0u);
    EXPECT_GT(out.l[0], 0.4f) << "the first frames are still near the old gain";
    EXPECT_LT(out.l[255], out.l[0]);
    // Still above the target of about 0.032, so the glide lasts longer than these 256 frames.
    EXPECT_GT(out.l[255], 0.5 * std::pow(10.0, -1.2));
}

}  // namespace
}  // namespace orvl::fx
