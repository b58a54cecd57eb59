// The O2 Lo-Fi: at its defaults the input rounded to 16 bits (and the DC
// blocker); one bit in three steps; the lowest rate holding 88 frames; the
// rectifier; the noise following the signal, so silence stays silent; MIX
// 0 bit for bit; the LFO locked to the song position without a draw on its
// first cycle, and free at its synced rate while stopped; the envelope's
// tail; the page's screens.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/stock/ClassicDrive.h"
#include "fx/stock/LoFi.h"

namespace orvl::fx::test {
namespace {

using F = StockLoFi;

// What the DC blocker made of a signal before it, one channel.
std::vector<float> blocked(std::vector<float> const& x, float rate = 44100.0f) {
    acvdrive::DcBlocker dc;
    dc.tune(rate);
    std::vector<float> y(x.size());
    for (std::size_t n = 0; n < x.size(); ++n)
        y[n] = dc.run(x[n], 0);
    return y;
}

// The signal before the DC blocker, recovered from its output.
std::vector<double> unblocked(std::vector<float> const& y, float rate = 44100.0f) {
    acvdrive::DcBlocker dc;
    dc.tune(rate);
    std::vector<double> x(y.size());
    double x1 = 0.0, y1 = 0.0;
    for (std::size_t n = 0; n < y.size(); ++n) {
        x[n] = static_cast<double>(y[n]) - static_cast<double>(dc.r) * y1 + x1;
        x1 = x[n];
        y1 = y[n];
    }
    return x;
}

float rounded16(float y) { return std::floor(32768.0f * y + 0.5f) / 32768.0f; }

TEST(StockLoFi, TheDefaultsRoundTo16BitsAndTheRectifierFoldsTheLowerHalf) {
    std::vector<float> const in = sine(440, 44100, 4000, 0.7);
    struct Case {
        float rectify, lower;  // what the lower half is multiplied by
    } const cases[] = {{0.0f, 1.0f}, {1.0f, 0.0f}, {0.5f, 0.5f}};
    for (Case const& c : cases) {
        std::vector<float> shaped(in.size());
        for (std::size_t n = 0; n < in.size(); ++n)
            shaped[n] = rounded16(in[n] < 0.0f ? c.lower * in[n] : in[n]);
        std::vector<float> const want = blocked(shaped);
        Rendered const y = runPlugin(*orvl_effect_stock_lofi(), {{F::kRectify, c.rectify}}, in, in);
        for (std::size_t n = 0; n < in.size(); ++n) {
            ASSERT_NEAR(y.l[n], want[n], 2e-7f) << c.rectify << " " << n;
            ASSERT_EQ(y.r[n], y.l[n]) << n;
        }
    }
}

TEST(StockLoFi, OneBitHasThreeSteps) {
    std::vector<float> const in = sine(200, 44100, 4000, 0.9);
    Rendered const y = runPlugin(*orvl_effect_stock_lofi(), {{F::kBitDepth, 0.0f}}, in, in);
    std::vector<double> const held = unblocked(y.l);
    std::set<int> steps;
    for (std::size_t n = 0; n < held.size(); ++n) {
        double const level = std::round(held[n]);
        ASSERT_NEAR(held[n], level, 1e-4) << n;
        steps.insert(static_cast<int>(level));
    }
    EXPECT_EQ(steps, (std::set<int>{-1, 0, 1}));
}

TEST(StockLoFi, TheLowestRateHoldsEachSampleAbout88Frames) {
    // 500 Hz at 44.1 kHz: 88.2 frames a sample.
    std::vector<float> const in = noise(6000, 17, 0.5f);
    Rendered const y = runPlugin(*orvl_effect_stock_lofi(), {{F::kSampleRate, 0.0f}}, in, in);
    std::vector<double> const held = unblocked(y.l);
    std::vector<std::size_t> changes;
    for (std::size_t n = 1; n < held.size(); ++n)
        if (std::fabs(held[n] - held[n - 1]) > 1e-4)
            changes.push_back(n);
    ASSERT_GT(changes.size(), 60u);
    EXPECT_EQ(changes[0], 88u) << "the first sample is taken when the clock first turns";
    for (std::size_t k = 1; k < changes.size(); ++k) {
        std::size_t const run = changes[k] - changes[k - 1];
        ASSERT_TRUE(run == 88 || run == 89) << k << ": " << run;
    }
}

TEST(StockLoFi, NoiseFollowsTheSignalSoSilenceStaysSilent) {
    std::vector<float> const silence(3000, 0.0f);
    Rendered const y = runPlugin(*orvl_effect_stock_lofi(),
                                 {{F::kNoiseMod, 1.0f}, {F::kClip, 1.0f}, {F::kRectify, 1.0f}, {F::kBitDepth, 0.3f},
                                  {F::kSampleRate, 0.4f}, {F::kAntiAlias, 1.0f}},
                                 silence, silence);
    EXPECT_EQ(peakOf(y.l), 0.0f);
    EXPECT_EQ(peakOf(y.r), 0.0f);
    std::vector<float> const in = sine(300, 44100, 3000, 0.5);
    Rendered const plain = runPlugin(*orvl_effect_stock_lofi(), {}, in, in);
    Rendered const noisy = runPlugin(*orvl_effect_stock_lofi(), {{F::kNoiseMod, 1.0f}}, in, in);
    // Before the DC blocker: the noise, within one of the signal's size.
    std::vector<double> const a = unblocked(plain.l), b = unblocked(noisy.l);
    double most = 0.0;
    for (std::size_t n = 0; n < in.size(); ++n) {
        double const added = std::fabs(b[n] - a[n]);
        ASSERT_LE(added, std::fabs(in[n]) + 1e-4) << n;
        most = std::max(most, added / (std::fabs(in[n]) + 1e-3));
    }
    EXPECT_GT(most, 0.5);
}

TEST(StockLoFi, MixZeroLeavesTheInputBitForBit) {
    std::vector<float> const l = noise(3000, 4, 0.9f), r = noise(3000, 5, 0.9f);
    Rendered const y = runPlugin(*orvl_effect_stock_lofi(),
                                 {{F::kMix, 0.0f}, {F::kBitDepth, 0.2f}, {F::kSampleRate, 0.3f}, {F::kNoiseMod, 1.0f},
                                  {F::kAntiAlias, 1.0f}, {F::kLfoDepth, 1.0f}},
                                 l, r);
    for (std::size_t i = 0; i < l.size(); ++i) {
        ASSERT_EQ(y.l[i], l[i]) << i;
        ASSERT_EQ(y.r[i], r[i]) << i;
    }
}

TEST(StockLoFi, TheSyncedLfoLocksToTheSongPosition) {
    // 1/4 at 120 bpm, a square two octaves deep around 5 kHz: the rate
    // reads the beat's place in its cycle (16 frames ahead).
    struct Case {
        double beat;
        float phase, rate;
    } const cases[] = {{2.25, 0.25f, 20000.0f}, {7.6, 0.6f, 1250.0f}, {0.0, 0.0f, 20000.0f}};
    for (Case const& c : cases) {
        Fx fx(*orvl_effect_stock_lofi());
        fx.ctx.playing = true;
        fx.ctx.bpm = 120;
        fx.ctx.beat = c.beat;
        fx.values[F::kLfoSync] = 1.0f;
        fx.values[F::kLfoRate] = 0.5f;
        fx.values[F::kLfoWave] = 0.5f;  // Square
        fx.values[F::kLfoDepth] = 1.0f;
        fx.set(F::kSampleRate, 0.5f);
        auto& lofi = fx.as<F>();
        float const before = lofi.currentRandom();
        std::vector<float> l(1, 0.0f), r = l;
        fx.process(l, r);
        EXPECT_NEAR(lofi.lfoPhase(), c.phase + 16.0f * 2.0f / 44100.0f, 1e-5f) << c.beat;
        EXPECT_NEAR(lofi.reducedRate(), c.rate, 1.0f) << c.beat;
        EXPECT_EQ(lofi.currentRandom(), before) << "no draw on the first cycle";
    }
    // The next cycle draws once; a stop and a restart lock again without one.
    Fx fx(*orvl_effect_stock_lofi());
    fx.ctx.playing = true;
    fx.ctx.beat = 0.5;
    fx.values[F::kLfoSync] = 1.0f;
    fx.set(F::kLfoRate, 0.5f);
    auto& lofi = fx.as<F>();
    float const first = lofi.currentRandom();
    std::vector<float> l(16, 0.0f), r = l;
    fx.process(l, r);
    EXPECT_EQ(lofi.currentRandom(), first);
    fx.ctx.beat = 1.2;
    fx.process(l, r);
    float const second = lofi.currentRandom();
    EXPECT_NE(second, first);
    fx.ctx.beat = 1.4;
    fx.process(l, r);
    EXPECT_EQ(lofi.currentRandom(), second);
}

TEST(StockLoFi, StoppedTheSyncedLfoRunsFreeAtItsRateAndLocksAgainOnStart) {
    Fx fx(*orvl_effect_stock_lofi());
    fx.ctx.playing = false;
    fx.ctx.bpm = 120;
    fx.values[F::kLfoSync] = 1.0f;
    fx.set(F::kLfoRate, 0.5f);  // 1/4: 2 Hz at 120 bpm
    auto& lofi = fx.as<F>();
    std::vector<float> l(16 * 100, 0.0f), r = l;
    fx.process(l, r);
    // A hundred control steps of 16 frames.
    EXPECT_NEAR(lofi.lfoPhase(), 100.0f * 16.0f * 2.0f / 44100.0f, 1e-4f);
    // Free-running through a whole cycle draws.
    float const before = lofi.currentRandom();
    std::vector<float> cycle(44100 / 2 + 32, 0.0f), cycleR = cycle;
    fx.process(cycle, cycleR);
    float const drawn = lofi.currentRandom();
    EXPECT_NE(drawn, before);
    // The start jumps to the song position, at the next control step within
    // 16 frames, without a draw.
    fx.ctx.playing = true;
    fx.ctx.beat = 3.3;
    std::vector<float> step(16, 0.0f), stepR = step;
    fx.process(step, stepR);
    EXPECT_GE(lofi.lfoPhase(), 0.3f + 16.0f * 2.0f / 44100.0f - 1e-5f);
    EXPECT_LE(lofi.lfoPhase(), 0.3f + 32.0f * 2.0f / 44100.0f + 1e-5f);
    EXPECT_EQ(lofi.currentRandom(), drawn);
}

TEST(StockLoFi, TheEnvelopeLengthensTheTail) {
    struct Case {
        float depth, release;
        double seconds;
    } const cases[] = {{0.5f, 1.0f, 0.1}, {1.0f, 0.0f, 0.1 + 7 * 0.1}, {0.2f, 0.5f, 0.1 + 7 * 1.0},
                       {0.0f, 1.0f, 0.1 + 7 * 10.0}};
    for (Case const& c : cases) {
        Fx fx(*orvl_effect_stock_lofi());
        fx.values[F::kEnvDepth] = c.depth;
        fx.set(F::kEnvRelease, c.release);
        EXPECT_NEAR(fx.dsp->tail(), c.seconds, 1e-4 * c.seconds) << c.depth << " " << c.release;
    }
}

TEST(StockLoFi, ThePages) {
    auto const drawn = [](int section, std::vector<std::pair<int, float>> const& values) {
        PageCanvas canvas(*orvl_effect_stock_lofi());
        canvas.view.section = section;
        for (auto const& [i, v] : values)
            canvas.values[static_cast<std::size_t>(i)] = v;
        F lofi;
        lofi.draw(canvas.view);
        for (Draw const& d : canvas.draws)
            EXPECT_TRUE(onPage(d)) << d.op;
        return canvas;
    };
    // Sections 0 and 1 are one screen.
    PageCanvas const a = drawn(0, {}), b = drawn(1, {});
    ASSERT_EQ(a.draws.size(), b.draws.size());
    for (std::size_t i = 0; i < a.draws.size(); ++i) {
        EXPECT_EQ(a.draws[i].op, b.draws[i].op) << i;
        EXPECT_EQ(a.draws[i].text, b.draws[i].text) << i;
        EXPECT_EQ(a.draws[i].points, b.draws[i].points) << i;
    }
    // One bit: the crushed tone in three steps.
    PageCanvas const crushed = drawn(0, {{F::kBitDepth, 0.0f}});
    std::vector<Draw> const polys = crushed.of("polyline");
    ASSERT_EQ(polys.size(), 2u);
    EXPECT_EQ(polys[1].argb, PageCanvas::color("accent"));
    std::set<float> ys;
    for (std::size_t k = 1; k < polys[1].points.size(); k += 2)
        ys.insert(polys[1].points[k]);
    EXPECT_EQ(ys, (std::set<float>{44.5f - 13.5f, 44.5f, 44.5f + 13.5f}));
    // The LFO and envelope screen: the envelope's turn where its rise ends,
    // at the middle for equal times.
    PageCanvas const env = drawn(2, {});
    bool marked = false;
    for (Draw const& d : env.of("line"))
        marked |= d.x == 267.5f && d.w == 267.5f && d.y == 62 && d.h == 159;
    EXPECT_TRUE(marked);
    EXPECT_EQ(env.of("polyline").size(), 4u) << "each shape plain and scaled";
    EXPECT_FALSE(env.texts("Sine").empty());
    // LFO DEPTH: 0.5 scales the LFO to a flat line on the centre, 0 inverts it.
    struct Depth {
        float depth, gain;
    } const depths[] = {{0.5f, 0.0f}, {0.0f, -1.0f}, {1.0f, 1.0f}};
    for (Depth const& c : depths) {
        std::vector<Draw> const lfo = drawn(2, {{F::kLfoDepth, c.depth}}).of("polyline");
        ASSERT_EQ(lfo.size(), 4u);
        ASSERT_EQ(lfo[0].points.size(), lfo[1].points.size());
        for (std::size_t k = 1; k < lfo[0].points.size(); k += 2)
            ASSERT_NEAR(lfo[1].points[k] - 44.5f, c.gain * (lfo[0].points[k] - 44.5f), 1e-4f) << c.depth << " " << k;
    }
    // MIX 0: the processed trace lies on the dry one.
    std::vector<Draw> const dryOnly = drawn(0, {{F::kMix, 0.0f}, {F::kBitDepth, 0.0f}}).of("polyline");
    ASSERT_EQ(dryOnly.size(), 2u);
    EXPECT_EQ(dryOnly[0].points, dryOnly[1].points);
}

}  // namespace
}  // namespace orvl::fx::test
