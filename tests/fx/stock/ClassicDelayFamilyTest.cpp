// The Classic delays with processors of their own: Multi-Tap's taps, pans
// and feedback tap, Ping Pong's bounce between the channels, and Tape
// Sync's heads, clamps, loop gain and wow and flutter measured from a
// delayed sine's phase.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/stock/ClassicMultiTap.h"
#include "fx/stock/ClassicPingPong.h"
#include "fx/stock/ClassicTapeSync.h"

namespace orvl::fx::test {
namespace {

constexpr float k100Ms = 0.049049f;

// Values between steps: v for the whole number n of lo .. hi.
float stepValue(int n, int lo, int hi) { return (static_cast<float>(n - lo) + 0.5f) / static_cast<float>(hi - lo + 1); }
float msValue(int ms) { return stepValue(ms, 2, 2000); }

// The energy of x over [from, to).
double energy(std::vector<float> const& x, std::size_t from, std::size_t to) {
    double e = 0.0;
    for (std::size_t i = from; i < to && i < x.size(); ++i)
        e += static_cast<double>(x[i]) * x[i];
    return e;
}

TEST(ClassicMultiTap, TheDefaultsEchoEveryHundredMilliseconds) {
    // Three taps at 100 ms, centred, gain 0.25 each: the first echo 0.75 of
    // the delayed mono sum, each repeat a quarter of the one before (fed
    // back unfiltered from tap 1), mixed half and half.
    Rendered const y = impulseResponse(*orvl_effect_stock_delay_multitap(), {}, 4 * 4410 + 10);
    EXPECT_FLOAT_EQ(y.l[0], 0.5f);
    float level = 0.5f * 0.75f;
    for (std::size_t k = 1; k <= 3; ++k, level *= 0.25f) {
        EXPECT_NEAR(y.l[k * 4410], level, 1e-7f) << k;
        EXPECT_NEAR(y.r[k * 4410], level, 1e-7f) << k;
    }
    EXPECT_NEAR(energy(y.l, 1, 4410) + energy(y.l, 4411, 8820), 0.0, 1e-12);
}

TEST(ClassicMultiTap, ThePanLaw) {
    // Tap 1 alone at gain 1, all wet: PAN sends it left, right or both.
    struct Case {
        float pan, left, right;
    } const cases[] = {{0.0f, 1.0f, 0.0f}, {0.25f, 1.0f, 0.5f}, {0.5f, 1.0f, 1.0f}, {0.75f, 0.5f, 1.0f}, {1.0f, 0.0f, 1.0f}};
    EffectDef const& def = *orvl_effect_stock_delay_multitap();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pan);
        Rendered const y = impulseResponse(
            def, {{0, 1.0f}, {4, 0.0f}, {5, c.pan}, {9, 1.0f}, {10, 0.0f}, {11, 0.0f}}, 4500);
        EXPECT_NEAR(y.l[4410], c.left, 1e-6f);
        EXPECT_NEAR(y.r[4410], c.right, 1e-6f);
    }
}

TEST(ClassicMultiTap, TheLongestTapFeedsBack) {
    struct Case {
        int t1, t2, t3;
        int tap;
    } const cases[] = {{100, 100, 100, 0}, {100, 200, 200, 1}, {300, 200, 300, 0},
                       {100, 100, 200, 2}, {200, 100, 200, 0}, {50, 900, 800, 1}};
    for (Case const& c : cases) {
        Fx fx(*orvl_effect_stock_delay_multitap());
        fx.values[1] = msValue(c.t1);
        fx.values[2] = msValue(c.t2);
        fx.values[3] = msValue(c.t3);
        fx.apply();
        EXPECT_EQ(fx.as<StockDelayMultiTap>().feedbackTap(), c.tap) << c.t1 << " " << c.t2 << " " << c.t3;
    }
    // At equal times the repeats come from tap 1: with only tap 3 heard
    // (the others at gain 0), the second echo is still fed back.
    Rendered const y = impulseResponse(*orvl_effect_stock_delay_multitap(),
                                       {{0, 1.0f}, {4, 0.5f}, {9, 0.0f}, {10, 0.0f}, {11, 1.0f}}, 9000);
    EXPECT_NEAR(y.l[4410], 1.0f, 1e-6f);
    EXPECT_NEAR(y.l[8820], 0.5f, 1e-6f);
}

TEST(ClassicMultiTap, FullFeedbackHoldsItsLevel) {
    // FEEDBACK 100, DAMPING 100 and loud noise: once the line holds only
    // fed-back samples, every one is within +-1, so the taps never exceed
    // their gains, and the repeats go on.
    std::vector<float> l = noise(4410 * 3, 9, 2.0f), r = noise(4410 * 3, 10, 2.0f);
    l.resize(4410 * 30, 0.0f);
    r.resize(l.size(), 0.0f);
    Rendered const y = runPlugin(*orvl_effect_stock_delay_multitap(), {{0, 1.0f}, {4, 1.0f}}, l, r);
    float const after = peakOf(y.l, 4410 * 5);
    EXPECT_LE(after, 0.75f + 1e-6f);
    EXPECT_GT(after, 0.3f) << "the repeats sustain";
}

TEST(ClassicMultiTap, GlidesAndTail) {
    Fx fx(*orvl_effect_stock_delay_multitap(), 48000);
    fx.values[1] = 1.0f;  // 2000 ms
    fx.dsp->prepare(48000);
    fx.apply();
    EXPECT_NEAR(fx.dsp->tail(), 96000.0 / 48000 + 0.25, 1e-9);

    // The first set after prepare jumps; 100 ms to 1000 ms then glides, 63 %
    // of the way after 45 ms.
    Fx moving(*orvl_effect_stock_delay_multitap());
    EXPECT_EQ(moving.as<StockDelayMultiTap>().lineSize(), 92609u);
    EXPECT_EQ(moving.as<StockDelayMultiTap>().currentDelay(0), 4410.0);
    moving.set(1, msValue(1000));
    std::vector<float> l(1985, 0.0f), r(1985, 0.0f);
    moving.process(l, r);
    EXPECT_NEAR((moving.as<StockDelayMultiTap>().currentDelay(0) - 4410.0) / 39690.0, 0.632, 2e-3);
    EXPECT_EQ(moving.as<StockDelayMultiTap>().currentDelay(1), 4410.0) << "the other taps stay";
}

TEST(ClassicPingPong, EchoesBounceBetweenTheChannels) {
    struct Case {
        char const* what;
        Values values;
        std::vector<float> inL, inR;
        // Echo levels at 100, 200, 300 and 400 ms: left, right, left, right.
        float levels[4];
    } const cases[] = {
        {"the defaults", {}, {1.0f}, {1.0f}, {0.5f, 0.5f, 0.125f, 0.125f}},
        {"FEEDBACK 0: one echo each", {{3, 0.0f}}, {1.0f}, {1.0f}, {0.5f, 0.5f, 0.0f, 0.0f}},
        {"DAMPING 0: the first echoes alone", {{4, 0.0f}}, {1.0f}, {1.0f}, {0.5f, 0.5f, 0.0f, 0.0f}},
        {"a right-only input starts on the left", {}, {0.0f}, {1.0f}, {0.25f, 0.25f, 0.0625f, 0.0625f}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> l(4 * 4410 + 10, 0.0f), r = l;
        l[0] = c.inL[0];
        r[0] = c.inR[0];
        Rendered const y = runPlugin(*orvl_effect_stock_delay_pingpong(), c.values, l, r);
        for (std::size_t k = 1; k <= 4; ++k) {
            bool const left = k % 2 == 1;
            EXPECT_NEAR((left ? y.l : y.r)[k * 4410], c.levels[k - 1], 1e-6f) << k;
            EXPECT_NEAR((left ? y.r : y.l)[k * 4410], 0.0f, 1e-6f) << k;
        }
    }
    // TIME L 100 ms and TIME R 50 ms: left at 100, right at 150, left at 250.
    Rendered const y = impulseResponse(*orvl_effect_stock_delay_pingpong(), {{0, 1.0f}, {2, msValue(50)}}, 12000);
    EXPECT_NEAR(y.l[4410], 1.0f, 1e-6f);
    EXPECT_NEAR(y.r[6615], 1.0f, 1e-6f);
    EXPECT_NEAR(y.l[11025], 0.25f, 1e-6f);
}

TEST(ClassicPingPong, GlidesAndTail) {
    Fx fx(*orvl_effect_stock_delay_pingpong(), 48000);
    fx.values[1] = 1.0f;
    fx.dsp->prepare(48000);
    fx.apply();
    EXPECT_NEAR(fx.dsp->tail(), 2.25, 1e-9);

    Fx moving(*orvl_effect_stock_delay_pingpong());
    EXPECT_EQ(moving.as<StockDelayPingPong>().lineSize(), 92609u);
    EXPECT_EQ(moving.as<StockDelayPingPong>().currentDelay(1), 4410.0) << "the first set jumps";
    moving.set(2, msValue(1000));
    std::vector<float> l(1985, 0.0f), r(1985, 0.0f);
    moving.process(l, r);
    EXPECT_NEAR((moving.as<StockDelayPingPong>().currentDelay(1) - 4410.0) / 39690.0, 0.632, 2e-3);
}

// ---- Tape Sync ----

enum Tape : std::uint32_t { kDryWet, kTime, kFeedback, kRamp, kHead1, kHead2, kHead3, kHead4, kTone, kSpread, kWow };

TEST(ClassicTapeSync, FourHeadsAtOneToFourTimesTheDelay) {
    // At 120 bpm and "1/4": heads at 0.5, 1, 1.5 and 2 s. Every head reads
    // the same recorded impulse (through the DC blocker and TONE), so each
    // echo carries the same energy and starts on its frame.
    std::size_t const d = 22050;
    Rendered const y = impulseResponse(
        orvl_effect_stock_delay_tape_sync(),
        {{kDryWet, 1.0f}, {kFeedback, 0.0f}, {kHead2, 1.0f}, {kHead3, 1.0f}, {kHead4, 1.0f}, {kSpread, 0.0f},
         {kWow, 0.0f}},
        4 * d + 2000);
    double const first = energy(y.l, d, d + 2000);
    ASSERT_GT(first, 0.1);
    EXPECT_EQ(y.l[d - 1], 0.0f);
    for (std::size_t k = 1; k <= 4; ++k) {
        EXPECT_NEAR(energy(y.l, k * d, k * d + 2000) / first, 1.0, 1e-3) << "head " << k;
        EXPECT_LT(energy(y.l, k * d - 2000, k * d), 1e-9 * first) << "nothing before head " << k;
        EXPECT_NE(y.l[k * d], 0.0f);
    }
}

TEST(ClassicTapeSync, AHeadPastTheTapeStaysAtItsEnd) {
    // 8 kHz, 30 bpm, "1": 8 s a head. The tape holds 192800 frames: head 3
    // (24 s, 192000 frames) reads its own place, head 4 (32 s) the tape's
    // end, 192796 frames back.
    double const rate = 8000;
    Instance fx(orvl_effect_stock_delay_tape_sync(), rate);
    setValues(fx, {{kDryWet, 1.0f}, {kTime, 0.0f}, {kFeedback, 0.0f}, {kHead1, 0.0f}, {kHead3, 1.0f},
                   {kHead4, 1.0f}, {kSpread, 0.0f}, {kWow, 0.0f}});
    TransportScript script;
    script.rate = rate;
    script.bpm = 30;
    script.stopAt = 0;  // stopped: the tempo alone
    std::vector<float> l(193500, 0.0f), r = l;
    l[0] = r[0] = 1.0f;
    runScript(fx, script, l, r, 1024);
    EXPECT_EQ(energy(l, 0, 192000), 0.0);
    EXPECT_GT(energy(l, 192000, 192100), 0.1) << "head 3";
    EXPECT_LT(energy(l, 192200, 192796), 1e-9);
    EXPECT_GT(energy(l, 192796, 192900), 0.1) << "head 4 at the tape's end";
}

TEST(ClassicTapeSync, TempoAndTimes) {
    struct Case {
        double bpm;
        float time;
        double target;
    } const cases[] = {
        {120, 0.375f, 22050},   // "1/4"
        {0, 0.99f, 496125},     // "1/16." at 1 bpm: 11.25 s
        {-3, 0.875f, 529200},   // "1/16": held at 12 s
        {20, 0.0f, 529200},     // "1" at 20 bpm: 12 s
    };
    for (Case const& c : cases) {
        Fx fx(orvl_effect_stock_delay_tape_sync());
        fx.ctx.bpm = c.bpm;
        fx.values[kTime] = c.time;
        fx.dsp->prepare(44100);
        fx.apply();
        EXPECT_NEAR(fx.as<StockDelayTapeSync>().targetDelay(), c.target, 1e-6) << c.bpm;
        EXPECT_EQ(fx.as<StockDelayTapeSync>().currentDelay(), fx.as<StockDelayTapeSync>().targetDelay());
    }
    EXPECT_EQ(Fx(orvl_effect_stock_delay_tape_sync()).as<StockDelayTapeSync>().tapeSize(), 1062810u);
    // All heads at 0: the input times 1 - mix, and the tail the first head's
    // delay plus 0.3 s.
    Fx silent(orvl_effect_stock_delay_tape_sync());
    silent.set(kHead1, 0.0f);
    EXPECT_NEAR(silent.dsp->tail(), 0.5 + 0.3, 1e-9);
    std::vector<float> l = noise(30000, 5), r = noise(30000, 6);
    std::vector<float> const wantL = l;
    silent.process(l, r);
    for (std::size_t i = 0; i < l.size(); ++i)
        ASSERT_FLOAT_EQ(l[i], wantL[i] * 0.5f) << i;
}

TEST(ClassicTapeSync, FeedbackIsDividedAmongTheHeads) {
    // FEEDBACK 100 with heads 1 and 2 at 100: loop gain 1, not 2. A short
    // 1 kHz burst recorded as R(0) returns at pass k as R(k-1) + R(k-2),
    // with R(k) = G (R(k-1) + R(k-2)) / 2 and G the DC blocker and TONE at
    // 1 kHz: it settles near 4/3 of the first echo instead of growing.
    std::size_t const d = 22050, burst = 441;
    double const rate = 44100, hz = 1000;
    std::vector<float> l(14 * d, 0.0f);
    std::vector<float> const tone = sine(hz, rate, burst, 0.05);
    std::copy(tone.begin(), tone.end(), l.begin());
    Rendered const y = runPlugin(orvl_effect_stock_delay_tape_sync(),
                                 {{kDryWet, 1.0f}, {kFeedback, 1.0f}, {kHead2, 1.0f}, {kTone, 1.0f}, {kSpread, 0.0f},
                                  {kWow, 0.0f}},
                                 l, l);
    auto const pass = [&](std::size_t k) { return goertzel(y.l, hz, rate, k * d, k * d + burst); };
    double const first = pass(1);
    ASSERT_GT(first, 0.04);

    std::complex<double> const z1 = std::polar(1.0, -2.0 * 3.141592653589793 * hz / rate);
    double const c = 1.0 - std::exp(-376.99112 / rate);
    std::complex<double> const g = (1.0 - c / (1.0 - (1.0 - c) * z1)) * response(rbj::lowPass(12800, 0.8, rate), hz, rate);
    std::complex<double> r2 = 0.0, r1 = 1.0;  // R(k - 2), R(k - 1)
    for (std::size_t k = 1; k <= 13; ++k) {
        double const want = std::abs(r1 + r2);
        EXPECT_NEAR(pass(k) / first, want, 0.025 * want) << "pass " << k;
        std::complex<double> const next = g * (r1 + r2) / 2.0;
        r2 = r1;
        r1 = next;
    }
    EXPECT_GT(pass(13) / first, 1.2) << "the repeats go on";
    EXPECT_LT(pass(13) / first, 4.0 / 3.0);
}

// The delay of a sine through the tape, frame by frame: its phase against
// the carrier over windows of one period, unwrapped, in frames.
std::vector<double> delayTrack(std::vector<float> const& y, std::size_t period, std::size_t from) {
    std::vector<double> out;
    double last = 0.0, offset = 0.0;
    double const w = 2.0 * 3.141592653589793 / static_cast<double>(period);
    for (std::size_t at = from; at + period <= y.size(); at += period) {
        double re = 0.0, im = 0.0;
        for (std::size_t i = at; i < at + period; ++i) {
            re += y[i] * std::cos(w * static_cast<double>(i));
            im += y[i] * std::sin(w * static_cast<double>(i));
        }
        double phase = std::atan2(re, im);  // sin(w (i - D)) has phase -w D
        if (!out.empty()) {
            while (phase + offset - last > 3.141592653589793)
                offset -= 2.0 * 3.141592653589793;
            while (phase + offset - last < -3.141592653589793)
                offset += 2.0 * 3.141592653589793;
        }
        last = phase + offset;
        out.push_back(-last / w);
    }
    return out;
}

TEST(ClassicTapeSync, WowAndFlutterSwingTheHeads) {
    // At 12 kHz, head 1 alone, a 300 Hz sine through the tape: the delay the
    // output's phase shows swings 1.5 ms at 0.6 Hz and 0.1 ms at 6 Hz at
    // WOW/FLUTTER 100, and holds still at 0. The track has 300 points a
    // second; 1000 of them are whole periods of both.
    double const rate = 12000;
    std::size_t const period = 40;
    std::vector<float> const in = sine(rate / period, rate, static_cast<std::size_t>(rate * 4.5), 0.5);
    struct Case {
        float amount;
        double wow, flutter;  // in frames
    } const cases[] = {{1.0f, 0.0015 * rate, 0.0001 * rate}, {0.0f, 0.0, 0.0}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.amount);
        Rendered const y = runPlugin(orvl_effect_stock_delay_tape_sync(),
                                     {{kDryWet, 1.0f}, {kFeedback, 0.0f}, {kTone, 1.0f}, {kWow, c.amount}}, in, in,
                                     rate);
        // From 1 s: the half-second delay is full and the filters settled.
        std::vector<double> const track = delayTrack(y.l, period, static_cast<std::size_t>(rate));
        ASSERT_GE(track.size(), 1000u);
        std::vector<float> series(track.begin(), track.begin() + 1000);
        double const frameRate = rate / static_cast<double>(period);
        EXPECT_NEAR(goertzel(series, 0.6, frameRate), c.wow, 0.03 * c.wow + 0.01);
        EXPECT_NEAR(goertzel(series, 6.0, frameRate), c.flutter, 0.05 * c.flutter + 0.01);
    }
}

TEST(ClassicTapeSync, TheOscillatorsStayOnTheirCircle) {
    Fx fx(orvl_effect_stock_delay_tape_sync());
    std::vector<float> l(1024, 0.0f), r(1024, 0.0f);
    for (int block = 0; block < 2000; ++block)
        fx.process(l, r);
    EXPECT_NEAR(fx.as<StockDelayTapeSync>().wowRadius(), 1.0f, 1e-6f);
    std::vector<float> none;
    fx.process(none, none);
    EXPECT_NEAR(fx.as<StockDelayTapeSync>().wowRadius(), 1.0f, 1e-6f);
}

}  // namespace
}  // namespace orvl::fx::test
