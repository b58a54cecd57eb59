// The O2 reverbs: the O2 Reverb's lines, times, reflections, freeze and
// widths; the Spring's tank, loop gains and comb spacing; the Non-Lin
// Reverb's tap pattern, shapes, crossfade and dry delay.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/stock/O2NonlinReverb.h"
#include "fx/stock/O2Reverb.h"
#include "fx/stock/O2Spring.h"

namespace orvl::fx::test {
namespace {

double energy(std::vector<float> const& x, std::size_t from, std::size_t to) {
    double e = 0.0;
    for (std::size_t i = from; i < to && i < x.size(); ++i)
        e += static_cast<double>(x[i]) * x[i];
    return e;
}

// ---- O2 Reverb ----

using R = StockReverb;

TEST(O2Reverb, LinesAtFortyFourKilohertz) {
    Fx fx(*orvl_effect_stock_reverb());
    auto const& r = fx.as<R>();
    std::size_t const lines[8] = {1471, 1721, 1916, 2027, 2472, 2777, 3138, 3388};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(r.networkSize(i), lines[i]) << i;
    std::size_t const left[4] = {207, 158, 560, 410}, right[4] = {221, 169, 599, 438};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(r.diffuserSize(0, k), left[k]);
        EXPECT_EQ(r.diffuserSize(1, k), right[k]);
    }
    EXPECT_EQ(r.preSize(), 11466u);
    EXPECT_EQ(r.reflectionSize(), 11025u);
}

TEST(O2Reverb, TimesAndTheFreeze) {
    struct Case {
        float time;
        char const* text;
        double seconds;
    } const cases[] = {{0.0f, "0.45 s", 0.45}, {0.5f, "1.90 s", 1.9}, {0.99f, "144.0 s", 144.0},
                       {0.995f, "+inf", INFINITY}, {1.0f, "+inf", INFINITY}};
    for (Case const& c : cases) {
        EXPECT_EQ(R::timeText(c.time), c.text);
        float values[R::kCount]{};
        values[R::kTime] = c.time;
        EXPECT_EQ(orvl_effect_stock_reverb()->summary(values), c.text);
        if (std::isfinite(c.seconds)) {
            EXPECT_NEAR(R::decaySeconds(c.time), c.seconds, 1e-3 * c.seconds);
        }
        Fx fx(*orvl_effect_stock_reverb());
        fx.set(R::kTime, c.time);
        EXPECT_EQ(std::isinf(fx.dsp->tail()), !std::isfinite(c.seconds)) << c.time;
    }
    // PRE-DELAY and REVERB DELAY at 1: 250 ms each; the tail covers both.
    Fx fx(*orvl_effect_stock_reverb());
    fx.set(R::kPreDelay, 1.0f).set(R::kReverbDelay, 1.0f);
    EXPECT_NEAR(fx.dsp->tail(), 0.25 + 0.25 + 0.3, 1e-6);
}

TEST(O2Reverb, TheFrozenTailTakesNoInput) {
    // A burst decays for half a second, then TIME goes to the top: from
    // there on new input changes nothing of the (all wet, reflections off)
    // output, and the tail goes on.
    Values const values{{R::kMix, 1.0f}, {R::kTime, 0.9f}};
    auto const run = [&](bool more) {
        Fx fx(*orvl_effect_stock_reverb());
        for (auto const& [i, v] : values)
            fx.values[i] = v;
        fx.apply();
        std::vector<float> l = noise(4410, 31, 0.5f), r = noise(4410, 32, 0.5f);
        l.resize(22050, 0.0f);
        r.resize(22050, 0.0f);
        fx.process(l, r);
        fx.set(R::kTime, 0.995f);
        std::vector<float> tl = more ? noise(44100, 33) : std::vector<float>(44100, 0.0f);
        std::vector<float> tr = more ? noise(44100, 34) : std::vector<float>(44100, 0.0f);
        fx.process(tl, tr);
        return tl;
    };
    std::vector<float> const quiet = run(false), loud = run(true);
    EXPECT_EQ(quiet, loud);
    EXPECT_GT(peakOf(quiet, 40000), 0.01f) << "the tail sustains";
}

TEST(O2Reverb, ReflectionRooms) {
    // ER TYPE 0 is "Off": reflections alone (ER/TAIL MIX 0) are silence.
    // Booth's pattern is pinned; its first reflection arrives one sample
    // before its delay after the pre-delayed signal.
    Rendered const off = impulseResponse(*orvl_effect_stock_reverb(), {{R::kMix, 1.0f}, {R::kErTailMix, 0.0f}}, 4000);
    EXPECT_EQ(peakOf(off.l), 0.0f);
    float positions[12];
    R::tapPattern(1, 0, positions);
    float const left[4] = {0.0416793f, 0.1400028f, 0.2311772f, 0.2800976f};
    for (int j = 0; j < 4; ++j)
        EXPECT_NEAR(positions[j], left[j], 1e-6f) << j;
    R::tapPattern(1, 1, positions);
    float const right[4] = {0.0457059f, 0.1565179f, 0.2431244f, 0.2878327f};
    for (int j = 0; j < 4; ++j)
        EXPECT_NEAR(positions[j], right[j], 1e-6f) << j;
    for (int j = 0; j < 12; ++j) {
        EXPECT_GE(positions[j], static_cast<float>(j) / 12.0f);
        EXPECT_LT(positions[j], static_cast<float>(j + 1) / 12.0f);
    }
    EXPECT_EQ(R::roomOf(0.0f), 0);
    EXPECT_EQ(R::roomOf(1.0f / 30.0f - 1e-4f), 0);
    EXPECT_EQ(R::roomOf(1.0f), 15);

    // Booth at full length: 12 ms of span, the first tap 0.0417 of it.
    Rendered const booth = impulseResponse(
        *orvl_effect_stock_reverb(), {{R::kMix, 1.0f}, {R::kErTailMix, 0.0f}, {R::kErType, 1.0f / 15.0f}}, 4000);
    float const first = 0.0416793f * 12.0f / 1000.0f * 44100.0f;
    auto const onset = static_cast<std::size_t>(first) - 1;
    EXPECT_EQ(peakOf(booth.l, 0, onset), 0.0f);
    EXPECT_GT(peakOf(booth.l, onset, onset + 3), 0.05f);
}

TEST(O2Reverb, WidthsAndMix) {
    std::vector<float> const one = [] {
        std::vector<float> x(8000, 0.0f);
        x[0] = 1.0f;
        return x;
    }();
    std::vector<float> const none(8000, 0.0f);
    EffectDef const& def = *orvl_effect_stock_reverb();
    // INPUT WIDTH 0 feeds the reverb the mono sum: a left or right impulse
    // sounds the same.
    Rendered const fromLeft = runPlugin(def, {{R::kMix, 1.0f}, {R::kInputWidth, 0.0f}}, one, none);
    Rendered const fromRight = runPlugin(def, {{R::kMix, 1.0f}, {R::kInputWidth, 0.0f}}, none, one);
    EXPECT_EQ(fromLeft.l, fromRight.l);
    EXPECT_EQ(fromLeft.r, fromRight.r);
    Rendered const wide = runPlugin(def, {{R::kMix, 1.0f}}, one, none);
    EXPECT_NE(wide.l, fromRight.l);
    // OUTPUT WIDTH 0: the wet signal is mono.
    Rendered const mono = runPlugin(def, {{R::kMix, 1.0f}, {R::kOutputWidth, 0.0f}}, one, none);
    EXPECT_EQ(mono.l, mono.r);
    EXPECT_GT(peakOf(mono.l), 0.01f);
    // MIX 0 is the input.
    std::vector<float> const l = noise(5000, 41), r = noise(5000, 42);
    Rendered const dry = runPlugin(def, {{R::kMix, 0.0f}}, l, r);
    EXPECT_EQ(dry.l, l);
    EXPECT_EQ(dry.r, r);
}

// ---- Spring ----

using S = StockSpring;

TEST(O2Spring, TheTank) {
    Fx fx(orvl_effect_stock_spring());
    auto const& s = fx.as<S>();
    EXPECT_EQ(s.preSize(), 11466u);
    EXPECT_EQ(s.springSize(0), 1652u);
    EXPECT_EQ(s.springSize(1), 1855u);
    EXPECT_NEAR(s.loopLength(0), 1644.93f, 1e-2f);
    EXPECT_NEAR(s.loopLength(1), 1847.79f, 1e-2f);
    struct Case {
        float time;
        float gains[2];
    } const cases[] = {{0.6f, {0.9373f, 0.9299f}}, {0.0f, {0.7729f, 0.7487f}}, {1.0f, {0.9746f, 0.9715f}}};
    for (Case const& c : cases) {
        fx.set(S::kTime, c.time);
        for (int j = 0; j < 2; ++j)
            EXPECT_NEAR(s.loopGain(j), c.gains[j], 1e-4f) << c.time << " spring " << j;
    }
    // The tail is the pre-delay plus 0.3 s, whatever TIME is.
    fx.set(S::kPreDelay, 0.1f);
    EXPECT_NEAR(fx.dsp->tail(), 0.3025, 1e-6);
}

TEST(O2Spring, CombSpacingAtDiffusionZero) {
    // DIFFUSION 0 makes the sixteen all-passes one-sample delays: the first
    // echo comes len + 16 samples after the input (1660.93 on spring 0, left
    // at WIDTH 1; 1863.79 on spring 1, right), nothing before it. Diffused,
    // the chain answers at once, 16 samples earlier.
    struct Case {
        float diffusion;
        std::size_t left, right;  // the first frame heard
        float share;              // of the first two frames, the first's
    } const cases[] = {{0.0f, 1660, 1863, 0.07f}, {1.0f, 1644, 1847, -1.0f}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.diffusion);
        Rendered const y = impulseResponse(
            orvl_effect_stock_spring(),
            {{S::kPreDelay, 0.0f}, {S::kLowCut, 0.0f}, {S::kDiffusion, c.diffusion}, {S::kWidth, 1.0f}, {S::kMix, 1.0f}},
            2000);
        EXPECT_EQ(peakOf(y.l, 0, c.left), 0.0f);
        EXPECT_EQ(peakOf(y.r, 0, c.right), 0.0f);
        EXPECT_NE(y.l[c.left], 0.0f);
        EXPECT_NE(y.r[c.right], 0.0f);
        if (c.share >= 0.0f) {
            EXPECT_NEAR(y.l[c.left] / (y.l[c.left] + y.l[c.left + 1]), c.share, 0.01f);
            EXPECT_NEAR(y.r[c.right] / (y.r[c.right] + y.r[c.right + 1]), 0.21f, 0.01f);
        }
    }
}

TEST(O2Spring, WidthMixAndPreDelay) {
    EffectDef const& def = orvl_effect_stock_spring();
    Rendered const same = impulseResponse(def, {{S::kWidth, 0.0f}, {S::kMix, 1.0f}}, 6000);
    EXPECT_EQ(same.l, same.r) << "WIDTH 0";
    Rendered const wide = impulseResponse(def, {{S::kWidth, 1.0f}, {S::kMix, 1.0f}}, 6000);
    EXPECT_NE(wide.l, wide.r);
    std::vector<float> const l = noise(3000, 51), r = noise(3000, 52);
    Rendered const dry = runPlugin(def, {{S::kMix, 0.0f}}, l, r);
    EXPECT_EQ(dry.l, l);
    // PRE DELAY 1: 250 ms (11025 frames) later than PRE DELAY 0.
    Rendered const late = impulseResponse(def, {{S::kPreDelay, 1.0f}, {S::kDiffusion, 0.0f}, {S::kMix, 1.0f}}, 14000);
    Rendered const soon = impulseResponse(def, {{S::kPreDelay, 0.0f}, {S::kDiffusion, 0.0f}, {S::kMix, 1.0f}}, 3000);
    for (std::size_t i = 0; i < 2000; ++i)
        ASSERT_FLOAT_EQ(late.l[i + 11025], soon.l[i]) << i;
}

// ---- Non-Lin Reverb ----

using N = StockNonlinReverb;

TEST(O2NonlinReverb, BuffersAndThePattern) {
    Fx fx(*orvl_effect_stock_nonlin_reverb());
    auto const& n = fx.as<N>();
    EXPECT_EQ(n.ringSize(), 65536u);
    EXPECT_EQ(n.drySize(), 68355u);
    EXPECT_EQ(n.crossfadeLength(), 441);
    // The first taps, pinned.
    float const positions[2][3] = {{0.0138300f, 0.0172985f, 0.0369622f}, {0.0074005f, 0.0159680f, 0.0346935f}};
    float const gated[2][3] = {{0.1456731f, 0.1455209f, -0.1446580f}, {-0.1459592f, -0.1455833f, 0.1447615f}};
    float const reverse[2][3] = {{0.0105193f, 0.0106477f, -0.0114064f}, {-0.0102384f, -0.0105501f, 0.0112647f}};
    for (int c = 0; c < 2; ++c) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(n.position(c, j), positions[c][j], 1e-6f);
            EXPECT_NEAR(n.gain(N::kGated, c, j), gated[c][j], 1e-6f);
            EXPECT_NEAR(n.gain(N::kReverse, c, j), reverse[c][j], 1e-6f);
        }
        EXPECT_NEAR(n.gain(N::kReverse, c, 63), c == 0 ? -0.3225260f : 0.3289498f, 1e-6f);
    }
    // Each set of gains carries unit energy; the places rise, one in each
    // 64th of the time.
    for (int shape : {N::kGated, N::kReverse}) {
        for (int c = 0; c < 2; ++c) {
            double e = 0.0;
            for (int j = 0; j < N::kTaps; ++j) {
                e += static_cast<double>(n.gain(shape, c, j)) * n.gain(shape, c, j);
                EXPECT_GE(n.position(c, j), static_cast<float>(j) / 64.0f);
                EXPECT_LT(n.position(c, j), static_cast<float>(j + 1) / 64.0f);
            }
            EXPECT_NEAR(e, 1.0, 1e-5);
        }
    }
    // TIME 0: the taps spread over 1 ms.
    fx.dsp->prepare(44100);
    fx.set(N::kTime, 0.0f);
    for (int j = 0; j < N::kTaps; ++j)
        EXPECT_LE(n.currentTap(0, j), 44);
}

TEST(O2NonlinReverb, GatedAndReverseShapes) {
    // Undiffused and nearly unfiltered, 250 ms: the left tap sum over each
    // eighth of the time carries the shape. Gated falls from 1 to 0.7 and
    // ends abruptly; Reverse rises to the end.
    std::size_t const start = 83 + 136 + 189 + 269, span = 11025;
    for (float shape : {0.0f, 1.0f}) {
        SCOPED_TRACE(shape);
        Rendered const y = impulseResponse(*orvl_effect_stock_nonlin_reverb(),
                                           {{N::kDiffusion, 0.0f}, {N::kLowCut, 0.0f}, {N::kHighCut, 1.0f},
                                            {N::kWidth, 1.0f}, {N::kShape, shape}, {N::kMix, 1.0f}},
                                           start + span + 3000);
        std::vector<double> eighths;
        for (std::size_t k = 0; k < 8; ++k)
            eighths.push_back(energy(y.l, start + k * span / 8, start + (k + 1) * span / 8));
        for (std::size_t k = 1; k < 8; ++k) {
            if (shape == 0.0f)
                EXPECT_LT(eighths[k], eighths[k - 1] * 1.02) << k;
            else
                EXPECT_GT(eighths[k], eighths[k - 1]) << k;
        }
        if (shape == 0.0f)
            EXPECT_NEAR(eighths[0] / eighths[7], std::pow((1 - 0.3 * 0.0625) / (1 - 0.3 * 0.9375), 2), 0.25);
        else
            EXPECT_GT(eighths[7] / eighths[0], 100.0);
        // What follows the last tap is the low cut's ring alone.
        EXPECT_LT(energy(y.l, start + span + 200, y.l.size()), 0.01 * eighths[7]) << "an abrupt end";
    }
}

TEST(O2NonlinReverb, MovedTapsCrossfade) {
    // Three instances hear the same noise: one at TIME a throughout, one at
    // b, and one moved from a to b at frame 2000 and on to c at 2100. The
    // moved one crossfades linearly from a to b over 441 frames, then from
    // b to c over the next 441: no click, and the second move waits.
    float const a = 0.5f, b = 0.6f, c = 0.3f;
    std::vector<float> const inL = noise(4000, 61), inR = noise(4000, 62);
    auto const fixed = [&](float time) {
        Fx fx(*orvl_effect_stock_nonlin_reverb());
        fx.values[N::kMix] = 1.0f;
        fx.values[N::kTime] = time;
        fx.dsp->prepare(44100);
        fx.apply();
        std::vector<float> l = inL, r = inR;
        fx.process(l, r);
        return l;
    };
    std::vector<float> const wa = fixed(a), wb = fixed(b), wc = fixed(c);

    Fx fx(*orvl_effect_stock_nonlin_reverb());
    fx.values[N::kMix] = 1.0f;
    fx.values[N::kTime] = a;
    fx.dsp->prepare(44100);
    fx.apply();
    std::vector<float> out;
    auto const run = [&](std::size_t from, std::size_t to) {
        std::vector<float> l(inL.begin() + from, inL.begin() + to), r(inR.begin() + from, inR.begin() + to);
        fx.process(l, r);
        out.insert(out.end(), l.begin(), l.end());
    };
    run(0, 2000);
    fx.set(N::kTime, b);
    run(2000, 2100);
    EXPECT_EQ(fx.as<N>().crossfadeLeft(), 341);
    fx.set(N::kTime, c);
    run(2100, 4000);
    for (std::size_t i = 0; i < 2000; ++i)
        ASSERT_EQ(out[i], wa[i]) << i;
    for (std::size_t k = 0; k < 441; ++k) {
        float const w = static_cast<float>(441 - k) / 441.0f;
        ASSERT_NEAR(out[2000 + k], wb[2000 + k] + (wa[2000 + k] - wb[2000 + k]) * w, 1e-5f) << k;
    }
    for (std::size_t k = 0; k < 441; ++k) {
        float const w = static_cast<float>(441 - k) / 441.0f;
        ASSERT_NEAR(out[2441 + k], wc[2441 + k] + (wb[2441 + k] - wc[2441 + k]) * w, 1e-5f) << k;
    }
    for (std::size_t i = 2882; i < 4000; ++i)
        ASSERT_NEAR(out[i], wc[i], 1e-5f) << i;
}

TEST(O2NonlinReverb, TheDryDelay) {
    // DRY DELAY 1: the dry signal 1.5 s (66150 frames) late.
    Rendered const y = impulseResponse(*orvl_effect_stock_nonlin_reverb(), {{N::kDryDelay, 1.0f}, {N::kMix, 0.0f}}, 66200);
    EXPECT_FLOAT_EQ(y.l[66150], 1.0f);
    EXPECT_FLOAT_EQ(y.r[66150], 1.0f);
    EXPECT_EQ(peakOf(y.l, 0, 66150), 0.0f);
    EXPECT_EQ(peakOf(y.l, 66151), 0.0f);
    float values[N::kCount] = {0, 0, 1.0f, 1, 0.5f, 0.75f, 0.5f, 1.0f, 0.5f};
    EXPECT_EQ(orvl_effect_stock_nonlin_reverb()->summary(values), "Reverse 1.00 s");
}

}  // namespace
}  // namespace orvl::fx::test
