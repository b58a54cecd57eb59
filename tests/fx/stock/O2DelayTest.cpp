// The O2 delays: the O2 Delay's note values, free times and L/R ratio, its
// resonant repeats measured and its bounded feedback; the Diff Delay's
// all-passes, its echoes on time, its tempo clamps, pan and width.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/ValueText.h"
#include "fx/stock/O2Delay.h"
#include "fx/stock/O2DiffDelay.h"
#include "fx/stock/Params.h"

namespace orvl::fx::test {
namespace {

enum Delay : std::uint32_t { kTime, kSync, kRatio, kFeedback, kDamp, kReso, kResoFreq, kHpf, kWidth, kMix };

// TIME's value for a time in ms, unsynced.
float timeFor(double ms) { return static_cast<float>(std::sqrt((2.0 * ms - 1.0) / 3999.0)); }

TEST(O2Delay, TheDefaultIsADottedEighth) {
    // SYNC on, TIME 0.44: "1/8D", 0.375 s at 120 bpm, 16537.5 frames: an
    // impulse comes back half on frame 16537, half on 16538.
    EffectDef const& def = *orvl_effect_stock_delay();
    Rendered const y = impulseResponse(def, {{kMix, 1.0f}, {kFeedback, 0.0f}}, 16600);
    for (std::vector<float> const* ch : {&y.l, &y.r}) {
        EXPECT_NEAR((*ch)[16537], 0.5f, 1e-6f);
        EXPECT_NEAR((*ch)[16538], 0.5f, 1e-6f);
        EXPECT_EQ(peakOf(*ch, 0, 16537), 0.0f);
    }
    std::vector<float> defaults;
    for (ParamDef const& p : def.params)
        defaults.push_back(p.def);
    EXPECT_EQ(def.summary(defaults.data()), "1/8D");
    EXPECT_EQ(def.textWith(kTime, defaults.data()), "1/8D");
    EXPECT_EQ(def.textWith(kFeedback, defaults.data()), "");
}

TEST(O2Delay, TimeTexts) {
    struct Case {
        float time, sync;
        char const* text;
    } const cases[] = {
        {0.44f, 0.0f, "388 ms"},  {0.0f, 0.0f, "0.5 ms"},   {1.0f, 0.0f, "2.00 s"}, {0.44f, 1.0f, "1/8D"},
        {0.5f, 1.0f, "2/4T"},     {1.0f, 1.0f, "8/4"},      {0.0f, 1.0f, "1/32"},   {timeFor(9.99), 0.0f, "10.0 ms"},
        {timeFor(10.6), 0.0f, "11 ms"},
    };
    EffectDef const& def = *orvl_effect_stock_delay();
    for (Case const& c : cases) {
        float values[10] = {c.time, c.sync};
        EXPECT_EQ(def.summary(values), c.text) << c.time << " sync " << c.sync;
    }
    EXPECT_NEAR(StockDelay::ms(0.44f), 387.6f, 0.01f);
    EXPECT_EQ(stock::msText(9.99f), "10.0 ms") << "one decimal below 10 ms";
    EXPECT_EQ(stock::msText(10.0f), "10 ms");
}

TEST(O2Delay, TheRatioShortensOneSide) {
    struct Case {
        float ratio;
        double left, right;  // shares of the delay
        char const* text;
    } const cases[] = {
        {0.0f, 0.5, 1.0, "50:100"},        {0.25f, 0.752525, 1.0, "75:100"}, {0.49f, 0.994949, 1.0, "100:100"},
        {0.495f, 1.0, 1.0, "100:100"},     {0.5f, 1.0, 1.0, "100:100"},      {0.505f, 1.0, 1.0, "100:100"},
        {0.51f, 1.0, 0.984849, "100:100"}, {0.48f, 0.984848, 1.0, "98:100"}, {1.0f, 1.0, 0.4899, "100:50"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.ratio);
        Fx fx(*orvl_effect_stock_delay());
        fx.set(kRatio, c.ratio);
        auto const& d = fx.as<StockDelay>();
        // 16537.5 frames before the ratio.
        EXPECT_NEAR(d.targetDelay(0), 16537.5 * c.left, 1e-2);
        EXPECT_NEAR(d.targetDelay(1), 16537.5 * c.right, 1e-2);
        EXPECT_EQ(StockDelay::ratioText(c.ratio), c.text);
    }
}

TEST(O2Delay, TempoAndLines) {
    struct Case {
        double bpm;
        float time;
        double target;
    } const cases[] = {
        {120, 0.44f, 16537.5},  // "1/8D"
        {10, 0.44f, 99225},     // at 20 bpm
        {40, 1.0f, 445406},     // "8/4" 12 s, cut to the line
        {60, 0.5f, 58800},      // "2/4T": 4/3 of a second
    };
    for (Case const& c : cases) {
        Fx fx(*orvl_effect_stock_delay());
        fx.ctx.bpm = c.bpm;
        fx.set(kTime, c.time);
        EXPECT_NEAR(fx.as<StockDelay>().targetDelay(0), c.target, 0.05) << c.bpm;
        EXPECT_NEAR(fx.dsp->tail(), fx.as<StockDelay>().targetDelay(0) / 44100 + 0.25, 1e-6);
    }
    EXPECT_EQ(Fx(*orvl_effect_stock_delay()).as<StockDelay>().line(0).size(), 445410u);
    // The longer side is the tail.
    Fx fx(*orvl_effect_stock_delay());
    fx.set(kRatio, 1.0f);
    EXPECT_NEAR(fx.dsp->tail(), 16537.5 / 44100 + 0.25, 1e-6);
}

TEST(O2Delay, ResonanceRaisesEveryRepeatAtItsFrequency) {
    // A quiet 1 kHz burst, 500 ms free, FEEDBACK 25: FDBK RESO 1 puts a
    // +12 dB peak on RESO FREQ (1 kHz) in every pass, so the second echo
    // against the first rises by 12 dB over RESO 0.
    std::size_t const d = 22050, burst = 4410;
    std::vector<float> in(3 * d + burst, 0.0f);
    std::vector<float> const tone = sine(1000, 44100, burst, 0.01);
    std::copy(tone.begin(), tone.end(), in.begin());
    auto const ratioDb = [&](float reso) {
        Rendered const y = runPlugin(*orvl_effect_stock_delay(),
                                     {{kSync, 0.0f}, {kTime, timeFor(500)}, {kFeedback, 0.25f}, {kReso, reso},
                                      {kMix, 1.0f}},
                                     in, in);
        double const first = goertzel(y.l, 1000, 44100, d + 441, d + burst);
        double const second = goertzel(y.l, 1000, 44100, 2 * d + 441, 2 * d + burst);
        return toDb(second / first);
    };
    EXPECT_NEAR(ratioDb(1.0f) - ratioDb(0.0f), 20.0 * std::log10(4.0), 0.1);
}

TEST(O2Delay, FullFeedbackWritesWithinTheInputPlusOrMinusOne) {
    // FEEDBACK 100 with the full peak: tanh bounds every contribution.
    Fx fx(*orvl_effect_stock_delay());
    fx.values[kFeedback] = 1.0f;
    fx.values[kReso] = 1.0f;
    fx.values[kSync] = 0.0f;
    fx.values[kTime] = timeFor(20);
    fx.apply();
    std::vector<float> const inL = noise(200000, 11, 3.0f), inR = noise(200000, 12, 3.0f);
    std::vector<float> l = inL, r = inR;
    fx.process(l, r);
    auto const& d = fx.as<StockDelay>();
    for (int side = 0; side < 2; ++side) {
        std::vector<float> const& in = side == 0 ? inL : inR;
        DelayLine const& line = d.line(side);
        float widest = 0.0f;
        for (std::size_t i = 0; i < in.size(); ++i) {
            float const fed = line.samples()[i] - in[i];
            ASSERT_LE(std::fabs(fed), 1.0f + 1e-6f) << i;
            widest = std::max(widest, std::fabs(fed));
        }
        EXPECT_GT(widest, 0.9f) << "the feedback runs hot";
    }
}

TEST(O2Delay, WidthAndMix) {
    // An impulse on the left, "1/4" (22050 frames), FEEDBACK 0.
    struct Case {
        float width, mix;
        float left, right;  // at the echo
        float dry;          // left at frame 0
    } const cases[] = {{1.0f, 1.0f, 1.0f, 0.0f, 0.0f},
                       {0.0f, 1.0f, 0.5f, 0.5f, 0.0f},
                       {0.5f, 1.0f, 0.75f, 0.25f, 0.0f},
                       {1.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.width);
        std::vector<float> l(22100, 0.0f), r(22100, 0.0f);
        l[0] = 1.0f;
        Rendered const y = runPlugin(*orvl_effect_stock_delay(),
                                     {{kTime, 9.0f / 19.0f}, {kFeedback, 0.0f}, {kWidth, c.width}, {kMix, c.mix}}, l, r);
        EXPECT_NEAR(y.l[0], c.dry, 1e-6f);
        EXPECT_NEAR(y.l[22050], c.left, 1e-6f);
        EXPECT_NEAR(y.r[22050], c.right, 1e-6f);
    }
}

// ---- Diff Delay ----

enum Diff : std::uint32_t { dMix, dDelay, dFeedback, dHighDamp, dDiffusion, dSync, dLowCut, dPan, dWidth };

// DELAY's value for note index i of 17.
float noteValue(int i) { return static_cast<float>(i) / 16.0f; }

TEST(O2DiffDelay, LinesAtFortyFourKilohertz) {
    Fx fx(*orvl_effect_stock_diff_delay());
    auto const& d = fx.as<StockDiffDelay>();
    std::size_t const left[4] = {101, 163, 233, 348}, right[4] = {110, 180, 260, 366};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(d.allpassSize(0, k), left[k]);
        EXPECT_EQ(d.allpassSize(1, k), right[k]);
    }
    EXPECT_EQ(d.lineSize(), 533610u);
    EXPECT_NEAR(d.targetDelay(), 8268.75, 1e-3) << "1/16D at 120 bpm";
}

TEST(O2DiffDelay, EchoesOnTime) {
    // SYNC off, "1/8": 0.25 s, 11025 frames. At DIFFUSION 0 the all-passes
    // are plain delays and the main read gives back their total, so both
    // channels' echoes start on frame 11025; diffused, the first stage
    // answers at once and the echo starts the all-pass total earlier.
    struct Case {
        float diffusion;
        std::size_t left, right;  // the first frame heard
    } const cases[] = {{0.0f, 11025, 11025}, {1.0f, 11025 - 845, 11025 - 916}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.diffusion);
        Rendered const y = impulseResponse(*orvl_effect_stock_diff_delay(),
                                           {{dMix, 1.0f}, {dSync, 0.0f}, {dDelay, noteValue(7)}, {dFeedback, 0.0f},
                                            {dHighDamp, 0.0f}, {dDiffusion, c.diffusion}},
                                           11200);
        EXPECT_EQ(peakOf(y.l, 0, c.left), 0.0f);
        EXPECT_EQ(peakOf(y.r, 0, c.right), 0.0f);
        EXPECT_GT(std::fabs(y.l[c.left]), 1e-4f);
        EXPECT_GT(std::fabs(y.r[c.right]), 1e-4f);
    }
    // Undiffused, the echo's first frame is the input's first frame through
    // HIGH DAMP (held at 0.45 x rate) and LOW CUT (20 Hz).
    Rendered const y = impulseResponse(*orvl_effect_stock_diff_delay(),
                                       {{dMix, 1.0f}, {dSync, 0.0f}, {dDelay, noteValue(7)}, {dFeedback, 0.0f},
                                        {dHighDamp, 0.0f}, {dDiffusion, 0.0f}},
                                       11100);
    double const damp = std::exp(-2.0 * 3.141592653589793 * 0.45);
    EXPECT_NEAR(y.l[11025], (1.0 - damp) * rbj::highPass(20, 0.7071, 44100).b0, 1e-5);
}

TEST(O2DiffDelay, TempoClamps) {
    struct Case {
        double bpm;
        float sync;
        int note;
        double target;
    } const cases[] = {
        {120, 1.0f, 6, 8268.75},                  // "1/16D"
        {10, 1.0f, 16, 529200},                   // 4/4 of 3 s beats: 12 s
        {2000, 1.0f, 16, 4 * 0.06006006 * 44100},  // beats of 60/999 s
        {120, 1.0f, 16, 88200},
        {300, 0.0f, 16, 88200},                   // SYNC off: half-second beats
        {300, 0.0f, 0, 1378.125},                 // 1/64: 31.25 ms
    };
    for (Case const& c : cases) {
        Fx fx(*orvl_effect_stock_diff_delay());
        fx.ctx.bpm = c.bpm;
        fx.values[dSync] = c.sync;
        fx.values[dDelay] = noteValue(c.note);
        fx.dsp->prepare(44100);
        fx.apply();
        EXPECT_NEAR(fx.as<StockDiffDelay>().targetDelay(), c.target, 0.05) << c.bpm << " note " << c.note;
        EXPECT_NEAR(fx.dsp->tail(), c.target / 44100 + 0.4, 1e-5);
    }
}

TEST(O2DiffDelay, PanWidthAndMix) {
    // An impulse on both channels, all wet, undiffused: PAN takes the wet
    // pair to one side, WIDTH 0 makes it mono, MIX 0 is the input.
    struct Case {
        float pan, width, mix;
        bool left, right;  // wet heard
        bool same;         // the two sides equal
    } const cases[] = {{0.0f, 1.0f, 1.0f, true, false, false},
                       {1.0f, 1.0f, 1.0f, false, true, false},
                       {0.5f, 0.0f, 1.0f, true, true, true},
                       {0.5f, 1.0f, 1.0f, true, true, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.pan) + " " + std::to_string(c.width));
        Rendered const y = impulseResponse(
            *orvl_effect_stock_diff_delay(),
            {{dMix, c.mix}, {dSync, 0.0f}, {dDelay, noteValue(7)}, {dPan, c.pan}, {dWidth, c.width}}, 40000);
        EXPECT_EQ(peakOf(y.l) > 1e-3f, c.left);
        EXPECT_EQ(peakOf(y.r) > 1e-3f, c.right);
        float apart = 0.0f;
        for (std::size_t i = 0; i < y.l.size(); ++i)
            apart = std::max(apart, std::fabs(y.l[i] - y.r[i]));
        EXPECT_EQ(apart < 1e-6f, c.same);
    }
    std::vector<float> const l = noise(5000, 1), r = noise(5000, 2);
    Rendered const dry = runPlugin(*orvl_effect_stock_diff_delay(), {{dMix, 0.0f}}, l, r);
    EXPECT_EQ(dry.l, l);
    EXPECT_EQ(dry.r, r);
}

}  // namespace
}  // namespace orvl::fx::test
