/*
 * Checks the curve shapes, the envelopes built from them and the processor that plays such
 * envelopes as patterns over audio. A pattern's time envelope picks how far back in the recent
 * input to read, 1 being live and 0 eight beats back, and its gain envelope scales what is read.
 * The fixture gives the processor its own pattern table; tests pick an entry through immediate or
 * requested, then feed audio block by block with a running beat position.
 */
#include "engine/FlexBeat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "AllocGuard.h"
#include "platform/FlushToZero.h"

namespace {

using orvl::flex::Env;
using orvl::flex::Preset;
using orvl::flex::Processor;

constexpr std::uint32_t kRate = 48000;
constexpr double kTempo = 120.0;  // a beat is 24000 frames
// A beat is 93.75 blocks, so the first beat ends inside a block, but four beats are exactly 375
// blocks.
constexpr int kBlock = 256;

TEST(FlexShape, Table) {
    struct Case {
        int shape;
        double t, curve;
        double want;
    };
    // 13.8155... is ln(1e6), so the second row is (1000 - 1) / (1e6 - 1), about 0.001, and the
    // third its mirror image. The last row uses a shape number no other row has and comes out
    // linear.
    Case const cases[] = {
        {0, 0.25, 0.0, 0.25},
        {0, 0.5, -1.0, (std::exp(13.815510557964274 * 0.5) - 1.0) / (1e6 - 1.0)},
        {0, 0.5, 1.0, 1.0 - (std::exp(13.815510557964274 * 0.5) - 1.0) / (1e6 - 1.0)},
        {1, 0.25, 0.0, 0.25},
        {1, 0.75, 0.0, 0.75},
        {2, 0.7, 0.3, 0.0},
        {3, 0.25, 0.0, 250.0 / 1001.0},
        {3, 0.25, -1.0, 1.0 / 2.0},  // n = 0: floor(1.25) / 2
        {4, 0.5, 0.0, 0.5},
        {5, 0.25, 1.0, 0.0},  // n = 0: floor(0.5) mod 2
        {5, 0.75, 1.0, 1.0},
        {6, 0.25, 1.0, 0.25},  // n = 0 with a rising curve is linear
        {6, 0.0, -1.0, 0.0},
        {6, 1.0, -1.0, 1.0},   // half a wave from trough to crest
        {7, 0.5, 0.5, 0.5 - 0.5 * (std::pow(0.5, 6) - 0.5)},
        {8, 0.25, -1.0, 0.5 * (0.5 + (std::pow(0.5, 6) - 0.5))},
        {9, 0.5, 1.0, std::sin(std::numbers::pi / 4.0)},
        {9, 0.5, -0.5, 0.25 + 0.5 * (1.0 - std::cos(std::numbers::pi / 4.0))},
        {10, 0.25, 0.0, 3.0 * 0.0625 - 2.0 * 0.015625},
        {10, 0.5, 1.0, 0.5},  // |curve| 1 keeps the straight line
        {42, 0.3, 0.9, 0.3},
    };
    for (Case const& c : cases)
        EXPECT_NEAR(orvl::flex::shape::eval(c.shape, c.t, c.curve, 0.0, 1.0, 1.0, 1.0), c.want, 1e-9)
            << "shape " << c.shape << " t " << c.t << " curve " << c.curve;
    // At t = 1 these shapes land on the end value for all three curves, so a segment meets the
    // next point. Shape 2 is left out because it holds the start value.
    for (int s : {0, 1, 4, 7, 8, 9, 10})
        for (double curve : {-0.7, 0.0, 0.4})
            EXPECT_NEAR(orvl::flex::shape::eval(s, 1.0, curve, 0.0, 1.0, 1.0, 1.0), 1.0, 1e-9) << s << " " << curve;
}

// Points read as beat, value, curve and shape, in beat order. A point's shape rules the stretch up
// to the next point, and two points on one beat make a step.
Env line(std::vector<Env::Point> points) {
    Env e;
    e.points = std::move(points);
    return e;
}

TEST(FlexEnv, ValuesAlongThePoints) {
    Env const e = line({{1.0, 0.2, 0.0f, 0}, {2.0, 0.6, 0.0f, 0}, {2.0, 0.9, 0.0f, 2}, {3.0, 0.1, 0.0f, 2}});
    EXPECT_DOUBLE_EQ(e.at(0.5), 0.2) << "before the first point";
    EXPECT_DOUBLE_EQ(e.at(1.5), 0.4);
    EXPECT_DOUBLE_EQ(e.at(2.5), 0.9) << "shape 2 holds the start value";
    EXPECT_DOUBLE_EQ(e.at(3.0), 0.0) << "past the last point";
    EXPECT_DOUBLE_EQ(line({{0.0, 0.7, 0.0f, 0}}).at(0.0), 0.0) << "one point is no envelope";
    Env const spline = line({{0.0, 0.0, 0.0f, 10}, {1.0, 1.0, 0.0f, 10}, {2.0, 0.0, 0.0f, 10}});
    EXPECT_NEAR(spline.at(0.25), 0.15625, 1e-12) << "flat tangents at the peak and at the first point";
    EXPECT_NEAR(spline.at(1.0 - 1e-9), 1.0, 1e-6);
}

// Fixtures: a processor at 48 kHz with patterns built here.
struct Flex : testing::Test {
    orvl::ScopedFlushToZero ftz;
    Processor p;
    Preset pats[16];
    Flex() {
        p.setRate(kRate);
        p.patterns = pats;
        pats[1].name = "Rewind";  // time 0: eight beats back, full gain
        pats[1].time = line({{0.0, 0.0, 0.0f, 0}, {4.0, 0.0, 0.0f, 0}});
        pats[1].gain = line({{0.0, 1.0, 0.0f, 0}, {4.0, 1.0, 0.0f, 0}});
        pats[2].name = "Mute";
        pats[2].time = line({{0.0, 1.0, 0.0f, 0}, {4.0, 1.0, 0.0f, 0}});
        pats[2].gain = line({{0.0, 0.0, 0.0f, 0}, {4.0, 0.0, 0.0f, 0}});
        pats[3].name = "Jump";  // live for two beats, then eight beats back
        pats[3].time = line({{0.0, 1.0, 0.0f, 0}, {2.0, 1.0, 0.0f, 2}, {2.0, 0.0, 0.0f, 2}, {4.0, 0.0, 0.0f, 2}});
        pats[3].gain = pats[1].gain;
        pats[4].name = "Thru";
        pats[4].time = pats[2].time;
        pats[4].gain = pats[1].gain;
    }
    // Plays frames of input from beat 0 on; returns the output.
    std::vector<float> play(std::vector<float> const& in, bool playing = true) {
        std::vector<float> l = in, r = in;
        double b = 0.0;
        for (std::size_t at = 0; at < in.size(); at += kBlock) {
            int const n = static_cast<int>(std::min<std::size_t>(kBlock, in.size() - at));
            p.process(l.data() + at, r.data() + at, n, kTempo, playing, b);
            // The beat handed over belongs to the block's first frame, so it moves on after the
            // call, by 256 * 120 / 2880000 = 0.01067 for a full block.
            b += n * kTempo / (60.0 * kRate);
        }
        return l;
    }
};

std::vector<float> noise(std::size_t n) {
    std::vector<float> v(n);
    std::uint32_t s = 1;
    for (auto& x : v) {
        // A fixed seed gives the same samples on every run. The top 24 bits fit a float exactly
        // and land in -0.5 up to just below 0.5.
        s = s * 1664525u + 1013904223u;
        x = static_cast<float>(s >> 8) / 16777216.0f - 0.5f;
    }
    return v;
}

TEST_F(Flex, StoppedOrNeutralPassesTheMixThrough) {
    std::vector<float> const in = noise(48000);
    p.immediate = 2;  // a muting pattern that must not matter while stopped
    EXPECT_EQ(play(in, false), in);
    p.immediate = 4;
    std::vector<float> const out = play(in);
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(out[i], in[i], 1e-6f) << i;
}

TEST_F(Flex, TimeZeroReplaysEightBeatsBack) {
    std::size_t const eight = 8 * 24000;
    std::vector<float> in(eight + 4 * 24000, 0.0f);
    in[1000] = 1.0f;
    p.immediate = 1;
    std::vector<float> const out = play(in);
    // Read from 192000 frames back, the impulse of frame 1000 comes out at 193000; the frame
    // before it stays silent, so the read is not smeared over two frames.
    EXPECT_NEAR(out[eight + 1000], 1.0f, 1e-5f);
    EXPECT_NEAR(out[eight + 999], 0.0f, 1e-5f);
    EXPECT_NEAR(out[1000], 0.0f, 1e-5f) << "the live impulse is not heard";
}

TEST_F(Flex, TimeCorrectStartsOnTheFourBeatBoundary) {
    // At 120 the boundary would fall on a block edge and not test the split. Here 88616 = 346 *
    // 256 + 40, so the switch comes 40 frames into a block.
    double const tempo = 130.0;  // four beats end inside a block, at frame 88615.4
    std::size_t const boundary = 88616;
    std::vector<float> const in(boundary + 24000, 0.5f);
    p.immediate = 4;
    p.timeCorrect = true;
    std::vector<float> l = in, r = in;
    double b = 0.0;
    for (std::size_t at = 0; at < in.size(); at += kBlock) {
        int const n = static_cast<int>(std::min<std::size_t>(kBlock, in.size() - at));
        // The request comes at frame 2560, long before the boundary, and the check ten blocks
        // later still has to find the old pattern shown.
        if (at == 10 * kBlock)
            p.requested = 2;
        p.process(l.data() + at, r.data() + at, n, tempo, true, b);
        b += n * tempo / (60.0 * kRate);
        if (at == 20 * kBlock) {
            EXPECT_EQ(p.shown.load(), 4) << "the request waits for the boundary";
        }
    }
    ASSERT_NE(boundary % kBlock, 0u);
    EXPECT_NEAR(l[boundary - 1], 0.5f, 1e-6f) << "the old pattern plays up to the boundary";
    EXPECT_LT(l[boundary + 1], 0.5f) << "the new one starts at it";
    EXPECT_LT(l[boundary + 2400], 0.01f);
    EXPECT_EQ(p.shown.load(), 2);
}

TEST_F(Flex, OneShotEndsWithItsCycle) {
    p.loop = false;
    p.immediate = 2;
    std::vector<float> const in(5 * 24000, 0.5f);
    std::vector<float> const out = play(in);
    EXPECT_LT(out[3 * 24000], 0.01f) << "muted within the cycle";
    EXPECT_EQ(p.current, 0);
    EXPECT_EQ(p.shown.load(), 0);
    EXPECT_NEAR(out[4 * 24000 + 4800], 0.5f, 1e-3f) << "the mix is back after the cycle";
}

TEST_F(Flex, ADelayJumpBlendsInsteadOfClicking) {
    // Eight beats of silence, then a steady level; at beat 10 the pattern jumps back to the silence.
    std::size_t const eight = 8 * 24000;
    std::vector<float> in(eight + 4 * 24000, 0.0f);
    std::fill(in.begin() + static_cast<std::ptrdiff_t>(eight), in.end(), 1.0f);
    p.immediate = 3;
    std::vector<float> const out = play(in);
    // Beat 10 is two beats into the pattern's third cycle. Eight beats earlier is beat 2, where
    // the input was silent.
    std::size_t const jump = eight + 2 * 24000;
    EXPECT_NEAR(out[jump - 1], 1.0f, 1e-5f);
    float steepest = 0.0f;
    for (std::size_t i = jump - 10; i < jump + 2400; ++i)
        steepest = std::max(steepest, std::fabs(out[i + 1] - out[i]));
    EXPECT_GT(out[jump], 0.9f) << "the old output carries on at the jump";
    EXPECT_LT(steepest, 0.05f) << "a click would be a step of 1";
    EXPECT_LT(out[jump + 2400], 0.05f) << "the old audio is gone after about 25 ms";
}

TEST_F(Flex, NonFiniteInputIsNotKeptAndProcessAllocatesNothing) {
    p.immediate = 1;
    std::vector<float> l(kBlock, 0.1f), r(kBlock, 0.1f);
    l[5] = std::nanf("");
    // Made after the vectors, so just the process calls are counted. They work in place, so later
    // calls get the output of earlier ones.
    orvl::test::AllocGuard guard;
    for (int i = 0; i < 100; ++i)
        p.process(l.data(), r.data(), kBlock, kTempo, true, i * 0.0107);
    EXPECT_EQ(guard.count(), 0u);
    for (auto const& f : p.ring)
        ASSERT_TRUE(std::isfinite(f[0]));
}

}  // namespace
