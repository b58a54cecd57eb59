// The O2 Filter Gate: its step clock against the song position (swing, a
// count-in), the envelope's hold and shortest ramps, the random LFO's
// sequence, the phaser at full feedback, MIX 0, texts, the display step and
// the page's step strip. Every pattern at 120 BPM: O2FilterGateNoEmuTest.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/ValueText.h"
#include "fx/stock/O2FilterGate.h"
#include "platform/FlushToZero.h"

namespace orvl::fx::test {
namespace {

using G = StockFilterGate;

EffectDef const& def() { return orvl_effect_stock_filter_gate(); }
G& gate(Fx& fx) { return fx.as<G>(); }

// Runs `frames` in blocks of 64 from `beat` (playing) or stopped, calling
// `each` after every frame's block with the frame's index.
void play(Fx& fx, std::size_t frames, double bpm, bool playing, double beat,
          std::function<void(std::size_t)> const& each = {}) {
    // One-frame buffers: each process call handles a single frame, so `each` can read the effect's
    // state after any frame, not just at block ends.
    std::vector<float> l(1, 0.3f), r(1, -0.3f);
    for (std::size_t i = 0; i < frames; ++i) {
        // The position is worked out from the frame index rather than summed, so rounding does not
        // pile up. At 120 BPM, frame 11025 is 0.5 beats after the start.
        Ctx const c = ctxAt(bpm, playing, beat + static_cast<double>(i) * bpm / 60.0 / 44100.0);
        fx.ctx = c;
        // process works in place, so the input must be written again before each call, or the last
        // output would become the next input.
        l[0] = 0.3f;
        r[0] = -0.3f;
        fx.dsp->process(l.data(), r.data(), 1, c);
        if (each)
            each(i);
    }
}

TEST(O2FilterGate, SwingSharesEachPairOfSteps) {
    struct Case {
        float swing;
        double even;  // the share of a pair the even step takes
    } const cases[] = {{0.0f, 0.5}, {1.0f, 0.66667}, {0.5f, 0.583335}};
    // The expected share is (50 + 16.667 x SWING) / 100, so SWING 0.5 gives 0.583335.
    for (Case const& c : cases) {
        Fx fx(def());
        fx.set(G::kSwing, c.swing);
        std::size_t counts[16]{};
        // Each frame is counted under the step the clock is on after it. These 44100 frames are
        // two beats, which reach steps 0 to 7.
        play(fx, 44100, 120, true, 0.0, [&](std::size_t) { ++counts[gate(fx).step()]; });
        // One bar of 1/16 steps at 120 BPM: eight pairs of 11025 frames.
        EXPECT_NEAR(static_cast<double>(counts[0]) / (counts[0] + counts[1]), c.even, 1e-4) << c.swing;
        // Steps 6 and 7 are the last pair this run reaches, so a swing error that builds up would
        // show here. The tolerance of 1e-4 is about one frame in 11025.
        EXPECT_NEAR(static_cast<double>(counts[6]) / (counts[6] + counts[7]), c.even, 1e-4) << c.swing;
    }
}

TEST(O2FilterGate, ACountInStillStepsThroughThePattern) {
    // The expected step is the floor of beat x 4, wrapped into 0 to 15. Beat -2.01 gives -8.04,
    // floors to -9 and wraps to 7; truncating toward zero would give 8.
    struct Case {
        double beat;
        int step;
    } const cases[] = {{-2.01, 7}, {-0.1, 15}, {-4.0, 0}, {0.3, 1}, {3.99, 15}, {4.0, 0}, {-13.76, 8}};
    for (Case const& c : cases) {
        Fx fx(def());
        play(fx, 1, 120, true, c.beat);
        EXPECT_EQ(gate(fx).step(), c.step) << c.beat;
        EXPECT_EQ(gate(fx).displayStep(), c.step + 1) << c.beat;
    }
}

TEST(O2FilterGate, HoldAndTheShortestRamps) {
    // HOLD 0 keeps every step closed; HOLD 1 on pattern 1 keeps the gate open.
    for (float hold : {0.0f, 1.0f}) {
        Fx fx(def());
        fx.set(G::kHold, hold).set(G::kMode, 0.0f);
        float lowest = 1.0f, highest = 0.0f;
        play(fx, 30000, 120, true, 0.0, [&](std::size_t i) {
            // The gate starts closed, so the first frames are left out; the opening ramp would
            // otherwise set `lowest` at HOLD 1.
            if (i > 2000) {
                lowest = std::min(lowest, gate(fx).gate());
                highest = std::max(highest, gate(fx).gate());
            }
        });
        EXPECT_EQ(highest, hold) << hold;
        EXPECT_EQ(lowest, hold) << hold;
    }
    // ATTACK 0 still ramps over 2 ms (88.2 frames at 44.1 kHz); so does
    // RELEASE 0 on a closed step.
    Fx up(def());
    up.set(G::kAttack, 0.0f);
    play(up, 88, 120, false, 0.0);
    // Each frame adds 1/88.2, so 88 frames reach about 0.9977. The 89th would pass 1 and is held
    // at exactly 1, hence the exact comparison below.
    EXPECT_NEAR(gate(up).gate(), 88.0f / 88.2f, 1e-4f);
    play(up, 1, 120, false, 0.0);
    EXPECT_EQ(gate(up).gate(), 1.0f);
    Fx down(def());
    down.set(G::kAttack, 0.0f).set(G::kRelease, 0.0f).set(G::kHold, 1.0f).set(G::kPattern, 1.0f / 31.0f);  // "x.x.x.x...."
    float fall = 0.0f;
    std::size_t fallFrames = 0;
    // 12000 frames run through steps 0 and 1 and just into step 2. Both checks look at step 1
    // alone, so the reopening at frame 11025 does not disturb them.
    play(down, 12000, 120, true, 0.0, [&](std::size_t) {
        if (gate(down).step() == 1 && gate(down).gate() > 0.0f)
            ++fallFrames;
        if (gate(down).step() == 1)
            fall = gate(down).gate();
    });
    EXPECT_EQ(fall, 0.0f);
    // After n frames the level is 1 - n/88.2, still above zero at n = 88 and held at 0 from the
    // 89th.
    EXPECT_EQ(fallFrames, 88u) << "the closed step's release takes 2 ms";
}

TEST(O2FilterGate, TheRandomLfoStartsFromItsSeed) {
    Fx fx(def());
    // Compared exactly, so a change to the seed, the generator or the number of draws per step
    // breaks the test.
    float const pinned[] = {-0.7505031824111938f, -0.7182009220123291f, -0.8795965909957886f, 0.12703168392181396f};
    // A new value on every new step: 1/16 steps at 120 BPM are 5512.5 frames.
    play(fx, 1, 120, true, 0.0);
    EXPECT_EQ(gate(fx).randomLfo(), pinned[0]);
    for (int k = 1; k < 4; ++k) {
        // The clock follows the song position, so one frame inside each step is enough. The extra
        // 1e-6 keeps rounding from leaving the position just before the step's edge.
        play(fx, 1, 120, true, 0.25 * k + 1e-6);
        EXPECT_EQ(gate(fx).randomLfo(), pinned[k]) << k;
    }
    play(fx, 1, 120, true, 0.75 + 2e-6);
    EXPECT_EQ(gate(fx).randomLfo(), pinned[3]) << "the same step keeps its value";
}

TEST(O2FilterGate, ThePhaserStaysBoundedAtFullFeedback) {
    Fx fx(def());
    fx.set(G::kMode, 1.0f).set(G::kResonance, 1.0f).set(G::kLfoMod, 1.0f).set(G::kEnvMod, 1.0f).set(G::kHold, 1.0f);
    fx.set(G::kLfoWave, 0.6f);
    std::vector<float> l = noise(5 * 44100, 3), r = noise(5 * 44100, 4);
    fx.ctx = ctxAt(140, true, 0.0);
    fx.apply();
    {
        ScopedFlushToZero ftz;
        fx.dsp->process(l.data(), r.data(), static_cast<int>(l.size()), fx.ctx);
    }
    float peak = 0.0f;
    for (std::size_t i = 0; i < l.size(); ++i) {
        // This has to be tested apart from the peak: comparisons with NaN are false, so std::max
        // could pass over one.
        ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << i;
        peak = std::max({peak, std::fabs(l[i]), std::fabs(r[i])});
    }
    // For input within 1, the loop can build up to 1 / 0.3, about 3.33; averaged with the direct
    // signal's 1, that is about 2.17.
    EXPECT_LE(peak, (1.0f + 1.0f / (1.0f - 0.7f)) / 2.0f) << "the feedback of 0.7 around all-passes";
    // A silent output would also meet the upper bound, so a lower one is needed.
    EXPECT_GT(peak, 0.5f);
}

TEST(O2FilterGate, MixZeroIsTheInputGateIncluded) {
    Fx fx(def());
    fx.set(G::kMix, 0.0f).set(G::kMode, 1.0f).set(G::kResonance, 1.0f).set(G::kPattern, 0.5f);
    // The input goes up to twice full scale, so any clipping on the dry path would break the exact
    // match as well.
    std::vector<float> const in = noise(20000, 8, 2.0f);
    EXPECT_EQ(fx.run(in), in);
}

TEST(O2FilterGate, TheDisplayStepFollowsTheTransport) {
    Fx fx(def());
    // Beat 1.3 is 5.2 sixteenths: step 5 counted from 0, shown as 6.
    play(fx, 1, 120, true, 1.3);
    EXPECT_EQ(gate(fx).displayStep(), 6);
    float l = 0.0f, r = 0.0f;
    Ctx const stopped = ctxAt(120);
    fx.dsp->process(&l, &r, 0, stopped);
    EXPECT_EQ(gate(fx).displayStep(), 0) << "a call of no frames writes it too";
    EXPECT_EQ(gate(fx).step(), 5) << "and leaves the clock";
    // Stopped, the clock runs on by itself; tempo below 20 counts as 20.
    Fx slow(def());
    slow.ctx = ctxAt(5);
    slow.apply();
    // 32900 frames end 175 short of the step's edge and the next 400 cross it. The second call
    // passes beat 0 again, but a stopped clock does not go back to it. Without the floor of 20, a
    // step at 5 BPM would last 132300 frames.
    play(slow, 32900, 5, false, 0.0);
    EXPECT_EQ(gate(slow).step(), 0);
    play(slow, 400, 5, false, 0.0);
    EXPECT_EQ(gate(slow).step(), 1) << "a 1/16 step at 20 BPM is 33075 frames";
    EXPECT_EQ(gate(slow).displayStep(), 0);
}

TEST(O2FilterGate, TextsAndSummary) {
    struct Case {
        int index;
        float v;
        char const* text;
    } const cases[] = {
        {G::kPattern, 0.0f, "1"},        {G::kPattern, 1.0f, "32"},        {G::kRate, 0.58f, "1/16 note"},
        {G::kRate, 0.0f, "1/2 dotted"},  {G::kRate, 1.0f, "1/32 triplet"}, {G::kSwing, 0.0f, "50%"},
        {G::kSwing, 1.0f, "67%"},        {G::kCutoff, 0.5f, "0%"},         {G::kCutoff, 0.0f, "-100%"},
        {G::kCutoff, 1.0f, "+100%"},     {G::kMode, 1.0f, "Phaser"},       {G::kLfoWave, 0.0f, "Random"},
        {G::kLfoWave, 1.0f, "256 steps"}, {G::kLfoMod, 0.5f, "50%"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(text(def().params[static_cast<std::size_t>(c.index)], c.v), c.text) << c.index << " at " << c.v;
    std::vector<float> v;
    // Defaults are collected in parameter order, so the G indices address this vector directly.
    for (ParamDef const& p : def().params)
        v.push_back(p.def);
    EXPECT_EQ(def().summary(v.data()), "1 1/16 note");
    v[G::kPattern] = 1.0f;
    v[G::kRate] = 0.0f;
    EXPECT_EQ(def().summary(v.data()), "32 1/2 dotted");
    Fx fx(def());
    EXPECT_EQ(fx.dsp->tail(), 0.5);
}

TEST(O2FilterGate, TheStepStrip) {
    struct Case {
        float swing, pattern, attack, hold, release;
        int section;
        bool playing;
    } const cases[] = {
        {0.0f, 0.0f, 0.25f, 0.5f, 0.25f, 0, false},
        {1.0f, 3.0f / 31.0f, 0.0f, 0.7f, 0.6f, 1, true},
        {0.4f, 18.0f / 31.0f, 0.9f, 0.2f, 0.0f, 0, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pattern " << c.pattern * 31 << " swing " << c.swing);
        Fx fx(def());
        // The current step comes from the effect's own clock, so it must run before draw. The
        // other settings are read from the page's values.
        if (c.playing)
            play(fx, 1, 120, true, 0.3);  // step 1 is current
        PageCanvas page(def());
        page.values[G::kSwing] = c.swing;
        page.values[G::kPattern] = c.pattern;
        page.values[G::kAttack] = c.attack;
        page.values[G::kHold] = c.hold;
        page.values[G::kRelease] = c.release;
        page.view.section = c.section;
        fx.dsp->draw(page.view);
        float const x = 134, y = 29, w = 182, h = c.section == 0 ? 64.0f : 31.0f;
        // Adding 0.5 rounds to the nearest index; otherwise 3/31 x 31 could land just under 3 and
        // pick pattern 2.
        char const* pattern = G::kPatterns[static_cast<int>(c.pattern * 31 + 0.5f)];
        double const s = (c.swing * 16.667 + 50) / 100;
        double edges[17] = {x};
        for (int k = 1; k <= 16; ++k)
            edges[k] = edges[k - 1] + w / 8.0 * (k % 2 == 1 ? s : 1 - s);
        // The fills: each open step, and the current one when closed.
        int const current = c.playing ? 1 : -1;
        std::vector<Draw> steps;
        for (Draw const& d : page.of("fill"))
            if (d.y == y && d.h == h && d.x >= x && d.w < w)
                steps.push_back(d);
        std::size_t at = 0;
        for (int k = 0; k < 16; ++k) {
            bool const open = pattern[k] == 'x';
            // A closed step that is not current has no fill, so `at` moves on only for steps that
            // are drawn.
            if (!open && k != current)
                continue;
            ASSERT_LT(at, steps.size()) << k;
            EXPECT_NEAR(steps[at].x, edges[k], 1e-3) << k;
            EXPECT_NEAR(steps[at].w, edges[k + 1] - edges[k], 1e-3) << k;
            std::uint32_t const want = open ? withAlpha(PageCanvas::color("accent"), k == current ? 0.55 : 0.22)
                                            : withAlpha(PageCanvas::color("text-dim"), 0.4);
            EXPECT_EQ(steps[at].argb, want) << k;
            ++at;
        }
        EXPECT_EQ(at, steps.size());
        // The preview: 129 points from x to x + w, the second pass of the envelope.
        std::vector<Draw> const lines = page.of("polyline");
        ASSERT_EQ(lines.size(), 1u);
        // Points are stored as x, y pairs: 16 steps of 8 slices plus the starting point.
        ASSERT_EQ(lines[0].points.size(), 2u * 129);
        EXPECT_FLOAT_EQ(lines[0].points[0], x);
        EXPECT_NEAR(lines[0].points[2 * 128], x + w, 1e-3);
        // The envelope's change per slice, an eighth of a step. ATTACK 0.25 gives 0.5, so two
        // slices open it fully; near zero, the large value opens it in one.
        double const rise = c.attack < 0.001 ? 124.99999 : 1 / (8.0 * c.attack);
        double const fall = c.release < 0.001 ? 124.99999 : 1 / (8.0 * c.release);
        double env = 0;
        auto const run = [&](int k, int j) {
            // HOLD is compared with the middle of the slice: 0.5 keeps slices 0 to 3 open, since
            // 0.4375 is below it and 0.5625 is not.
            env = pattern[k] == 'x' && c.hold > (j + 0.5) / 8 ? std::min(env + rise, 1.0) : std::max(env - fall, 0.0);
        };
        // The first pass only settles `env`, so the checked pass starts from the level the
        // pattern's end leaves behind.
        for (int k = 0; k < 16; ++k)
            for (int j = 0; j < 8; ++j)
                run(k, j);
        for (int k = 0; k < 16; ++k)
            for (int j = 0; j < 8; ++j) {
                run(k, j);
                std::size_t const point = 1 + static_cast<std::size_t>(8 * k + j);
                // The curve sits 3 inside the strip's top and bottom. With h = 64, an open gate is
                // at y = 32 and a closed one at 90.
                EXPECT_NEAR(lines[0].points[2 * point + 1], y + 3 + (h - 6) * (1 - env), 1e-3) << k << "." << j;
            }
        // The page's own pieces.
        EXPECT_EQ(page.texts("O2 Filter Gate").size(), 1u);
        EXPECT_EQ(page.texts(c.section == 0 ? "HOLD" : "RESO").size(), 1u);
    }
}

}  // namespace
}  // namespace orvl::fx::test
