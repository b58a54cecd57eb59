// The own crushers and colouring effects: bit crusher, decimator,
// distortion, tape, vintage sampler and vinyl.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "OwnEffectKit.h"
#include "fx/Colour.h"
#include "fx/Entries.h"
#include "fx/LoFi.h"

namespace orvl::fx::test {
namespace {

// A ramp over -1.2 .. 1.2 in fine steps.
std::vector<float> ramp(std::size_t n = 20001) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = -1.2f + 2.4f * static_cast<float>(i) / static_cast<float>(n - 1);
    return v;
}

TEST(OwnBitCrusher, LevelsRoundingAndMix) {
    struct Case {
        float bits;
        std::size_t levels;
    } const cases[] = {{8, 257}, {1, 3}, {0, 3}, {16, 65537}, {20, 65537}, {4, 17}};
    for (Case const& c : cases) {
        Fx fx(orvl_effect_bit_crusher());
        fx.set(0, c.bits);
        std::vector<float> const out = fx.run(ramp(200001));
        std::set<float> distinct(out.begin(), out.end());
        EXPECT_EQ(distinct.size(), c.levels) << c.bits;
        EXPECT_EQ(*distinct.begin(), -1.0f);
        EXPECT_EQ(*distinct.rbegin(), 1.0f);
    }
    struct Point {
        float bits, mix, in, out;
    } const points[] = {
        {8, 100, 0.5f / 128.0f, 1.0f / 128.0f},     // half a step moves away from zero
        {8, 100, -0.5f / 128.0f, -1.0f / 128.0f},
        {8, 100, 1.7f, 1.0f},                        // clamped
        {8, 0, 1.7f, 1.7f},                          // dry passes beyond +-1
        {8, 50, 0.3f / 128.0f, 0.15f / 128.0f},      // halfway to the grid point 0
        {16, 100, 1.0f / 65536.0f, 1.0f / 32768.0f},
    };
    for (Point const& p : points) {
        Fx fx(orvl_effect_bit_crusher());
        fx.set(0, p.bits).set(1, p.mix);
        std::vector<float> L(4, p.in), R = L;
        fx.process(L, R);
        EXPECT_FLOAT_EQ(L[3], p.out) << p.bits << " " << p.mix << " " << p.in;
    }
}

// Lengths of the runs of equal output samples.
int firstSound(std::vector<float> const& v) {
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] != 0.0f)
            return static_cast<int>(i);
    return -1;
}

std::vector<int> holds(std::vector<float> const& v) {
    std::vector<int> out;
    int run = 1;
    for (std::size_t i = 1; i < v.size(); ++i) {
        if (v[i] == v[i - 1]) {
            ++run;
        } else {
            out.push_back(run);
            run = 1;
        }
    }
    return out;
}

TEST(OwnDecimator, HoldPatterns) {
    struct Case {
        float rate, sr;
        std::set<int> lengths;
    } const cases[] = {
        {11025, 44100, {4}},
        {11025, 48000, {4, 5}},
        {22050, 44100, {2}},
        {500, 44100, {88, 89}},
    };
    for (Case const& c : cases) {
        Fx fx(orvl_effect_decimator(), c.sr);
        fx.set(0, c.rate);
        std::vector<float> in(20000);
        for (std::size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<float>(i) / 20000.0f;  // every frame different
        std::vector<float> L = in, R = in;
        fx.process(L, R);
        EXPECT_EQ(L[0], in[0]) << "the first frame is taken at once";
        std::vector<int> h = holds(L);
        h.pop_back();           // the last run may be cut off
        h.erase(h.begin());     // and the first starts from the phase prepare left
        EXPECT_EQ(std::set<int>(h.begin(), h.end()), c.lengths) << c.rate << " at " << c.sr;
        EXPECT_EQ(L, R) << "both channels taken on the same frame";
    }
    // MIX 50 averages the held and the current sample.
    Fx fx(orvl_effect_decimator());
    fx.set(1, 50.0f);
    std::vector<float> L = {0.0f, 1.0f, 1.0f, 1.0f, 1.0f}, R = L;
    fx.process(L, R);
    EXPECT_FLOAT_EQ(L[1], 0.5f);
    EXPECT_FLOAT_EQ(L[4], 1.0f);
}

TEST(OwnDistortion, DriveMakeupAndTone) {
    // Small signals at DRIVE 0 gain about 1.082 (0.5 / tanh(0.5)).
    Fx soft(orvl_effect_distortion());
    soft.set(0, 0.0f).set(1, 100.0f);
    std::vector<float> const in = sine(200, 44100, 44100, 0.001);
    std::vector<float> const out = soft.run(in);
    EXPECT_NEAR(rms(out, 22050) / rms(in, 22050), 0.5 / std::tanh(0.5), 0.01);

    // DRIVE 40: nearly square, peaks near +-0.5 before the filter.
    Fx hard(orvl_effect_distortion());
    hard.set(0, 40.0f).set(1, 100.0f);
    std::vector<float> const sq = hard.run(sine(100, 44100, 44100, 0.9));
    float const peak = peakOf(sq, 22050);
    EXPECT_NEAR(peak, 0.5f, 0.06f);

    // The same TONE again leaves the filter state alone.
    Distortion& d = hard.as<Distortion>();
    float const z = d.left.z1;
    kit::Biquad const before = d.tone;
    hard.set(1, 100.0f);
    EXPECT_EQ(d.left.z1, z);
    EXPECT_EQ(d.tone.b0, before.b0);
    hard.set(1, 0.0f);
    EXPECT_NE(d.tone.b0, before.b0);
    EXPECT_EQ(d.left.z1, z) << "a new tone keeps the state";
}

TEST(OwnTape, DelaySaturationAndHiss) {
    // WOW 0 and NOISE 0: two frames late, gain 1 / tanh(1) for small signals.
    Fx fx(orvl_effect_tape());
    fx.set(0, 0.0f).set(1, 0.0f).set(2, 0.0f);
    std::vector<float> in(64, 0.0f);
    in[10] = 0.001f;
    std::vector<float> const out = fx.run(in);
    EXPECT_EQ(firstSound(out), 12);
    Fx level(orvl_effect_tape());
    level.set(0, 0.0f).set(1, 0.0f).set(2, 0.0f);
    std::vector<float> const s = sine(300, 44100, 44100, 0.001);
    EXPECT_NEAR(rms(level.run(s), 22050) / rms(s, 22050), 1.0 / std::tanh(1.0), 0.01);

    // The curve is not mirrored.
    Fx a(orvl_effect_tape()), b(orvl_effect_tape());
    for (Fx* f : {&a, &b})
        f->set(0, 100.0f).set(1, 0.0f).set(2, 0.0f);
    std::vector<float> const pos = a.run(std::vector<float>(16, 0.3f));
    std::vector<float> const neg = b.run(std::vector<float>(16, -0.3f));
    EXPECT_GT(std::fabs(pos[15] + neg[15]), 1e-3f);

    // Silence in: only hiss, the same in both channels, none at NOISE 0.
    Fx hiss(orvl_effect_tape());
    hiss.set(2, 100.0f);
    std::vector<float> L(8192, 0.0f), R(8192, 0.0f);
    hiss.process(L, R);
    EXPECT_EQ(L, R);
    EXPECT_GT(rms(L), 1e-4);
    EXPECT_LT(rms(L), 0.01);
    Fx quiet(orvl_effect_tape());
    quiet.set(2, 0.0f);
    std::vector<float> q(8192, 0.0f), q2 = q;
    quiet.process(q, q2);
    EXPECT_EQ(rms(q), 0.0);
}

TEST(OwnTape, TheWobbleKeepsItsAmplitudeOverManyBlocks) {
    Fx fx(orvl_effect_tape());
    fx.set(1, 100.0f).set(2, 0.0f);
    for (int block = 0; block < 750; ++block) {
        std::vector<float> L(256, 0.0f), R = L;
        fx.process(L, R);
    }
    Tape& t = fx.as<Tape>();
    EXPECT_NEAR(t.slow.sine * t.slow.sine + t.slow.cosine * t.slow.cosine, 1.0f, 1e-4)
        << "renormalised once a block";
}

TEST(OwnVintage, MachinesAndTheirSettings) {
    struct Case {
        int type;
        float sr;
        float step;     // hold phase per frame
        float levels;
        bool shelf, ring;
    } const cases[] = {
        {0, 44100, 40000.0f / 44100.0f, 2048, false, false},
        {1, 44100, 1.0f, 32768, true, false},
        {1, 96000, 1.0f, 32768, true, false},
        {2, 44100, 26040.0f / 44100.0f, 2048, false, false},
        {2, 48000, 26040.0f / 48000.0f, 2048, false, false},
        {3, 44100, 26040.0f / 44100.0f, 2048, false, true},
    };
    for (Case const& c : cases) {
        Fx fx(orvl_effect_vintage(), c.sr);
        fx.set(0, static_cast<float>(c.type));
        Vintage& v = fx.as<Vintage>();
        EXPECT_FLOAT_EQ(std::fmin(v.holdRate / c.sr, 1.0f), c.step) << c.type;
        EXPECT_EQ(v.levels, c.levels);
        EXPECT_EQ(v.shelfOn, c.shelf);
        EXPECT_EQ(v.ringOn, c.ring);
    }
    EXPECT_NEAR(26040.0f / 44100.0f, 0.5905f, 1e-4);
    EXPECT_NEAR(26040.0f / 48000.0f, 0.5425f, 1e-4);

    // MPC3000 takes every frame and only quantises.
    Fx mpc(orvl_effect_vintage());
    mpc.set(0, 1.0f);
    Vintage& m = mpc.as<Vintage>();
    std::vector<float> L = {0.25f + 0.3f / 32768.0f}, R = L;
    mpc.process(L, R);
    EXPECT_FLOAT_EQ(m.heldL, 0.25f);

    // The same TYPE again changes nothing; prepare makes it apply again;
    // switching keeps every filter's state.
    Fx fx(orvl_effect_vintage());
    fx.set(0, 3.0f);
    std::vector<float> a = noise(512, 4), b = a;
    fx.process(a, b);
    Vintage& v = fx.as<Vintage>();
    v.ringOn = false;  // planted: only a fresh apply would turn it back on
    fx.set(0, 3.0f);
    EXPECT_FALSE(v.ringOn);
    fx.dsp->prepare(44100.0f);
    EXPECT_EQ(v.ringL.z1, 0.0f);
    fx.set(0, 3.0f);
    EXPECT_TRUE(v.ringOn);
    fx.process(a, b);
    float const kept = v.ringL.z1;
    fx.set(0, 0.0f);
    EXPECT_EQ(v.ringL.z1, kept) << "a filter that goes off keeps its state";
    EXPECT_FALSE(v.ringOn);
}

TEST(OwnVintage, FullScaleStaysFullScaleBeforeTheFilters) {
    for (int type = 0; type < 4; ++type) {
        Fx fx(orvl_effect_vintage());
        fx.set(0, static_cast<float>(type));
        Vintage& v = fx.as<Vintage>();
        std::vector<float> L(8000, 1.0f), R = L;
        fx.process(L, R);
        EXPECT_NEAR(std::tanh(v.heldL * v.drive) / std::tanh(v.drive), 1.0f, 1e-6) << type;
        EXPECT_NEAR(L.back(), type == 3 ? 0.7f : type == 1 ? std::pow(10.0f, 1.5f / 20.0f) : 1.0f, 0.01f) << type;
    }
}

TEST(OwnVinyl, ClicksHissRumbleAndWow) {
    // CRACKLE 0: neither clicks nor hiss.
    Fx clean(orvl_effect_vinyl());
    clean.set(1, 0.0f).set(2, 0.0f);
    std::vector<float> q(44100, 0.0f), q2 = q;
    clean.process(q, q2);
    EXPECT_EQ(rms(q), 0.0);

    // About 360 x crackle^2 clicks a second, at any rate; the same in both channels.
    for (float sr : {44100.0f, 96000.0f}) {
        Fx fx(orvl_effect_vinyl(), sr);
        fx.set(1, 30.0f);
        auto const n = static_cast<std::size_t>(sr * 10);
        std::vector<float> L(n, 0.0f), R(n, 0.0f);
        fx.process(L, R);
        EXPECT_EQ(L, R);
        // A click is a jump far above the hiss that decays by 0.6 a frame.
        int clicks = 0;
        for (std::size_t i = 1; i + 1 < n; ++i)
            clicks += std::fabs(L[i]) > 0.004f && std::fabs(L[i] - 0.6f * L[i - 1]) > 0.003f;
        EXPECT_NEAR(clicks / 10.0, 360 * 0.09, 8.0) << sr;
    }

    // WOW 0: one frame late; the rumble filter removes an offset.
    Fx fx(orvl_effect_vinyl());
    fx.set(1, 0.0f).set(2, 0.0f).set(0, 100.0f);
    std::vector<float> in(64, 0.0f);
    in[10] = 0.01f;
    std::vector<float> const out = fx.run(in);
    EXPECT_EQ(firstSound(out), 11);
    Fx dc(orvl_effect_vinyl());
    dc.set(1, 0.0f);
    std::vector<float> const flat = dc.run(std::vector<float>(44100, 0.5f));
    EXPECT_LT(std::fabs(flat.back()), 1e-3f);

    // TONE 100 at 32 kHz filters at 15680 Hz.
    Fx a(orvl_effect_vinyl(), 32000.0f), b(orvl_effect_vinyl(), 32000.0f);
    a.set(0, 100.0f);
    b.as<Vinyl>().tone = kit::design::lowPass(15680.0, 0.7071, 32000.0);
    EXPECT_EQ(a.as<Vinyl>().tone.b0, b.as<Vinyl>().tone.b0);
}

}  // namespace
}  // namespace orvl::fx::test
