// The own delay (and its page), chorus and flanger, phaser and reverb.

#include <gtest/gtest.h>

#include <cmath>

#include "OwnEffectKit.h"
#include "fx/Delays.h"
#include "fx/Entries.h"
#include "fx/Phaser.h"
#include "fx/Reverb.h"

namespace orvl::fx::test {
namespace {

// Frames until the first output sample whose size passes `level`.
int firstAbove(std::vector<float> const& v, float level) {
    for (std::size_t i = 0; i < v.size(); ++i)
        if (std::fabs(v[i]) > level)
            return static_cast<int>(i);
    return -1;
}

std::vector<float> impulse(std::size_t n) {
    std::vector<float> v(n, 0.0f);
    v[0] = 1.0f;
    return v;
}

TEST(OwnDelay, TimesFromNoteTempoAndMilliseconds) {
    struct Case {
        float sr;
        double bpm;
        float sync, note, timeMs;
        double frames;
    } const cases[] = {
        {44100, 120, 1, 5, 250, 11025},            // 1/8 at 120: 0.25 s
        {44100, 90, 1, 8, 250, 29400},             // 1/4 at 90
        {44100, 120, 1, 1, 250, 44100.0 / 12},     // 1/16T
        {44100, 10, 1, 11, 250, 180810 - 4},       // 1/1 at 20 BPM is 12 s: the line's end
        {44100, 120, 1, 13.5f, 250, 88200},        // past the list: 1/1
        {44100, 120, 0, 5, 1, 44.1},               // TIME 1 ms
        {44100, 120, 0, 5, 0.01f, 2},              // never under 2 frames
        {48000, 120, 0.49f, 5, 500, 24000},        // SYNC below 0.5 is off
    };
    for (Case const& c : cases) {
        Fx fx(orvl_effect_delay(), c.sr);
        fx.ctx.bpm = c.bpm;
        fx.values = {c.sync, c.note, c.timeMs, 35, 30};
        fx.apply();
        EXPECT_NEAR(fx.as<Delay>().target, c.frames, 0.01) << c.bpm << " " << c.note << " " << c.timeMs;
    }
}

TEST(OwnDelay, EchoesOfAnImpulseDarkenAndFade) {
    Fx fx(orvl_effect_delay());
    fx.values = {0, 5, 100, 95, 100};  // 100 ms, most feedback, all wet
    fx.dsp->prepare(44100.0f);
    fx.apply();
    std::vector<float> out = fx.run(impulse(44100));
    EXPECT_EQ(firstAbove(out, 0.5f), 4410);
    double lastPeak = 2.0;
    for (int echo = 1; echo < 9; ++echo) {
        double const peak = peakOf(out, echo * 4410 - 20, echo * 4410 + 40);
        EXPECT_LT(peak, lastPeak) << echo;
        lastPeak = peak;
    }
    EXPECT_GT(lastPeak, 1e-3);
}

TEST(OwnDelay, ATimeChangeGlidesToTheTargetAndSnaps) {
    Fx fx(orvl_effect_delay());
    fx.values = {0, 5, 1000, 0, 30};
    fx.dsp->prepare(44100.0f);
    fx.apply();
    EXPECT_EQ(fx.as<Delay>().current, 44100.0);
    fx.set(2, 2000.0f);
    std::vector<float> L(4410), R(4410);
    fx.process(L, R);
    double const mid = fx.as<Delay>().current;
    EXPECT_GT(mid, 44100.0);
    EXPECT_LT(mid, 88200.0);
    EXPECT_NEAR(mid, 88200.0 - 44100.0 * std::exp(-2.4), 1.0);  // a 1/24 s time constant
    std::vector<float> L2(44100), R2(44100);
    fx.process(L2, R2);
    EXPECT_EQ(fx.as<Delay>().current, 88200.0) << "snapped once within 0.001 frames";
}

TEST(OwnDelay, PageEchoBars) {
    struct Case {
        float sync, note, time, feedback, mix;
        double tempo;
        int bars;
    } const cases[] = {
        {0, 5, 1, 95, 100, 120, 63},    // 1 ms with long feedback: at most 63 bars
        {0, 5, 2000, 95, 100, 600, 0},  // longer than the timeline: none
        {1, 5, 250, 0, 100, 120, 1},    // one echo without feedback
        {1, 5, 250, 50, 100, 120, 7},   // 1/8 over 4 beats: the 8th echo reaches the end
    };
    for (Case const& c : cases) {
        PageCanvas canvas(orvl_effect_delay());
        canvas.values = {c.sync, c.note, c.time, c.feedback, c.mix};
        Delay d;
        d.tempo.store(c.tempo);
        d.draw(canvas.view);
        int bars = 0;
        for (Draw const& f : canvas.of("fill"))
            bars += f.w == 4.0f && (f.argb & 0x00FFFFFFu) == (PageCanvas::color("accent") & 0x00FFFFFFu);
        EXPECT_EQ(bars, c.bars) << c.note << " " << c.time << " " << c.feedback;
    }

    // While SYNC is on the header shows the time; the NOTE row is bright, TIME dim.
    PageCanvas canvas(orvl_effect_delay());
    canvas.values = {1, 5, 250, 35, 30};
    Delay d;
    d.draw(canvas.view);
    auto header = [&](char const* text) {
        int n = 0;
        for (Draw const& t : canvas.texts(text))
            n += t.y == 0.0f;
        return n;
    };
    EXPECT_EQ(header("250 ms"), 1);
    canvas.draws.clear();
    canvas.values = {1, 11, 250, 35, 30};
    d.draw(canvas.view);
    EXPECT_EQ(header("2.00 s"), 1);
    canvas.draws.clear();
    canvas.values = {0, 5, 1500, 35, 30};
    d.draw(canvas.view);
    EXPECT_EQ(header("1.50 s"), 0) << "no time text while SYNC is off";
}

TEST(OwnModDelay, LinesAndFixedDelayAtDepthZero) {
    struct Case {
        EffectDef const& (*entry)();
        float sr;
        std::size_t line;
        int delay;  // frames at depth 0
    } const cases[] = {
        {orvl_effect_chorus, 44100, 2205, 529},  // 12 ms
        {orvl_effect_flanger, 44100, 2205, 52},  // 1.2 ms
        {orvl_effect_chorus, 48000, 2400, 576},
        {orvl_effect_chorus, 50, 4, 0},  // a tiny rate keeps 4 frames
    };
    for (Case const& c : cases) {
        Fx fx(c.entry(), c.sr);
        EXPECT_EQ(fx.as<ModDelay>().left.size(), c.line);
        if (c.delay == 0)
            continue;
        fx.set(1, 0.0f).set(2, 100.0f);
        std::vector<float> out = fx.run(impulse(2000));
        EXPECT_EQ(firstAbove(out, 0.05f), c.delay) << fx.def.id;
    }
}

TEST(OwnModDelay, FlangerFeedbackConvergesAndTheRightLeadsTheLeft) {
    Fx fx(orvl_effect_flanger());
    fx.set(2, 100.0f);
    std::vector<float> L(44100, 0.25f), R = L;
    fx.process(L, R);
    EXPECT_NEAR(L.back(), 0.25f / (1.0f - 0.6f), 0.01) << "a constant input settles at x / (1 - 0.6)";

    // The right channel's delay peaks a quarter period before the left's: with
    // a 1 Hz sweep the right line's impulse arrives latest at 0 s, the left's
    // at 0.25 s.
    auto arrival = [](double at, bool right) {
        Fx c(orvl_effect_chorus());
        c.set(0, 1.0f).set(1, 100.0f).set(2, 100.0f);
        auto const start = static_cast<std::size_t>(at * 44100.0);
        std::vector<float> L(start + 2000, 0.0f), R = L;
        (right ? R : L)[start] = 1.0f;
        c.process(L, R);
        return firstAbove(right ? R : L, 0.05f) - static_cast<int>(start);
    };
    EXPECT_GT(arrival(0.0, true), arrival(0.25, true));
    EXPECT_GT(arrival(0.25, false), arrival(0.0, false));
    EXPECT_NEAR(arrival(0.0, true), 44100 * 0.018, 2) << "12 ms plus the whole 6 ms sweep";
}

TEST(OwnPhaser, SweepAndMixes) {
    // DEPTH 0: both channels held at 200 Hz while the phase moves on.
    Fx fx(orvl_effect_phaser());
    fx.set(1, 0.0f);
    std::vector<float> L(1000), R(1000);
    fx.process(L, R);
    Phaser& p = fx.as<Phaser>();
    float const g = std::tan(3.14159265f * 200.0f / 44100.0f);
    EXPECT_NEAR(p.coefL, (g - 1) / (g + 1), 1e-6);
    EXPECT_NEAR(p.coefR, (g - 1) / (g + 1), 1e-6);
    EXPECT_GT(p.phase, 0.0f);

    // At 6 kHz the sweep stops at 0.45 x the rate.
    Fx low(orvl_effect_phaser(), 6000.0f);
    low.set(1, 100.0f);
    Phaser& q = low.as<Phaser>();
    q.phase = 1.5707964f;  // the top of the sweep
    q.snap = true;
    std::vector<float> a(1), b(1);
    low.process(a, b);
    float const cap = std::tan(3.14159265f * 0.45f);
    EXPECT_NEAR(q.coefL, (cap - 1) / (cap + 1), 2e-3);

    // A block of 0 frames only carries out a pending snap.
    Fx z(orvl_effect_phaser());
    Phaser& s = z.as<Phaser>();
    z.dsp->process(nullptr, nullptr, 0, z.ctx);
    EXPECT_FALSE(s.snap);
    EXPECT_EQ(s.phase, 0.0f);

    // MIX 100 is the allpass chain alone: its level equals the input's for a steady sine.
    Fx wet(orvl_effect_phaser());
    wet.set(1, 0.0f).set(2, 100.0f);
    std::vector<float> const in = sine(1000, 44100, 44100, 0.5);
    std::vector<float> const out = wet.run(in);
    double const ratio = rms(out, 22050) / rms(in, 22050);
    EXPECT_GE(ratio, 1.0 / 1.5 - 0.01) << "an allpass with half feedback: between 1/1.5 and 1/0.5";
    EXPECT_LE(ratio, 2.0 + 0.01);
}

TEST(OwnReverb, LinesSizesAndFeedback) {
    for (float sr : {8000.0f, 44100.0f, 96000.0f}) {
        Fx fx(orvl_effect_reverb(), sr);
        Reverb& r = fx.as<Reverb>();
        for (int s = 0; s < 3; ++s) {
            fx.set(0, static_cast<float>(s));
            for (DelayLine const& l : r.combL)
                EXPECT_GE(l.size(), 8u);
            for (DelayLine const& l : r.allR) {
                EXPECT_GE(l.size(), 8u);
                EXPECT_LE(l.size(), l.capacity());
            }
        }
    }
    Fx fx(orvl_effect_reverb());
    Reverb& r = fx.as<Reverb>();
    fx.set(0, 2.0f);
    EXPECT_EQ(r.combL[0].size(), 1339u);             // 1116 x 1.2
    EXPECT_EQ(r.combR[0].size(), 1366u);             // (1116 + 23) x 1.2
    EXPECT_EQ(r.combL[0].capacity(), 1339u + 1);     // sized for Large
    fx.set(1, 100.0f);
    EXPECT_FLOAT_EQ(r.feedback, 0.98f);
    fx.set(1, 0.0f).set(2, 100.0f);
    EXPECT_FLOAT_EQ(r.feedback, 0.7f);
    EXPECT_FLOAT_EQ(r.damp, 0.65f);
}

TEST(OwnReverb, ASizeChangeKeepsTheTailAndGrowingExposesZeros) {
    Fx fx(orvl_effect_reverb());
    fx.set(0, 0.0f).set(3, 100.0f);
    std::vector<float> L = noise(4410, 9), R = L;
    fx.process(L, R);
    Reverb& r = fx.as<Reverb>();
    std::size_t const oldLen = r.combL[3].size();
    fx.set(0, 2.0f);
    std::size_t const newLen = r.combL[3].size();
    ASSERT_GT(newLen, oldLen);
    for (std::size_t i = oldLen; i < newLen; ++i)
        ASSERT_EQ(r.combL[3].samples()[i], 0.0f);
    std::vector<float> quiet(2048, 0.0f), q2 = quiet;
    fx.process(quiet, q2);
    EXPECT_GT(rms(quiet), 1e-4) << "the tail rings on";

    // Stable at full decay: silence after a burst dies away.
    Fx full(orvl_effect_reverb());
    full.set(1, 100.0f).set(3, 100.0f).set(2, 0.0f);
    std::vector<float> a = noise(4410, 3), b = a;
    full.process(a, b);
    double level = 0.0;
    for (int block = 0; block < 60; ++block) {
        std::vector<float> s(4410, 0.0f), s2 = s;
        full.process(s, s2);
        level = rms(s);
    }
    EXPECT_LT(level, 0.02);
}

}  // namespace
}  // namespace orvl::fx::test
