// O2 Stereo Width: the defaults, mono at WIDTH 0, the lows made mono by LOW
// 0 (measured), the right channel's delay, level and balance, the delay
// line's storage, texts and the page's bars.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AllocGuard.h"
#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/ValueText.h"
#include "fx/stock/O2StereoWidth.h"
#include "platform/FlushToZero.h"

namespace orvl::fx::test {
namespace {

using S = StockStereoWidth;

// Runs noise, sines and an impulse through the width effect and compares the result with gains,
// filter responses and delays worked out in the tests. def() supplies the effect for each Fx, and
// run() returns a processed copy, so the input stays at hand for comparison. LEVEL follows a
// square law, 3.98107 times the value squared: the default 0.5 gives 0.99527, and tests that need
// a gain of exactly 1 set 0.5011872. The last two tests leave the audio aside and look at the
// delay line's memory and at what the page draws.
EffectDef const& def() { return *orvl_effect_stock_stereo_width(); }

struct Stereo {
    std::vector<float> l, r;
};

// Takes the pair by value, processes that copy in place and returns it. The frame count comes from
// the left channel, so the right must be at least as long. Denormals are flushed to zero for the
// length of the call.
Stereo run(Fx& fx, Stereo in) {
    ScopedFlushToZero ftz;
    fx.dsp->process(in.l.data(), in.r.data(), static_cast<int>(in.l.size()), fx.ctx);
    return in;
}

// Different seeds and levels make the channels unlike each other, so a swap or an unwanted blend
// shows up.
Stereo apartChannels(std::size_t n) { return {noise(n, 1, 0.8f), noise(n, 2, 0.6f)}; }

TEST(O2StereoWidth, TheDefaultsTrimTheLevelOnly) {
    Fx fx(def());
    Stereo const in = apartChannels(4000);
    Stereo const out = run(fx, in);
    for (std::size_t i = 0; i < in.l.size(); ++i) {
        ASSERT_NEAR(out.l[i], 0.99527f * in.l[i], 5e-6f) << i;
        ASSERT_NEAR(out.r[i], 0.99527f * in.r[i], 5e-6f) << i;
    }
    EXPECT_EQ(text(def().params[S::kLevel], 0.5f), "0.0 dB") << "-0.04 dB shows as 0.0";
    EXPECT_DOUBLE_EQ(fx.dsp->tail(), 0.1);
}

TEST(O2StereoWidth, WidthZeroIsTheMid) {
    Fx fx(def());
    fx.set(S::kWidth, 0.0f).set(S::kLevel, 0.5011872f);  // level 1
    Stereo const in = apartChannels(2000);
    Stereo const out = run(fx, in);
    for (std::size_t i = 0; i < in.l.size(); ++i) {
        float const mid = (in.l[i] + in.r[i]) * 0.5f;
        ASSERT_NEAR(out.l[i], mid, 2e-6f);
        ASSERT_NEAR(out.r[i], mid, 2e-6f);
    }
    // WIDTH 1 doubles the side.
    Fx wide(def());
    wide.set(S::kWidth, 1.0f).set(S::kLevel, 0.5011872f);
    // Subtracting right from left cancels the mid and leaves twice the side, so only the widening
    // is measured here.
    Stereo const w = run(wide, in);
    for (std::size_t i = 0; i < in.l.size(); ++i)
        ASSERT_NEAR(w.l[i] - w.r[i], 2.0f * (in.l[i] - in.r[i]), 1e-5f);
}

TEST(O2StereoWidth, LowZeroMakesTheLowsMono) {
    // What is left of the side is the side less its 200 Hz low-pass: 40 Hz
    // 11 dB down, 20 Hz 17 dB, the highs untouched; the mid stays.
    Coeffs const low = rbj::lowPass(200, 0.7071, 44100);
    for (double hz : {20.0, 40.0, 100.0, 200.0, 2000.0, 8000.0}) {
        Fx fx(def());
        fx.set(S::kLow, 0.0f).set(S::kLevel, 0.5011872f);
        std::vector<float> const s = sine(hz, 44100, 88200, 0.5);
        // The mid gets its own frequency, half as high again as the side's, so a side signal that
        // leaks into the mid is not mistaken for it.
        std::vector<float> const m = sine(hz * 1.5, 44100, 88200, 0.25);
        std::vector<float> l(s.size()), r(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) {
            // Adding s on the left and subtracting it on the right makes it pure side: (l - r) / 2
            // returns s and (l + r) / 2 returns m.
            l[i] = m[i] + s[i];
            r[i] = m[i] - s[i];
        }
        Stereo const out = run(fx, {l, r});
        std::vector<float> side(out.l.size()), mid(out.l.size());
        for (std::size_t i = 0; i < side.size(); ++i) {
            side[i] = (out.l[i] - out.r[i]) * 0.5f;
            mid[i] = (out.l[i] + out.r[i]) * 0.5f;
        }
        // The subtraction is complex, so the filter's phase counts. At 200 Hz the low-pass gives
        // 0.7071 at -90 degrees, and what is left is sqrt(1 + 0.5) = 1.22, a rise of 1.8 dB rather
        // than a cut.
        double const want = toDb(std::abs(1.0 - response(low, hz, 44100)));
        EXPECT_NEAR(toDb(goertzel(side, hz, 44100, 44100) / 0.5), want, 0.05) << hz;
        EXPECT_NEAR(toDb(goertzel(mid, hz * 1.5, 44100, 44100) / 0.25), 0.0, 0.01) << hz;
        if (hz <= 40) {
            // This holds the computed reference itself to a real cut in the lows; matching the
            // output to it would not show that alone.
            EXPECT_LT(want, -10.0);
        }
    }
}

TEST(O2StereoWidth, DelayOneIsEightMilliseconds) {
    Fx fx(def());
    fx.set(S::kDelay, 1.0f).set(S::kLevel, 0.5011872f);
    Stereo in{std::vector<float>(1000, 0.0f), std::vector<float>(1000, 0.0f)};
    in.l[0] = in.r[0] = 1.0f;
    Stereo const out = run(fx, in);
    EXPECT_NEAR(out.l[0], 1.0f, 1e-6f);
    double weight = 0, centre = 0;
    for (std::size_t i = 0; i < out.r.size(); ++i) {
        weight += out.r[i];
        // The centre of gravity of the response gives the delay with its fraction: 8 ms at 44100
        // is 352.8 frames, split as 0.2 on frame 352 and 0.8 on 353. A weight of 1 means the split
        // costs no level.
        centre += out.r[i] * static_cast<double>(i);
    }
    EXPECT_NEAR(weight, 1.0, 1e-5);
    EXPECT_NEAR(centre / weight, 352.8, 1e-3) << "the fraction between neighbours";
    EXPECT_NEAR(out.r[352], 0.2f, 1e-4f);
    EXPECT_NEAR(out.r[353], 0.8f, 1e-4f);
    // The tail is the 0.1 s seen at the defaults plus the 8 ms of delay.
    EXPECT_NEAR(fx.dsp->tail(), 0.108, 1e-6);
    EXPECT_EQ(text(def().params[S::kDelay], 1.0f), "8.0 ms");
}

TEST(O2StereoWidth, LevelAndBalance) {
    // PAN is a balance: it only lowers the side it moves away from, by twice the remaining
    // distance. 0.75 gives left 2 * 0.25 = 0.5 and right 1; 0.498 gives right 0.996, which is 0.4
    // % off centre and still reads as the centre.
    struct Case {
        float level, pan;
        float left, right;  // gains
        char const* levelText;
        char const* panText;
    } const cases[] = {
        {0.5011872f, 0.0f, 1.0f, 0.0f, "0.0 dB", "L 100"}, {0.5011872f, 1.0f, 0.0f, 1.0f, "0.0 dB", "R 100"},
        {0.5011872f, 0.75f, 0.5f, 1.0f, "0.0 dB", "R 50"},  {0.0f, 0.5f, 0.0f, 0.0f, "-Inf", "<C>"},
        {1.0f, 0.5f, 3.98107f, 3.98107f, "+12.0 dB", "<C>"}, {0.25f, 0.498f, 0.248817f, 0.996f * 0.248817f, "-12.1 dB", "<C>"},
    };
    Stereo const in = apartChannels(500);
    for (Case const& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.level << " " << c.pan);
        Fx fx(def());
        fx.set(S::kLevel, c.level).set(S::kPan, c.pan);
        Stereo const out = run(fx, in);
        for (std::size_t i = 0; i < in.l.size(); ++i) {
            ASSERT_NEAR(out.l[i], c.left * in.l[i], 1e-5f);
            ASSERT_NEAR(out.r[i], c.right * in.r[i], 1e-5f);
        }
        EXPECT_EQ(text(def().params[S::kLevel], c.level), c.levelText);
        EXPECT_EQ(text(def().params[S::kPan], c.pan), c.panText);
    }
    EXPECT_EQ(text(def().params[S::kWidth], 1.0f), "200%");
    std::vector<float> v = {0.3f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f, 0.5f};
    EXPECT_EQ(def().summary(v.data()), "60%");
}

TEST(O2StereoWidth, TheDelayLineKeepsItsStorage) {
    Fx fx(def(), 48000);
    S& sw = fx.as<S>();
    EXPECT_EQ(sw.lineSize(), 392u);
    // Taken while the line is sized for 48000, as the reference for whether a later prepare moved
    // the memory.
    float const* storage = sw.lineData();
    struct Case {
        float rate;
        std::size_t size;
        // The sizes are 8 ms of frames plus 8, cut to a whole number: 352.8 + 8 gives 360. The
        // order matters: 44100 fits in the storage of 48000, 48000 returns to it, and only 96000
        // outgrows it.
        bool same;
    } const cases[] = {{44100, 360, true}, {48000, 392, true}, {96000, 776, false}};
    // A reset prepares again on the audio thread at the rate it has: that
    // must not allocate.
    for (Case const& c : cases) {
        std::size_t allocations = 0;
        {
            orvl::test::AllocGuard guard;
            fx.dsp->prepare(c.rate);
            // Read while the guard is still in scope and checked after it has ended, so that the
            // test macros' own allocations stay out of the count.
            allocations = guard.count();
        }
        EXPECT_EQ(sw.lineSize(), c.size) << c.rate;
        EXPECT_EQ(sw.lineData() == storage, c.same) << c.rate;
        EXPECT_EQ(allocations == 0, c.same) << c.rate;
    }
}

TEST(O2StereoWidth, ThePagesBars) {
    struct Case {
        double width, pan;
        double bands[3];
    } const cases[] = {{0.5, 0.5, {0.5, 0.5, 0.5}}, {1.0, 0.0, {0.5, 0.1, 1.0}}, {0.2, 1.0, {0.0, 0.7, 0.3}}};
    for (Case const& c : cases) {
        PageCanvas page(def());
        page.values[S::kWidth] = c.width;
        page.values[S::kPan] = c.pan;
        // The three band parameters are reached by counting up from kLow, so they must stay next
        // to each other and in the order of the bars.
        for (int k = 0; k < 3; ++k)
            page.values[static_cast<std::size_t>(S::kLow + k)] = c.bands[k];
        Fx(def()).dsp->draw(page.view);
        // PAN moves the middle of the bars by up to 11.375 either way: 66.125 at 0 and 88.875 at
        // 1.
        double const centre = 77.5 + 11.375 * (2 * c.pan - 1);
        std::vector<Draw> bars;
        // The bars are picked out of the fills by their width of 60; another fill of that width
        // would upset the count below.
        for (Draw const& d : page.of("fill"))
            if (d.w == 60)
                bars.push_back(d);
        ASSERT_EQ(bars.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            // The height follows the square root of width times band. Both at 0.5 give 34.125 *
            // 0.5 = 17.0625, the distance of the guides; both at 1 give the full 34.125, and a
            // band at 0 still draws a bar, of no height.
            double const half = 34.125 * std::sqrt(std::min(4 * c.width * c.bands[k], 4.0) * 0.25);
            EXPECT_EQ(bars[static_cast<std::size_t>(k)].x, 121.0f + 66.0f * static_cast<float>(k));
            EXPECT_NEAR(bars[static_cast<std::size_t>(k)].y, centre - half, 1e-4) << k;
            EXPECT_NEAR(bars[static_cast<std::size_t>(k)].h, 2 * half, 1e-4) << k;
            EXPECT_EQ(bars[static_cast<std::size_t>(k)].argb, withAlpha(PageCanvas::color("accent"), 0.35));
        }
        // The guides mark a band at 100 %: the default bars touch them.
        int guides = 0;
        // The guides are measured from the same centre, so they have to move with PAN as the bars
        // do.
        for (Draw const& d : page.of("line"))
            guides += d.x == 118 && d.w == 316 && (std::fabs(d.y - (centre - 17.0625)) < 1e-4 || std::fabs(d.y - (centre + 17.0625)) < 1e-4);
        EXPECT_EQ(guides, 2);
    }
}

}  // namespace
}  // namespace orvl::fx::test
