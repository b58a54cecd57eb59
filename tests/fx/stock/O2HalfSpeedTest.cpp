// The O2 Half Speed: a ramp played back at half speed from each loop start
// on the song's grid (also across a transport loop jump), the crossfade's
// equal-power gains, ON off passing the input exactly while the rings
// record, the loop and ring sizes, the fades and the tail.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/stock/ClassicMod.h"
#include "fx/stock/O2HalfSpeed.h"

namespace orvl::fx::test {
namespace {

using H = StockHalfSpeed;

constexpr double kRamp = 1e-6;  // the ramp's rise a frame

std::vector<float> ramp(std::size_t frames) {
    std::vector<float> out(frames);
    for (std::size_t t = 0; t < frames; ++t)
        out[t] = static_cast<float>(kRamp * static_cast<double>(t));
    return out;
}

// The frames a crossfade of the default LOOP FADE (4.9 ms) lasts, and a few more.
constexpr std::uint64_t kFadeFrames = 220;

// Every frame outside the crossfades plays the ramp from where its loop
// (on the song's grid) began, at half speed.
void expectHalfSpeed(TransportScript const& script, std::vector<float> const& out, std::uint64_t from) {
    double const loop = 88200;  // 1 Bar at 120 bpm in 4/4, 44.1 kHz
    std::int64_t cycle = INT64_MIN;
    std::uint64_t since = 0, checked = 0;
    for (std::uint64_t t = 0; t < out.size(); ++t) {
        double const x = script.beatAt(t) / 4.0;
        auto const c = static_cast<std::int64_t>(std::floor(x));
        if (c != cycle) {
            cycle = c;
            since = 0;
        }
        if (t >= from && since >= kFadeFrames) {
            double const p = (x - std::floor(x)) * loop;
            // Before the first frame the rings hold silence.
            double const from = static_cast<double>(t) - 0.5 * p;
            ASSERT_NEAR(out[t], from < 2 ? 0.0 : kRamp * from, 3e-6) << "frame " << t;
            ++checked;
        }
        ++since;
    }
    EXPECT_GT(checked, out.size() / 2);
}

TEST(O2HalfSpeed, ARampComesBackAtHalfSpeedFromEachLoopStart) {
    TransportScript script;  // 120 bpm, 4/4, from beat 0
    std::vector<float> l = ramp(4 * 88200 + 40000), r = l;
    Instance fx(*orvl_effect_stock_half_speed(), 44100);
    runScript(fx, script, l, r, 256);
    expectHalfSpeed(script, l, 0);
    EXPECT_EQ(l, r);
}

TEST(O2HalfSpeed, LoopsKeepToTheSongAcrossALoopJump) {
    TransportScript script;
    script.start = 1.0;
    script.loopFrom = 2.0;  // a sequence loop that is no whole number of bars
    script.loopTo = 10.0;
    std::vector<float> l = ramp(5 * 88200), r = l;
    Instance fx(*orvl_effect_stock_half_speed(), 44100);
    runScript(fx, script, l, r, 512);
    expectHalfSpeed(script, l, 0);
}

TEST(O2HalfSpeed, OffPassesTheInputWhileTheRingsRecord) {
    Fx fx(*orvl_effect_stock_half_speed());
    fx.ctx.playing = true;
    fx.set(H::kOn, 0.0f).set(H::kHpf, 0.5f).set(H::kLpf, 0.3f).set(H::kBand, 1.0f);
    fx.dsp->prepare(44100);  // ON 0 from the start
    fx.apply();
    std::size_t const frames = 690 * 256, on = 57344;
    std::vector<float> const in = ramp(frames);
    std::vector<float> out(frames), other(frames);
    for (std::size_t at = 0; at < frames; at += 256) {
        if (at == on)
            fx.set(H::kOn, 1.0f).set(H::kHpf, 0.0f).set(H::kLpf, 1.0f).set(H::kBand, 0.0f);
        fx.ctx.beat = static_cast<double>(at) * 2.0 / 44100.0;
        std::vector<float> l(in.begin() + static_cast<long>(at), in.begin() + static_cast<long>(at + 256)), r = l;
        fx.process(l, r);
        std::copy(l.begin(), l.end(), out.begin() + static_cast<long>(at));
    }
    for (std::size_t t = 0; t < on; ++t)
        ASSERT_EQ(out[t], in[t]) << "frame " << t << ": not even the filters act";
    // Switched on mid-loop while playing: the tap starts at the song's loop
    // phase, in audio recorded while the effect was off.
    for (std::size_t t = on + 100; t < 88200; ++t) {
        double const p = static_cast<double>(t);  // the first loop began at frame 0
        ASSERT_NEAR(out[t], kRamp * (p - 0.5 * p), 1e-6) << "frame " << t;
    }
    EXPECT_LT(out[on + 100], in[on - 20000]) << "from before the switch";
}

TEST(O2HalfSpeed, TheCrossfadeIsEqualPower) {
    for (float c = 0.0f; c <= 1.0f; c += 1.0f / 512) {
        float in = 0, out = 0;
        H::tapGains(c, in, out);
        ASSERT_NEAR(in * in + out * out, 1.0f, 4e-4f) << c;
        ASSERT_NEAR(in, std::sin(c * 1.5707963f), 2e-4f);
    }
    // Stopped, a "1/16" loop (5512.5 frames) of a steady input: each
    // restart reads the same value from both taps, so the output is the sum
    // of the two gains at the crossfade's progress.
    Fx fx(*orvl_effect_stock_half_speed());
    fx.set(H::kLength, 0.0f);
    std::vector<float> l(7000, 0.5f), r = l;
    fx.process(l, r);
    double const step = 1.0 / (std::pow(200.0, 0.3) * 44.1);
    for (int k = 0; k < 216; ++k) {
        float newGain = 0, oldGain = 0;
        H::tapGains(static_cast<float>(k * step), newGain, oldGain);
        ASSERT_NEAR(l[5513 + static_cast<std::size_t>(k)], 0.5 * (newGain + oldGain), 2e-5) << k;
    }
    EXPECT_FLOAT_EQ(l[5513 + 230], 0.5f);
    EXPECT_FLOAT_EQ(l[5512], 0.5f);
    // The crossfade never takes more than half the loop: "1/16" at 999 bpm
    // (662 frames) with LOOP FADE 200 ms crossfades over 331.
    Fx fast(*orvl_effect_stock_half_speed());
    fast.ctx.bpm = 999;
    fast.set(H::kLength, 0.0f).set(H::kLoopFade, 1.0f);
    std::vector<float> a(1), b(1);
    int restart = -1, done = -1;
    for (int n = 0; n < 2000 && done < 0; ++n) {
        fast.process(a, b);
        float const xf = fast.as<H>().crossfade();
        if (restart < 0 && xf > 0.0f && xf < 1.0f)
            restart = n;
        if (restart >= 0 && xf >= 1.0f)
            done = n;
    }
    EXPECT_EQ(restart, 663) << "the first frame past 662.16";
    EXPECT_NEAR(done - restart, 331, 1);
}

TEST(O2HalfSpeed, LoopAndRingSizes) {
    struct Case {
        double bpm;
        float length;
        double frames;
    } const cases[] = {
        {120, 0.77f, 88200},
        {20, 1.0f, 1389260},  // "4 Bars" (48 s) held to what the ring keeps
        {999, 0.0f, 0.25 * 60 / 999.0f * 44100.0},
        {60, 6.0f / 14, 44100},
        {120, 13.0f / 14, 176400},  // "2 Bars"
        {120, 12.0f / 14, 132300},  // "1.5 Bars"
    };
    for (Case const& c : cases) {
        Fx fx(*orvl_effect_stock_half_speed());
        fx.ctx.bpm = c.bpm;
        fx.set(H::kLength, c.length);
        // Seconds per beat are single precision.
        EXPECT_NEAR(fx.as<H>().loopLength(), c.frames, 1e-4) << c.bpm << " " << c.length;
        if (c.bpm == 20) {
            EXPECT_EQ(fx.as<H>().loopLength(), 1389260.0);
        }
    }
    for (auto const& [rate, size] : {std::pair{44100.0f, 1u << 20}, {48000.0f, 1u << 20}, {96000.0f, 1u << 21}}) {
        H h;
        h.prepare(rate);
        EXPECT_EQ(h.ringSize(), size) << rate;
    }
    // A 3/4 bar while playing remakes the bar-long loop at the next block.
    Fx fx(*orvl_effect_stock_half_speed());
    fx.ctx.playing = true;
    fx.ctx.barBeats = 3.0;
    std::vector<float> l(64), r(64);
    fx.process(l, r);
    EXPECT_DOUBLE_EQ(fx.as<H>().loopLength(), 66150);
}

TEST(O2HalfSpeed, FadesAndTail) {
    struct Case {
        char const* name;
        float value;
        double frames;  // at 120 bpm, 44.1 kHz
    } const cases[] = {{"Hard", 0.0f, 88.2}, {"Soft", 0.125f, 1323}, {"1/4", 0.5f, 22050}, {"1 Bar", 0.75f, 88200}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Fx fx(*orvl_effect_stock_half_speed());
        fx.set(H::kOn, 0.0f).set(H::kFadeIn, c.value).set(H::kFadeOut, c.value);
        fx.dsp->prepare(44100);
        fx.apply();
        H const& h = fx.as<H>();
        EXPECT_EQ(h.gain(), 0.0f);
        EXPECT_EQ(fx.dsp->tail(), 0.05) << "off and silent";
        fx.set(H::kOn, 1.0f);
        std::vector<float> a(1), b(1);
        long n = 0;
        while (h.gain() < 1.0f && n < 200000) {
            fx.process(a, b);
            ++n;
        }
        EXPECT_NEAR(static_cast<double>(n), std::ceil(c.frames), 0.003 * c.frames + 1) << "fade in";
        EXPECT_NEAR(fx.dsp->tail(), 2.3, 1e-6) << "one loop and 0.3 s";
        fx.set(H::kOn, 0.0f);
        n = 0;
        while (h.active() && n < 200000) {
            fx.process(a, b);
            ++n;
        }
        EXPECT_NEAR(static_cast<double>(n), std::ceil(c.frames), 0.003 * c.frames + 1) << "fade out";
        EXPECT_EQ(fx.dsp->tail(), 0.05);
    }
}

}  // namespace
}  // namespace orvl::fx::test
