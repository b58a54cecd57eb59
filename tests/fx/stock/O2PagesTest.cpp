// The O2 modulation pages and the Classic frequency shifter's on the
// recording canvas: headers, the Ensemble's voice curves and dot, the
// Multi-Chorus bars and dots, the flanger's sweep, the phaser's and talk
// box's curves against their responses, the shift bars, the pitch strip and
// grains, and the half speed's loop strip.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <tuple>
#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/stock/ClassicMod.h"
#include "fx/stock/O2Ensemble.h"
#include "fx/stock/O2Flanger.h"
#include "fx/stock/O2FreqShift.h"
#include "fx/stock/O2Kit.h"
#include "fx/stock/O2MultiChorus.h"
#include "fx/stock/O2Phaser.h"
#include "fx/stock/O2PitchShifter.h"
#include "fx/stock/O2TalkBox.h"

namespace orvl::fx::test {
namespace {

// Looks up the recorded colour of a theme role, so that marks on the canvas can be told apart by
// what they are drawn in.
std::uint32_t role(char const* r) { return PageCanvas::color(r); }

// A page drawn from an instance after `frames` of noise with `values` set.
struct Drawn {
    // Declared before the canvas and kept alive with it, because several tests compare the drawn
    // marks with the state the audio left in this instance.
    Fx fx;
    PageCanvas canvas;
    // Each value goes to both the effect and the canvas: the processor runs on the one, while the
    // page draws its parameters from the other. Setting just one side would let the curves and the
    // audio state disagree.
    Drawn(EffectDef const& def, Values const& values, std::size_t frames = 0, int section = 0)
        : fx(def), canvas(def) {
        for (auto const& [i, v] : values) {
            fx.set(i, v);
            canvas.values[i] = v;
        }
        // With 0 frames nothing is processed, so the page shows what it draws before any audio has
        // run. The Multi-Chorus and strip tests depend on that.
        if (frames > 0) {
            std::vector<float> l = noise(frames, 1), r = noise(frames, 2);
            fx.process(l, r);
        }
        canvas.view.section = section;
        fx.dsp->draw(canvas.view);
    }
    std::vector<Draw> polylines() const { return canvas.of("polyline"); }
    // Sizes are compared exactly, which suits marks of a fixed size such as the 6 by 6 dots. The
    // canvas's draw order is kept, so an index can stand for a voice.
    std::vector<Draw> fills(char const* r, float w, float h) const {
        std::vector<Draw> out;
        for (Draw const& d : canvas.of("fill"))
            if (d.argb == role(r) && d.w == w && d.h == h)
                out.push_back(d);
        return out;
    }
    bool says(char const* text) const { return !canvas.texts(text).empty(); }
};

TEST(O2Pages, EnsembleCurvesAndDot) {
    Drawn d(*orvl_effect_stock_ensemble(), {{3, 0.7f}}, 3000);
    EXPECT_TRUE(d.says("O2 Ensemble"));
    EXPECT_TRUE(d.says("0.5-6.5 ms"));
    std::vector<Draw> const curves = d.polylines();
    ASSERT_EQ(curves.size(), 3u);
    // The curves arrive in reverse voice order, so voice 0 is painted last, at full strength, over
    // the dimmer ones.
    double const alphas[3] = {0.4, 0.65, 1.0};  // voices 2, 1, 0
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(curves[k].argb, withAlpha(role("accent"), alphas[k]));
        // Points are stored as x, y pairs: 193 of them, one a pixel from x = 119 to x = 311. Index
        // 2 * k is an x and 2 * k + 1 its y.
        ASSERT_EQ(curves[k].points.size(), 2u * 193);
        EXPECT_EQ(curves[k].points[0], 119.0f);
        EXPECT_EQ(curves[k].points[2 * 192], 311.0f);
    }
    // The dot: voice 0's delay now, from the phases the audio left.
    o2::ChorusCore const& core = d.fx.as<StockEnsemble>().core();
    // The weights 0.35 and 0.65 add up to 1, so the mixed sines stay within -1 to 1 and the delay
    // within 0.5 to 6.5 ms, the range the label prints.
    double const blend = 0.35, base = 0.5, depth = 6.0;
    double const now = base + depth * (0.5 + 0.5 * (blend * std::sin(2 * std::numbers::pi * core.fastPhase) +
                                                     (1 - blend) * std::sin(2 * std::numbers::pi * core.slowPhase[0])));
    std::vector<Draw> const dots = d.fills("text", 6, 6);
    ASSERT_EQ(dots.size(), 1u);
    // A dot is recorded by its top left corner. Adding half its size gives x = 311, the last x of
    // the curves.
    EXPECT_EQ(dots[0].x, 308.0f);
    // The plot is 91 high from y = 32 and spans 48.5 ms, with longer delays higher up. A delay of
    // 3.5 ms lies at 32 + 91 * (1 - 0.0722) = 116.4, so its dot starts at 113.4.
    EXPECT_NEAR(dots[0].y, 32 + 91 * (1 - now / 48.5) - 3, 1e-3);
    EXPECT_NEAR(curves[2].points[2 * 192 + 1], dots[0].y + 3, 1e-3) << "voice 0's curve ends at the dot";
}

TEST(O2Pages, MultiChorusBarsAndDots) {
    // Value 5 picks the voices (0 gives 3, the default 4, 1 gives 6) and value 3 the width. The
    // first case runs no audio, to reach the preview branch below.
    struct Case {
        Values values;
        std::size_t frames;
        int voices;
        float width;
    } const cases[] = {{{}, 0, 4, 1.0f}, {{}, 2000, 4, 1.0f}, {{{5, 1.0f}, {3, 0.5f}}, 2000, 6, 0.5f},
                       {{{5, 0.0f}, {3, 0.0f}}, 2000, 3, 0.0f}};
    for (Case const& c : cases) {
        Drawn d(*orvl_effect_stock_multi_chorus(), c.values, c.frames);
        float const delay = d.canvas.values[2], depth = d.canvas.values[1];
        // Delay and depth act by their squares. At 0.5 each the sweep runs from 24 * 0.25 + 0.3 =
        // 6.3 ms to 6.3 + 6 = 12.3 ms.
        double const lo = 24.0 * delay * delay + 0.3, hi = lo + 24.0 * depth * depth;
        std::vector<Draw> const dots = d.fills("accent", 6, 6);
        ASSERT_EQ(dots.size(), static_cast<std::size_t>(c.voices));
        std::size_t bars = 0;
        for (Draw const& f : d.canvas.of("fill"))
            if (f.w == 4 && f.argb == withAlpha(role("accent"), 0.4))
                ++bars;
        EXPECT_EQ(bars, dots.size());
        o2::ChorusCore const& core = d.fx.as<StockMultiChorus>().core();
        for (int i = 0; i < c.voices; ++i) {
            // Voices spread evenly around x = 217: four at full width stand at 128, 187.3, 246.7
            // and 306, and a width of 0 puts them all at 217. The division needs at least two
            // voices, which the cases keep to.
            double const x = 217 + 89 * c.width * (2.0 * i / (c.voices - 1) - 1);
            // The preview spaces the voices evenly over one sine cycle, so four of them show the
            // middle, the top, the middle and the bottom of the sweep. The core's delays are in
            // frames, hence the division by 44.1 for milliseconds.
            EXPECT_NEAR(dots[i].x + 3, x, 1e-3) << i;
            // Before any audio the dots preview the sweep; after it they show each voice's delay.
            double const ms = c.frames == 0 ? lo + (hi - lo) * (0.5 + 0.5 * std::sin(2 * std::numbers::pi * i / c.voices))
                                            : core.delay[i] / 44.1;
            // The scale ends at 48.3 ms, the longest sweep possible: 24 + 0.3 + 24 with delay and
            // depth at 1. That is y = 32, and 0 ms is y = 90.
            EXPECT_NEAR(dots[i].y + 3, 90 - 58 * std::clamp(ms / 48.3, 0.0, 1.0), 1e-3) << i;
        }
    }
    EXPECT_TRUE(Drawn(*orvl_effect_stock_multi_chorus(), {}).says("6-12 ms"));
}

TEST(O2Pages, TheFlangersSweep) {
    struct Case {
        float depth;
        // The ranges fit a top of 0.25 * 40^depth ms: at 0.5 that is 0.25 * 6.325 = 1.58, at 1 it
        // is 10, and at 0 the sweep collapses to its lower end.
        char const* range;
    } const cases[] = {{0.5f, "0.25-1.58 ms"}, {1.0f, "0.25-10.00 ms"}, {0.0f, "0.25-0.25 ms"}};
    for (Case const& c : cases) {
        Drawn const d(*orvl_effect_stock_flanger(), {{1, c.depth}, {0, 0.8f}}, 5000);
        EXPECT_TRUE(d.says(c.range)) << c.range;
        std::vector<Draw> const curves = d.polylines();
        ASSERT_EQ(curves.size(), 1u);
        ASSERT_EQ(curves[0].points.size(), 2u * 193);
        std::vector<Draw> const marker = d.fills("text", 6, 6);
        ASSERT_EQ(marker.size(), 1u);
        EXPECT_EQ(marker[0].x, 308.0f);
        EXPECT_NEAR(curves[0].points[2 * 192 + 1], marker[0].y + 3, 1e-3) << "the sweep ends at the marker";
        // Starting at 1 in steps of 2 visits the y values. Since y grows downwards, the depth
        // limits how small it may get: 77.5 at depth 0.5, while at depth 0 the whole curve lies
        // flat at 123.
        for (std::size_t i = 1; i < curves[0].points.size(); i += 2) {
            ASSERT_GE(curves[0].points[i], 32.0f + 91 * (1 - c.depth) - 1e-3f);
            ASSERT_LE(curves[0].points[i], 123.0f + 1e-3f);
        }
    }
    // The 1 ms and 5 ms lines on the log scale.
    Drawn const d(*orvl_effect_stock_flanger(), {});
    std::vector<float> rows;
    // A recorded line keeps its end point in w and h, not its size, so this picks the lines that
    // run from x = 118 to x = 316.
    for (Draw const& l : d.canvas.of("line"))
        if (l.x == 118 && l.w == 316)
            rows.push_back(l.y);
    ASSERT_EQ(rows.size(), 2u);
    // The grid uses the whole plot, 97 high down to y = 126, with 0.25 to 10 ms on a log scale:
    // 126 - 97 * ln(1 / 0.25) / ln(40) = 89.5, and likewise 47.2 for 5 ms. The curve keeps 3
    // pixels inside that.
    EXPECT_NEAR(rows[0], 89.5f, 0.1f);
    EXPECT_NEAR(rows[1], 47.2f, 0.1f);
}

TEST(O2Pages, ThePhasersCurves) {
    // At DEPTH 0 the left curve is the response at the centre frequency.
    Drawn const still(*orvl_effect_stock_phaser(), {{1, 0.0f}, {2, 0.5f}});
    std::vector<Draw> const one = still.polylines();
    ASSERT_EQ(one.size(), 1u) << "both channels on one curve";
    EXPECT_EQ(one[0].argb, role("accent"));
    ASSERT_EQ(one[0].points.size(), 200u);
    // The geometric mean of the sweep's ends, 624.5 Hz, is its middle on a log axis. The ranges
    // checked below are symmetric about it: 306 Hz times 1.27 kHz is about 150 Hz times 2.6 kHz.
    float const centre = std::sqrt(150.0f * 2600.0f);
    for (int j = 0; j < 100; j += 11) {
        // The curve's 100 points run from 20 Hz to 20 kHz in equal ratios; every eleventh is
        // checked, both ends included.
        float const hz = 20.0f * std::pow(1000.0f, j / 99.0f);
        float const level = StockPhaser::levelDb(2, centre, 0.45f, 0.5f, hz, 44100);
        // Levels are held to 24 dB either way over a height of 97, so 0 dB lies at y = 77.5.
        EXPECT_NEAR(one[0].points[2 * j + 1], 29 + 97 * (1 - (std::clamp(level, -24.0f, 24.0f) + 24) / 48), 1e-3) << j;
    }
    EXPECT_TRUE(still.says("624 Hz-624 Hz")) << "no sweep";
    EXPECT_TRUE(Drawn(*orvl_effect_stock_phaser(), {}).says("306 Hz-1.27 kHz"));
    EXPECT_TRUE(Drawn(*orvl_effect_stock_phaser(), {{1, 1.0f}}).says("150 Hz-2.60 kHz"));
    // A right LFO at twice the rate: its own curve first, dimmed.
    Drawn const two(*orvl_effect_stock_phaser(), {{4, 1.0f}, {3, 1.0f}, {1, 1.0f}, {0, 0.5f}}, 7000);
    std::vector<Draw> const curves = two.polylines();
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves[0].argb, role("text-dim"));
    EXPECT_EQ(curves[1].argb, role("accent"));
    // The sweep bar spans the range.
    std::vector<Draw> bar;
    // The bar is told from the other fills by its place and height alone.
    for (Draw const& f : two.canvas.of("fill"))
        if (f.y == 121 && f.h == 3)
            bar.push_back(f);
    ASSERT_EQ(bar.size(), 1u);
    EXPECT_NEAR(bar[0].x, o2::plotX(150.0f), 1e-3);
    EXPECT_NEAR(bar[0].x + bar[0].w, o2::plotX(2600.0f), 1e-2);
}

TEST(O2Pages, FreqShiftBars) {
    // Counts are five harmonics times the two halves, left and right of nothing but above and
    // below the base line, and twice that when both shifted frequencies are drawn.
    struct Case {
        Values values;
        std::size_t wet, dry;  // bars
    } const cases[] = {
        {{}, 10, 0},                                 // Up: five harmonics on both halves
        {{{3, 0.5f}}, 10, 10},                      // the dry tone too
        {{{0, 2.0f / 3}}, 20, 0},                   // Up & Down: both frequencies
        {{{0, 1.0f}, {1, 0.75f}}, 10, 0},           // Stereo
    };
    for (Case const& c : cases) {
        Drawn const d(*orvl_effect_stock_freq_shift(), c.values);
        std::vector<Draw> wet, dry;
        for (Draw const& f : d.canvas.of("fill")) {
            if (f.w != 2)
                continue;
            (f.argb == role("text-dim") ? dry : wet).push_back(f);
        }
        EXPECT_EQ(wet.size(), c.wet);
        EXPECT_EQ(dry.size(), c.dry);
        for (Draw const& b : wet) {
            ASSERT_TRUE(b.y + b.h <= 94.0f + 1e-3f || b.y >= 94.0f - 1e-3f) << "up from or down from the base line";
        }
    }
    // Stereo: the upper half shifts up, the lower half down.
    Drawn const st(*orvl_effect_stock_freq_shift(), {{0, 1.0f}, {1, 0.75f}});
    double const s = StockFreqShift::shiftOf(0.75f);
    int up = 0, down = 0;
    for (Draw const& f : st.canvas.of("fill")) {
        if (f.w != 2 || f.argb == role("text-dim"))
            continue;
        // A bar above the base line starts at a y below 94, while one hanging from it starts at
        // 94.
        bool const upper = f.y < 94.0f;
        for (int k = 1; k <= 5; ++k) {
            // A bar is centred on its frequency, 1 right of its x. Adding the flag counts the
            // match just when it lies in the expected half, so a swapped pair of halves would
            // leave the count short of 5.
            if (std::fabs(f.x + 1 - o2::plotX(static_cast<float>(220 * k + s))) < 1e-2)
                up += upper;
            // A harmonic below the shift would come out negative; it is expected at the mirrored
            // positive frequency.
            if (std::fabs(f.x + 1 - o2::plotX(static_cast<float>(std::fabs(220 * k - s)))) < 1e-2)
                down += !upper;
        }
    }
    EXPECT_EQ(up, 5);
    EXPECT_EQ(down, 5);
    // Full feedback: 0.95 a pass, each pass fainter.
    Drawn const fb(*orvl_effect_stock_freq_shift(), {{2, 1.0f}, {1, 0.6f}});
    // Keeps the bars that stand on the base line, in draw order: the first two are successive
    // passes of the same harmonic.
    std::vector<Draw> passes;
    for (Draw const& f : fb.canvas.of("fill"))
        if (f.w == 2 && f.y < 94.0f && std::fabs(f.y + f.h - 94.0f) < 1e-3f)
            passes.push_back(f);
    // Also guards the indexing below. After 20 passes the level is still 0.95^20 = 0.36, so more
    // than 20 bars a harmonic are expected.
    ASSERT_GT(passes.size(), 5u * 20);
    EXPECT_NEAR(passes[0].h, 62.0f, 1e-4f);
    EXPECT_NEAR(passes[1].h, 62.0f * 0.95f, 1e-3f);
    EXPECT_EQ(passes[0].argb, role("accent"));
    // Alpha falls from 1 towards 0.4 with the level: the second pass has 0.4 + 0.6 * 0.95 = 0.97.
    EXPECT_EQ(passes[1].argb, withAlpha(role("accent"), 0.4 + 0.6 * 0.95));
}

TEST(O2Pages, PitchStripAndGrains) {
    // Shift 0 to 1 covers -24 to +24 semitones, so 0.75 is +12 and a ratio of 2, and 0 is two
    // octaves down, 0.25.
    struct Case {
        float shift, mode;
        char const* ratio;
        std::size_t points, grains;
    } const cases[] = {{0.5f, 0.0f, "x1.000", 51, 2}, {0.75f, 0.25f, "x2.000", 102, 2}, {0.0f, 1.0f, "x0.250", 191, 4}};
    for (Case const& c : cases) {
        Drawn const d(*orvl_effect_stock_pitch_shifter(), {{0, c.shift}, {1, c.mode}}, 3000);
        EXPECT_TRUE(d.says(c.ratio)) << c.ratio;
        float const x = 126.0f + (48.0f * c.shift) * 182.0f / 48.0f;
        std::vector<Draw> marker;
        for (Draw const& l : d.canvas.of("line"))
            if (l.argb == role("accent"))
                marker.push_back(l);
        ASSERT_EQ(marker.size(), 1u);
        EXPECT_NEAR(marker[0].x, x, 1e-3);
        std::size_t ticks = 0;
        for (Draw const& l : d.canvas.of("line"))
            if (l.h == 67 && l.argb != role("accent"))
                ++ticks;
        // One tick a semitone from -24 to +24, both ends included.
        EXPECT_EQ(ticks, 49u);
        std::vector<Draw> const curve = d.polylines();
        ASSERT_EQ(curve.size(), 1u);
        EXPECT_EQ(curve[0].points.size(), 2 * c.points);
        std::vector<Draw> const dots = d.fills("text", 6, 6);
        ASSERT_EQ(dots.size(), c.grains);
        for (Draw const& g : dots) {
            // Recovers the grain's phase from the dot's centre: 0 at the curve's first x, 122, and
            // 1 at its last. The dot must then lie at the window's height there, y = 91 for a
            // window of 1 and y = 156 for 0.
            double const phase = (g.x + 3 - 122) / (curve[0].points[2 * (c.points - 1)] - 122);
            EXPECT_NEAR(g.y + 3, 91 + 65 * (1 - StockPitchShifter::window(static_cast<float>(phase))), 1e-2);
        }
    }
    Drawn const d(*orvl_effect_stock_pitch_shifter(), {});
    for (auto const& [label, x, align] : {std::tuple{"-24", 118.0f, 0u}, {"0", 199.0f, 1u}, {"+24", 280.0f, 2u}}) {
        std::vector<Draw> t;
        // The row filter leaves out the same text elsewhere on the page. The loop's own x hides
        // the expected position just inside the loop; the check below uses the expected one again.
        for (Draw const& x : d.canvas.texts(label))
            if (x.y == 69)
                t.push_back(x);
        ASSERT_EQ(t.size(), 1u) << label;
        EXPECT_EQ(t[0].x, x) << label;
        EXPECT_EQ(t[0].align, align) << label;
    }
}

TEST(O2Pages, TheTalkBoxPlots) {
    Drawn const d(*orvl_effect_stock_talk_box(), {{0, 0.55f}});
    std::vector<Draw> const curves = d.polylines();
    ASSERT_EQ(curves.size(), 1u);
    ASSERT_EQ(curves[0].points.size(), 2u * 100);
    // The canvas holds doubles and the response takes a float array, so the values are copied
    // over.
    std::vector<float> values;
    for (double v : d.canvas.values)
        values.push_back(static_cast<float>(v));
    for (int i = 0; i <= 99; i += 9) {
        float const hz = 100.0f * std::pow(80.0f, i / 99.0f);
        float const db = std::clamp(StockTalkBox::responseDb(values.data(), hz), -24.0f, 18.0f);
        // The axis runs from 100 Hz to 8 kHz, and 4.3820267 is ln(80), the log of that ratio.
        EXPECT_NEAR(curves[0].points[2 * i], 118 + 198 * std::log(hz / 100) / 4.3820267, 1e-3);
        // 42 dB share a height of 64, from +18 dB at y = 29 to -24 dB at y = 93.
        EXPECT_NEAR(curves[0].points[2 * i + 1], 29 + (18 - db) * 64 / 42, 1e-3) << hz;
    }
    std::size_t formants = 0;
    for (Draw const& l : d.canvas.of("line"))
        if (l.argb == withAlpha(role("accent"), 0.4))
            ++formants;
    EXPECT_EQ(formants, 3u);
    Drawn const lfo(*orvl_effect_stock_talk_box(), {{4, 0.6f}, {5, 0.75f}}, 0, 1);
    std::vector<Draw> const shapes = lfo.polylines();
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].argb, role("text-dim"));
    EXPECT_EQ(shapes[1].argb, role("accent"));
    ASSERT_EQ(shapes[0].points.size(), 2u * 199);
    // Both shapes swing about y = 61. Value 5 is bipolar, so 0.75 means 2 * 0.75 - 1 = +50 %, and
    // each point must lie half as far from the middle.
    for (std::size_t i = 1; i < shapes[0].points.size(); i += 2)
        ASSERT_NEAR(shapes[1].points[i] - 61, 0.5f * (shapes[0].points[i] - 61), 1e-3) << "the depth curve at +50 %";
    EXPECT_TRUE(lfo.says("LFO SYNC"));
    EXPECT_FALSE(lfo.says("ENV THRESH"));
}

TEST(O2Pages, TheHalfSpeedStrip) {
    // Before the audio side reports a tempo: 120 bpm in 4/4, four bar-long loops.
    Drawn const d(*orvl_effect_stock_half_speed(), {});
    EXPECT_TRUE(d.says("2.00 s"));
    std::size_t beats = 0, bars = 0, starts = 0, playback = 0;
    for (Draw const& l : d.canvas.of("line")) {
        if (l.y == 29 && l.h == 63) {
            if (l.argb == role("line"))
                ++beats;
            else if (l.argb == role("text-dim"))
                ++bars;
            else if (l.argb == withAlpha(role("accent"), 0.7))
                ++starts;
        }
        if (l.y == 60 && l.argb == role("accent")) {
            ++playback;
            // The end's y is recorded in h: a rise of 14 from y = 60 ends at 46. Full speed would
            // rise 28.
            EXPECT_NEAR(l.h, 60 - 14, 1e-3) << "half the input's rise";
        }
    }
    // Four loops of four beats have 15 inner beat lines. Those at beats 4, 8 and 12 are drawn as
    // bars, which leaves 12.
    EXPECT_EQ(beats, 12u);
    EXPECT_EQ(bars, 3u);
    EXPECT_EQ(starts, 4u);
    EXPECT_EQ(playback, 4u);

    // Playing at 100 bpm in 3/4: the strip follows the audio side's tempo,
    // bar and song position.
    Fx fx(*orvl_effect_stock_half_speed());
    fx.ctx.bpm = 100;
    fx.ctx.barBeats = 3;
    fx.ctx.playing = true;
    fx.ctx.beat = 7.5;
    fx.set(2, 1.0f);  // *4
    std::vector<float> l(256), r(256);
    // This block has to run before the page is drawn, since it hands over the tempo, bar and
    // position that the strip shows.
    fx.process(l, r);
    PageCanvas canvas(*orvl_effect_stock_half_speed());
    canvas.values[2] = 1.0;
    fx.dsp->draw(canvas.view);
    // One bar of 3 beats at 100 bpm lasts 3 * 0.6 = 1.8 s.
    EXPECT_FALSE(canvas.texts("1.80 s").empty());
    std::vector<Draw> head;
    for (Draw const& line : canvas.of("line"))
        if (line.argb == role("text"))
            head.push_back(line);
    ASSERT_EQ(head.size(), 1u);
    // The strip is 198 wide for 12 beats, so beat 7.5 lies at 118 + 123.75 = 241.75.
    EXPECT_NEAR(head[0].x, 118 + 7.5 * 198 / 12, 1e-3) << "four loops of 3 beats";
    for (Draw const& line : canvas.of("line")) {
        if (line.y == 60 && line.argb == role("accent")) {
            EXPECT_NEAR(line.h, 60 - 7, 1e-3) << "a quarter of the rise";
        }
    }
}

TEST(O2Pages, TheClassicShiftersCells) {
    PageCanvas zero(*orvl_effect_stock_freq_shifter_classic());
    // Drawn from a fresh instance with neither prepare nor set called, so the page has to cope
    // with a processor in its initial state. The instance ends with this statement; the canvas
    // keeps the draws.
    orvl_effect_stock_freq_shifter_classic()->make()->draw(zero.view);
    std::vector<std::pair<float, float>> centres;
    for (Draw const& l : zero.of("line"))
        if (l.argb == role("text"))
            centres.emplace_back(l.x, l.y);
    // Compared exactly and in draw order: three marks in the left column, then four in the right,
    // 32.5 apart.
    EXPECT_EQ(centres, (std::vector<std::pair<float, float>>{{26, 44.25f},
                                                             {26, 76.75f},
                                                             {26, 109.25f},
                                                             {182, 44.25f},
                                                             {182, 76.75f},
                                                             {182, 109.25f},
                                                             {182, 141.75f}}));
    EXPECT_EQ(zero.texts("Classic Frequency Shifter").size(), 1u);
    PageCanvas one(*orvl_effect_stock_freq_shifter_classic());
    one.view.section = 1;
    orvl_effect_stock_freq_shifter_classic()->make()->draw(one.view);
    ASSERT_EQ(one.draws.size(), 1u) << "a later page: the title only";
    EXPECT_EQ(one.draws[0].text, "Classic Frequency Shifter");
}

}  // namespace
}  // namespace orvl::fx::test
