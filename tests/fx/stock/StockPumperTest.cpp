// The O2 Pumper: its envelope locked to the song position through the
// plug-in's transport (a mid-sequence start, a loop jump) and running on
// when the sequence stops, "Bar" following the meter, the segments scaled
// to their cycle, the tempo floor, TRIG OFFSET, the playhead and the
// page's window of cycles.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "OwnEffectKit.h"
#include "StockKit.h"
#include "WrapperHarness.h"
#include "fx/Entries.h"
#include "fx/ValueText.h"
#include "fx/stock/Pumper.h"

namespace orvl::fx::test {
namespace {

using namespace pumper;

constexpr std::uint32_t kBeat = 24000;  // frames of a quarter note at 120 BPM and 48 kHz

// A steady 1 through the pumper (1/4, DEPTH 100 %) under a transport script.
std::vector<float> pumped(TransportScript const& script, std::size_t frames, std::uint32_t block = 256) {
    Instance fx(orvl_effect_stock_pumper(), 48000.0);
    fx.setValue(kDepth, 1.0);
    std::vector<float> l(frames, 1.0f), r = l;
    runScript(fx, script, l, r, block);
    return l;
}

TEST(StockPumper, TheCycleFollowsTheSongPosition) {
    // One cycle from beat 0 is what every position of the song is measured against.
    TransportScript plain;
    plain.rate = 48000.0;
    std::vector<float> const cycle = pumped(plain, kBeat);
    EXPECT_EQ(cycle[0], 1.0f) << "the duck starts at the beat";
    EXPECT_LT(cycle[kBeat / 10], 0.01f) << "and holds fully down";
    auto const same = [&](std::vector<float> const& out, auto beatOf) {
        for (std::size_t i = 0; i < out.size(); ++i) {
            double const b = beatOf(i);
            auto const at = static_cast<std::size_t>(std::llround((b - std::floor(b)) * kBeat)) % kBeat;
            if (std::fabs(out[i] - cycle[at]) > 1e-5f)
                return ::testing::AssertionFailure() << "frame " << i << " at beat " << b;
        }
        return ::testing::AssertionSuccess();
    };

    TransportScript late;
    late.rate = 48000.0;
    late.start = 7.25;  // the sequence starts mid-bar
    EXPECT_TRUE(same(pumped(late, 3 * kBeat, 300), [&](std::size_t i) { return late.beatAt(i); }));

    TransportScript looped;
    looped.rate = 48000.0;
    looped.loopFrom = 2.0;
    looped.loopTo = 3.5;  // a loop of a beat and a half, against a cycle of one
    EXPECT_TRUE(same(pumped(looped, 8 * kBeat), [&](std::size_t i) { return looped.beatAt(i); }));

    TransportScript counted;
    counted.rate = 48000.0;
    counted.start = -1.0;  // a count-in
    EXPECT_TRUE(same(pumped(counted, 2 * kBeat, 1000), [&](std::size_t i) { return counted.beatAt(i); }));

    // Stopped, the cycle runs on from where it was at the tempo.
    TransportScript stopping;
    stopping.rate = 48000.0;
    stopping.stopAt = kBeat + kBeat / 3;
    EXPECT_TRUE(same(pumped(stopping, 4 * kBeat), [](std::size_t i) { return static_cast<double>(i) / kBeat; }));
}

struct Direct {
    Fx fx;
    Direct(float bpm, double barBeats, bool playing) : fx(orvl_effect_stock_pumper(), 48000.0f) {
        fx.ctx.bpm = bpm;
        fx.ctx.barBeats = barBeats;
        fx.ctx.playing = playing;
        fx.apply();
    }
    StockPumper& dsp() { return fx.as<StockPumper>(); }
};

TEST(StockPumper, BarFollowsTheMeter) {
    Direct d(120.0f, 3.0, true);  // 6/8
    d.fx.set(kSpeed, 0.0f);
    EXPECT_EQ(d.dsp().cycleBeats, 3.0);
    EXPECT_EQ(d.dsp().cycleLen, 3.0 * kBeat);
    // A change of meter while it plays, without a new set.
    d.fx.ctx.barBeats = 5.0;
    std::vector<float> l(64, 1.0f), r = l;
    d.fx.process(l, r);
    EXPECT_EQ(d.dsp().cycleBeats, 5.0);
    EXPECT_EQ(d.dsp().barBeatsShown.load(), 5.0f);
    d.fx.ctx.barBeats = 0.1;
    d.fx.process(l, r);
    EXPECT_EQ(d.dsp().cycleBeats, 0.25) << "never shorter than a quarter of a beat";
}

TEST(StockPumper, SegmentsFitTheirCycle) {
    struct Case {
        float bpm, speed, attack, hold, release;
        float attackLen, holdLen, releaseLen;
    } const cases[] = {
        // Shares over 100 % are scaled to fill the cycle.
        {120.0f, 0.3f, 0.5f, 0.5f, 0.5f, kBeat / 3.0f, kBeat / 3.0f, kBeat / 3.0f},
        {120.0f, 0.3f, 0.05f, 0.1f, 0.6f, 1200.0f, 2400.0f, 14400.0f},
        // 1/32T at 960 BPM: 250 frames; attack and release are held to 0.5 ms,
        // and the hold gives way to them.
        {960.0f, 1.0f, 0.05f, 0.1f, 0.6f, 24.0f, 25.0f, 150.0f},
        {960.0f, 1.0f, 0.0f, 0.5f, 0.0f, 24.0f, 125.0f, 24.0f},
        {960.0f, 1.0f, 0.0f, 1.0f, 0.0f, 24.0f, 202.0f, 24.0f},
        // A tempo under 20 counts as 20: a quarter note of three seconds.
        {10.0f, 0.3f, 0.1f, 0.0f, 0.1f, 14400.0f, 0.0f, 14400.0f},
    };
    for (Case const& c : cases) {
        Direct d(c.bpm, 4.0, false);
        d.fx.set(kSpeed, c.speed).set(kAttackTime, c.attack).set(kHoldTime, c.hold).set(kReleaseTime, c.release);
        StockPumper const& p = d.dsp();
        EXPECT_NEAR(p.attackLen, c.attackLen, 0.05f) << c.bpm << " " << c.speed;
        EXPECT_NEAR(p.holdLen, c.holdLen, 0.05f) << c.bpm << " " << c.speed;
        EXPECT_NEAR(p.releaseLen, c.releaseLen, 0.05f) << c.bpm << " " << c.speed;
        EXPECT_LE(p.attackLen + p.holdLen + p.releaseLen, static_cast<float>(p.cycleLen) + 0.01f);
    }
    Direct slow(10.0f, 4.0, false);
    EXPECT_EQ(slow.dsp().beatLen, 3.0 * 48000.0);
}

TEST(StockPumper, TrigOffset) {
    struct Case {
        float v;
        char const* text;
    } const cases[] = {{0.5f, "0.0 ms"},   {0.0f, "-100 ms"},  {1.0f, "+100 ms"}, {0.6f, "+4.0 ms"},
                       {0.4f, "-4.0 ms"},  {0.75f, "+25 ms"},  {0.501f, "0.0 ms"}, {0.5158f, "+0.1 ms"}};
    ParamDef const& p = orvl_effect_stock_pumper().params[kTrigOffset];
    for (Case const& c : cases)
        EXPECT_EQ(text(p, c.v), c.text) << c.v;

    // +10 ms: each duck starts 480 frames after its beat.
    TransportScript plain;
    plain.rate = 48000.0;
    Instance fx(orvl_effect_stock_pumper(), 48000.0);
    fx.setValue(kTrigOffset, 0.5 + 0.5 * std::sqrt(0.1));
    std::vector<float> l(2 * kBeat, 1.0f), r = l;
    runScript(fx, plain, l, r, 512);
    for (std::size_t beat : {std::size_t{0}, std::size_t{kBeat}}) {
        EXPECT_EQ(l[beat + 479], 1.0f) << beat;
        EXPECT_LT(l[beat + 482], 1.0f) << beat;
    }
}

TEST(StockPumper, DepthAndThePlayhead) {
    Direct none(120.0f, 4.0, false);
    none.fx.set(kDepth, 0.0f);
    std::vector<float> const in = noise(30000, 2);
    EXPECT_EQ(none.fx.run(in), in);

    // Stopped: the playhead moves through the window's K cycles.
    Direct d(120.0f, 4.0, false);
    d.fx.set(kSpeed, 0.7f);  // 1/16: four cycles a beat
    EXPECT_EQ(windowCycles(d.dsp().cycleBeats), 4);
    std::vector<float> l(kBeat / 4 + kBeat / 8, 1.0f), r = l;  // one and a half cycles
    d.fx.process(l, r);
    EXPECT_NEAR(d.dsp().viewPhase.load(), 1.5f / 4.0f, 1e-4f);
    // Playing: the window of one beat at the song position's end of block.
    Direct p(120.0f, 4.0, true);
    p.fx.set(kSpeed, 0.7f);
    p.fx.ctx.beat = 10.3;
    std::vector<float> m(kBeat / 10, 1.0f), mr = m;
    p.fx.process(m, mr);
    EXPECT_NEAR(p.dsp().viewPhase.load(), 0.4f, 1e-4f);
}

TEST(StockPumperPage, TheWindowHoldsWholeCycles) {
    struct Case {
        float speed;
        int cycles;
        int lines;  // grid lines between cycles, or at beats
    } const cases[] = {
        {0.0f, 1, 3},  // a 4/4 bar: a line at each beat
        {0.1f, 1, 1},  // 1/2
        {0.2f, 1, 1},  // 1/2T: 1.33 beats
        {0.3f, 1, 0},  // 1/4
        {0.4f, 2, 1},  // 1/4T: two cycles last a beat
        {0.5f, 2, 1},  {0.6f, 3, 2}, {0.7f, 4, 3}, {0.8f, 6, 5}, {0.9f, 8, 7}, {1.0f, 12, 11},
    };
    EffectDef const& def = orvl_effect_stock_pumper();
    for (Case const& c : cases) {
        StockPumper dsp;
        dsp.prepare(48000.0f);
        EXPECT_EQ(windowCycles(cycleBeats(speedIndex(c.speed), 4.0)), c.cycles) << c.speed;
        PageCanvas canvas(def);
        canvas.values[kSpeed] = c.speed;
        dsp.draw(canvas.view);
        int lines = 0;
        for (Draw const& d : canvas.of("line"))
            lines += d.argb == PageCanvas::color("line") && d.y == 30.0f && d.h == 91.0f;
        EXPECT_EQ(lines, c.lines) << c.speed;
        std::vector<Draw> const curves = canvas.of("polyline");
        ASSERT_EQ(curves.size(), 1u);
        EXPECT_EQ(curves[0].points.size(), 2u * 159u);
        EXPECT_EQ(curves[0].points[0], 158.0f);
        EXPECT_EQ(curves[0].points[1], 31.0f) << "the cycle starts undocked";
    }
}

}  // namespace
}  // namespace orvl::fx::test
