// The families' test kit itself: a measure that reads a known sine, runs
// through the plug-in that keep the signal, and the transport script as the
// wrapper hands it on.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RecordingDsp.h"
#include "StockKit.h"
#include "fx/stock/Params.h"

namespace orvl::fx::test {
namespace {

// Pins down the kit in steps, so a failure elsewhere can be told from a bad measure. Signals of
// known amplitude go through the Goertzel measure, a small delay processor goes through the
// plug-in run, and the reference formulas are read where their value is known in closed form.
// Last, a recording processor's log is matched block by block against the transport script that
// drove it.
TEST(StockKit, GoertzelReadsASteadySine) {
    double const rate = 44100;
    struct Case {
        double hz, amp, other;
    } const cases[] = {{1000, 0.3, 0}, {1234.5, 0.3, 0}, {1000, 0.3, 3000}, {60, 1, 5000}, {15000, 0.01, 100}};
    for (Case const& c : cases) {
        std::vector<float> x = sine(c.hz, rate, 44100, c.amp);
        if (c.other > 0) {
            // Both sines of a case with a second tone fit whole periods into the 44100 frames, so
            // the louder neighbour cancels out of the sum.
            std::vector<float> const o = sine(c.other, rate, x.size(), 0.5);
            for (std::size_t i = 0; i < x.size(); ++i)
                x[i] += o[i];
        }
        EXPECT_NEAR(goertzel(x, c.hz, rate), c.amp, 2e-3 * c.amp + 1e-4) << c.hz << " beside " << c.other;
        // In 8000 frames the neighbour no longer fits evenly, hence the wider tolerance: 60 Hz is
        // measured over 10 periods, 7350 frames, which hold 833.3 periods of 5000 Hz.
        EXPECT_NEAR(goertzel(x, c.hz, rate, 1000, 9000), c.amp, 0.01 * c.amp + 1e-3);
    }
    EXPECT_EQ(goertzel({}, 1000, rate), 0.0);
}

// Out is in two frames late, times GAIN.
struct TwoLate : Dsp {
    // The last two inputs of each channel live across calls, so the delay carries over block
    // borders, even with blocks of one frame.
    float gain = 1, l1 = 0, l2 = 0, r1 = 0, r2 = 0;
    void set(float const* p, Ctx const&) override { gain = 2 * p[0]; }
    void process(float* L, float* R, int n, Ctx const&) override {
        for (int i = 0; i < n; ++i) {
            // The buffers are processed in place, so the input is read before the output
            // overwrites it.
            float const l = L[i], r = R[i];
            L[i] = gain * l2;
            R[i] = gain * r2;
            l2 = l1;
            l1 = l;
            r2 = r1;
            r1 = r;
        }
    }
};

TEST(StockKit, RunsThroughThePlugIn) {
    EffectDef def;
    def.id = "test.two-late";
    def.params = {stock::pPct("GAIN", 0.5f)};
    def.make = dsp<TwoLate>();
    for (std::uint32_t block : {1u, 31u, 256u, 1024u}) {
        Rendered const r = impulseResponse(def, {{0, 0.25f}}, 3000, 48000, block);
        ASSERT_EQ(r.l.size(), 3000u);
        for (std::size_t i = 0; i < r.l.size(); ++i) {
            // GAIN 0.25 doubles to a gain of 0.5, which floats hold exactly, so equality can be
            // asked for.
            float const want = i == 2 ? 0.5f : 0.0f;
            ASSERT_EQ(r.l[i], want) << "block " << block << ", frame " << i;
            ASSERT_EQ(r.r[i], want);
        }
    }
    // With GAIN at its default 0.5 the gain is 1; the output keeps the input's length, so the last
    // two inputs never come out.
    Rendered const dry = runPlugin(def, {}, {1, 2, 3, 4}, {4, 3, 2, 1});
    EXPECT_EQ(dry.l, (std::vector<float>{0, 0, 1, 2}));
    EXPECT_EQ(dry.r, (std::vector<float>{0, 0, 4, 3}));
}

TEST(StockKit, ResponsesOfTheReferences) {
    double const rate = 44100;
    // At the cutoff the magnitude equals Q, and 0.7071 is -3.01 dB.
    EXPECT_NEAR(responseDb({rbj::lowPass(1000, 0.7071, rate)}, 1000, rate), -3.01, 0.01);
    EXPECT_NEAR(responseDb({rbj::highPass(1000, 0.7071, rate)}, 1000, rate), -3.01, 0.01);
    EXPECT_NEAR(responseDb({rbj::lowPass(1000, 0.7071, rate), rbj::lowPass(1000, 0.7071, rate)}, 1000, rate), -6.02,
                0.01);
    EXPECT_NEAR(responseDb({rbj::bandPass(1000, 3, rate)}, 1000, rate), 0, 1e-9);
    EXPECT_NEAR(responseDb({rbj::peak(1000, 1, -6, rate)}, 1000, rate), -6, 1e-9);
    EXPECT_NEAR(responseDb({rbj::highShelf(1000, 0.7071, 9, rate)}, 20000, rate), 9, 0.05);
    // Tuned to 2000 Hz, s is exactly j there: s * s + 1 vanishes and 1 / k = 4 remains.
    double const g = std::tan(3.141592653589793 * 2000 / rate);
    SvfResponse const at = svfResponse(g, 0.25, 2000, rate);
    EXPECT_NEAR(std::abs(at.lp), 4, 1e-9) << "Q at the cutoff";
    EXPECT_NEAR(std::abs(at.bp), 4, 1e-9);
    EXPECT_NEAR(std::abs(svfResponse(g, 0.25, 20, rate).lp), 1, 1e-3);
    EXPECT_NEAR(std::abs(svfResponse(g, 0.25, 20000, rate).hp), 1, 0.05);
}

TEST(StockKit, TransportScriptAsTheEffectHearsIt) {
    Log log;
    EffectDef def;
    def.id = "test.transport";
    def.params = {stock::pPct("MIX", 1)};
    def.make = recording(&log, 1);
    TransportScript script;
    script.rate = 44100;
    script.bpm = 120;
    script.num = 6;
    script.denom = 8;
    // Six eighths are three quarter-note beats.
    script.start = -3;  // a bar of count-in
    script.loopFrom = 4;
    script.loopTo = 8;
    // About 13.6 beats after the start, so the script stops inside the second pass of the loop.
    script.stopAt = 300000;
    std::uint64_t const jump = 242550;  // 11 beats after the start, at 2 beats a second
    EXPECT_DOUBLE_EQ(script.beatAt(0), -3);
    EXPECT_NEAR(script.beatAt(jump - 1), 8 - 2.0 / 44100, 1e-9);
    EXPECT_DOUBLE_EQ(script.beatAt(jump), 4);
    EXPECT_EQ(script.nextChange(0), jump);
    // That wrap would fall 4 beats, 88200 frames, later, at 330750.
    EXPECT_EQ(script.nextChange(jump), script.stopAt) << "the next wrap would come after the stop";

    Instance fx(def, script.rate);
    // The buffers run 20000 frames past the stop, so stopped blocks are recorded too.
    std::vector<float> l(320000, 0.0f), r(320000, 0.0f);
    std::vector<std::uint64_t> starts;
    runScript(fx, script, l, r, 1000, [&](std::uint64_t at, std::uint32_t) { starts.push_back(at); });
    std::vector<Call> const calls = log.of(Call::Process);
    // One recorded call per block lets the loop below pair them by index.
    ASSERT_EQ(calls.size(), starts.size());
    bool jumped = false;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        Ctx const& c = calls[i].ctx;
        std::uint64_t const at = starts[i];
        // The beat went through CLAP's fixed-point beat time, whose step is about 4.7e-10.
        ASSERT_NEAR(c.beat, script.beatAt(at), 1e-9) << at;
        ASSERT_EQ(c.playing, at < script.stopAt) << at;
        ASSERT_EQ(c.bpm, 120.0);
        ASSERT_EQ(c.barBeats, 3.0) << "6/8 has three quarter notes to the bar";
        jumped = jumped || at == jump;
    }
    EXPECT_TRUE(jumped) << "a block starts where the loop jumps back";
    EXPECT_LT(calls.front().ctx.beat, 0) << "the count-in is heard as negative beats";
    // The stop holds raw beat 10.605, which the loop folds to about 6.605.
    EXPECT_NEAR(calls.back().ctx.beat, script.beatAt(script.stopAt), 1e-9) << "stopped, the position stays";
}

}  // namespace
}  // namespace orvl::fx::test
