// The Classic modulation engines: the autopan's pan law, the tremolo's
// gain, the chorus's and flangers' lines and sweeps, the phaser against
// its all-pass chain, and the tails they report.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/stock/ClassicChorus.h"
#include "fx/stock/ClassicFlanger.h"
#include "fx/stock/ClassicMod.h"
#include "fx/stock/ClassicPhaser.h"
#include "fx/stock/ClassicTremolo.h"

namespace orvl::fx::test {
namespace {

using acvmod::lfoSine;

// A mono input of 1 has a power of 1 + 1 = 2, and the two pan gains must keep that sum at every
// position of the sweep.
TEST(ClassicModulation, TheAutopanKeepsItsPowerAndDropsTheSides) {
    std::vector<float> const one(20000, 1.0f);
    // RATE 100: 20 Hz, many sweeps.
    Rendered const mono = runPlugin(*orvl_effect_stock_autopan(), {{1, 1.0f}}, one, one);
    // The smallest magnitude seen on either channel. The LFO's sine tops out near 0.99984 instead
    // of 1, so a sweep stops just short of full pan and this stays above 0.
    float far = 1.0f;
    for (std::size_t n = 0; n < one.size(); ++n) {
        double const power = double{mono.l[n]} * mono.l[n] + double{mono.r[n]} * mono.r[n];
        ASSERT_NEAR(power, 2.0, 2e-3) << n;
        far = std::min({far, std::fabs(mono.l[n]), std::fabs(mono.r[n])});
    }
    EXPECT_NEAR(far, 1.3e-4 * 1.4142, 1e-4) << "the far side keeps a trace at the extremes";
    EXPECT_FLOAT_EQ(mono.l[0], mono.r[0]) << "phase 0 is the centre";
    EXPECT_NEAR(mono.l[0], 1.0f, 1e-3f) << "a centred mono input comes out as it went in";

    // The right channel is the exact negative of the left, so their sum is exactly 0 and the
    // output can be compared with 0 without a tolerance. The lambda reads side, which must
    // therefore be declared first.
    std::vector<float> const side = noise(4000, 7), negated = [&] {
        std::vector<float> v = side;
        for (float& x : v)
            x = -x;
        return v;
    }();
    Rendered const gone = runPlugin(*orvl_effect_stock_autopan(), {}, side, negated);
    EXPECT_EQ(peakOf(gone.l), 0.0f);
    EXPECT_EQ(peakOf(gone.r), 0.0f);

    // Two unrelated channels at DRYWET 0 must come back bit for bit, so the dry path has to bypass
    // the sum to mono that silenced the sides above.
    std::vector<float> const other = noise(4000, 8);
    Rendered const dry = runPlugin(*orvl_effect_stock_autopan_sync(), {{0, 0.0f}}, side, other);
    EXPECT_EQ(dry.l, side);
    EXPECT_EQ(dry.r, other);
}

// The gain is recovered by dividing output by input. Different noise in each channel means that
// equal ratios can only come from a shared gain.
TEST(ClassicModulation, TheTremoloGivesBothChannelsOneGain) {
    std::vector<float> const l = noise(8000, 1), r = noise(8000, 2);
    for (float square : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(square);
        Rendered const y = runPlugin(*orvl_effect_stock_tremolo(), {{1, 0.5f}, {2, square}}, l, r);
        for (std::size_t n = 0; n < l.size(); ++n) {
            // Dividing by a sample this small would magnify its rounding error past the 1e-5
            // tolerance.
            if (std::fabs(l[n]) < 1e-3f || std::fabs(r[n]) < 1e-3f)
                continue;
            float const g = y.l[n] / l[n];
            ASSERT_NEAR(y.r[n] / r[n], g, 1e-5f) << n;
            ASSERT_GE(g, -1e-6f);
            ASSERT_LE(g, 1.0f + 1e-6f);
        }
    }
    // Full depth: the gain (1 + sine) / 2, nearly silent at phase 0.75;
    // SIN->SQR 100 squares it off within about 0.008 of a cycle of each
    // zero crossing.
    EXPECT_LT(acvmod::Tremolo::gainOf(lfoSine(0.75f), 1.0f, 1.0f), 1e-4f);
    EXPECT_FLOAT_EQ(acvmod::Tremolo::gainOf(lfoSine(0.25f), 1.0f, 1.0f), 0.5f + 0.5f * lfoSine(0.25f));
    // The slope of 20 multiplies the sine before it is held to +-1. At phase 0.009 the sine is
    // about 0.0565, times 20 is 1.13, so the gain is exactly 1. At 0.007 it is about 0.044, times
    // 20 is 0.88, and the gain is about 0.94. Half a cycle later the same product is negative and
    // gives exactly 0.
    EXPECT_EQ(acvmod::Tremolo::gainOf(lfoSine(0.009f), 1.0f, 20.0f), 1.0f);
    EXPECT_LT(acvmod::Tremolo::gainOf(lfoSine(0.007f), 1.0f, 20.0f), 1.0f);
    EXPECT_EQ(acvmod::Tremolo::gainOf(lfoSine(0.5f + 0.009f), 1.0f, 20.0f), 0.0f);
    EXPECT_EQ(acvmod::Tremolo::gainOf(lfoSine(0.3f), 0.0f, 20.0f), 1.0f) << "DRYWET 0 passes";
}

TEST(ClassicModulation, TheChorusShortestDelayIsHalfAMillisecond) {
    // DELAY 0, AMOUNT 0, FEEDBACK 0, WIDTH 0: one voice's read, 22.05
    // samples late, a Catmull-Rom cubic around 22 and 23.
    Rendered const y =
        impulseResponse(*orvl_effect_stock_chorus2(), {{1, 0.0f}, {2, 0.0f}, {3, 0.0f}, {4, 0.0f}}, 64, 44100);
    // The cubic runs from p1, 23 samples back, to p2, 22 back. Going u = 0.95 of that way lands on
    // 22.05.
    double const t = 0.05, u = 1.0 - t;
    // p0 .. p3 at 24, 23, 22 and 21 samples back: the impulse's weight at each.
    auto const cubic = [u](double p0, double p1, double p2, double p3) {
        double const c1 = 0.5 * (p2 - p0), c2 = p0 - 2.5 * p1 + 2.0 * p2 - 0.5 * p3,
                     c3 = 0.5 * (p3 - p0) + 1.5 * (p1 - p2);
        return p1 + u * (c1 + u * (c2 + u * c3));
    };
    // Setting one point to 1 and the rest to 0 reads off that point's weight. The order is
    // reversed because frame 21 meets p3 first and frame 24 meets p0 last. The weight at 22 is
    // about 0.994, and the four add up to 1.
    double const want[4] = {cubic(0, 0, 0, 1), cubic(0, 0, 1, 0), cubic(0, 1, 0, 0), cubic(1, 0, 0, 0)};
    double sum = 0.0, moment = 0.0;
    for (std::size_t n = 0; n < 64; ++n) {
        double const expected = n >= 21 && n <= 24 ? want[n - 21] : 0.0;
        EXPECT_NEAR(y.l[n], expected, 1e-5) << n;
        EXPECT_EQ(y.l[n], y.r[n]) << n;
        // The sum checks the gain at 0 Hz, and the moment over the sum gives the centre of the
        // response in samples.
        sum += y.l[n];
        moment += static_cast<double>(n) * y.l[n];
    }
    EXPECT_NEAR(sum, 1.0, 1e-6);
    EXPECT_NEAR(moment / sum, 22.05, 1e-4) << "the cubic is exact on a ramp: its centre is the delay";
}

// The sizes are powers of two and depend on the rate, so prepare has to run before lineSize is
// read. From 48000 to 96000 both lines double, which keeps the time they cover.
TEST(ClassicModulation, LinesAreSizedForTheLongestSweep) {
    struct Case {
        float rate;
        std::size_t chorus, flanger;
    } const cases[] = {{44100, 4096, 512}, {48000, 4096, 512}, {96000, 8192, 1024}, {8000, 512, 128}};
    for (Case const& c : cases) {
        StockChorus4 chorus;
        chorus.prepare(c.rate);
        EXPECT_EQ(chorus.lineSize(), c.chorus) << c.rate;
        StockFlanger2 flanger;
        flanger.prepare(c.rate);
        EXPECT_EQ(flanger.lineSize(), c.flanger) << c.rate;
    }
}

// Each case changes one parameter from its default and reads the tail the engine reports. FEEDBK
// at 0 and at 1 gives the flangers the same 2.3045 s, since both ends are full feedback, while the
// middle setting on the classic flanger leaves 0.06 s.
TEST(ClassicModulation, Tails) {
    struct Case {
        EffectDef const* def;
        int param;
        float value;
        double tail;
    } const cases[] = {
        {orvl_effect_stock_chorus2(), 4, 0.0f, 0.108},
        {orvl_effect_stock_chorus4(), 4, 1.0f, 6.4457},
        {orvl_effect_stock_flanger_classic(), 2, 0.5f, 0.06},
        {orvl_effect_stock_flanger2(), 2, 1.0f, 2.3045},
        {orvl_effect_stock_flanger_sync(), 2, 0.0f, 2.3045},
        {orvl_effect_stock_phaser1(), 0, 1.0f, 0.0866},
        {orvl_effect_stock_phaser_sync(), 0, 1.0f, 0.0866},
        {orvl_effect_stock_phaser2(), 0, 1.0f, 1.9839},
        {orvl_effect_stock_tremolo(), 0, 1.0f, 0.01},
        {orvl_effect_stock_autopan_sync(), 0, 1.0f, 0.01},
        {orvl_effect_stock_dist_amp(), 0, 1.0f, 1.2500000417232513},
        {orvl_effect_stock_dist_fuzz(), 0, 1.0f, 0.2},
        {orvl_effect_stock_decimator_classic(), 0, 1.0f, 0.05},
        {orvl_effect_stock_resampler(), 0, 1.0f, 0.05},
    };
    for (Case const& c : cases) {
        Fx fx(*c.def);
        fx.set(static_cast<std::size_t>(c.param), c.value);
        EXPECT_NEAR(fx.dsp->tail(), c.tail, 1e-4) << c.def->id;
    }
    // At its defaults the amp's tail must match to the last bit, where the table above allows
    // 1e-4.
    Fx amp(*orvl_effect_stock_dist_amp());
    EXPECT_EQ(amp.dsp->tail(), 1.2500000417232513);
}

// The delay of a flanger's echo of an impulse played at `frame`, per channel.
struct Echo {
    // Both delays are in frames and can be fractional.
    double left, right;
};
// An interpolated read spreads the echo over several frames, so its delay is taken as the weighted
// mean position, and dividing by the sum cancels the echo's gain. The run uses runPlugin's default
// rate, so callers must work out their expected frames at that same rate.
Echo echoAt(EffectDef const& def, std::size_t frame) {
    std::vector<float> in(frame + 600, 0.0f);
    in[frame] = 1.0f;
    Rendered const y = runPlugin(def, {}, in, in);
    auto const centre = [&](std::vector<float> const& out) {
        double sum = 0.0, moment = 0.0;
        // Starting one frame after the impulse leaves out the dry signal, which would pull the
        // mean towards 0.
        for (std::size_t n = frame + 1; n < out.size(); ++n) {
            sum += out[n];
            moment += static_cast<double>(n - frame) * out[n];
        }
        return moment / sum;
    };
    return {centre(y.l), centre(y.r)};
}

TEST(ClassicModulation, FlangerTwoSweepsItsChannelsApart) {
    // RATE 10 is 1.018 Hz; the LFO's top (L = 1) is a quarter cycle in,
    // where the delay stands still: DELAY 20 and WIDTH 80 give 1.08 + 4 ms
    // on one side and 1.08 ms on the other.
    double const rate = 44100, inc = 1.018 / rate;
    // The top falls at frame 10830 and the bottom at 32490. The longest echo arrives 224 frames
    // after its impulse, only 0.005 of a cycle later, so the sweep has hardly moved and half a
    // sample of tolerance is enough.
    auto const top = static_cast<std::size_t>(0.25 / inc), bottom = static_cast<std::size_t>(0.75 / inc);
    double const longest = 5.08e-3 * rate, shortest = 1.08e-3 * rate;
    Echo const two = echoAt(*orvl_effect_stock_flanger2(), top);
    EXPECT_NEAR(two.left, longest, 0.5);
    EXPECT_NEAR(two.right, shortest, 0.5);
    Echo const twoLater = echoAt(*orvl_effect_stock_flanger2(), bottom);
    EXPECT_NEAR(twoLater.left, shortest, 0.5);
    EXPECT_NEAR(twoLater.right, longest, 0.5);
    // At the same top of the LFO the classic flanger must show the long delay on both sides, where
    // the other one has its right channel at the short delay.
    Echo const classic = echoAt(*orvl_effect_stock_flanger_classic(), top);
    EXPECT_NEAR(classic.left, longest, 0.5);
    EXPECT_NEAR(classic.right, longest, 0.5) << "both channels together";
}

// The check reads the delay lines themselves, because the output mix could hide a line that grows
// too far. Both ends of FEEDBK are run.
TEST(ClassicModulation, FlangerLinesStayWithinTwoWithFullFeedback) {
    std::vector<float> const l = noise(256, 11, 3.981f), r = noise(256, 12, 3.981f);  // +12 dBFS
    for (EffectDef const* def : {orvl_effect_stock_flanger2(), orvl_effect_stock_flanger_sync()}) {
        for (float feedback : {0.0f, 1.0f}) {
            SCOPED_TRACE(::testing::Message() << def->id << " FEEDBK " << feedback);
            Fx fx(*def);
            fx.set(2, feedback);
            float most = 0.0f;
            for (int block = 0; block < 80; ++block) {
                // The block is processed in place, so fresh copies are made each time. Feeding the
                // same 256 frames 80 times gives the feedback room to build up.
                std::vector<float> a = l, b = r;
                fx.process(a, b);
                for (int ch = 0; ch < 2; ++ch)
                    for (float x : fx.as<acvmod::Flanger>().line(ch))
                        most = std::max(most, std::fabs(x));
            }
            EXPECT_LE(most, 2.0f * (1.0f + 1e-6f)) << "the saturator's top, within its rounding";
            // Without this lower bound the limit above would also pass on lines that were hardly
            // driven.
            EXPECT_GT(most, 1.9f);
        }
    }
}

// Each channel has its own noise, so a swap or a mix of the two would fail as surely as a change
// of level.
TEST(ClassicModulation, DryWetZeroPassesTheInput) {
    std::vector<float> const l = noise(3000, 21), r = noise(3000, 22);
    for (EffectDef const* def : {orvl_effect_stock_chorus2(), orvl_effect_stock_chorus4(), orvl_effect_stock_flanger2(),
                                 orvl_effect_stock_flanger_classic(), orvl_effect_stock_phaser1(),
                                 orvl_effect_stock_phaser2(), orvl_effect_stock_phaser_sync(),
                                 orvl_effect_stock_tremolo_sync(), orvl_effect_stock_autopan()}) {
        Rendered const y = runPlugin(*def, {{0, 0.0f}}, l, r);
        EXPECT_EQ(y.l, l) << def->id;
        EXPECT_EQ(y.r, r) << def->id;
    }
}

// Classic Phaser Sync playing at tempo 0 holds its phase: a fixed chain of
// four all-passes A(z), heard as (1 + A(z)) / 2.
TEST(ClassicModulation, AHeldPhaserIsItsAllPassChain) {
    // Beat 4.3 at one beat a cycle puts the phase at 0.3, and a tempo of 0 adds nothing to it. The
    // filter then stays fixed, so its impulse response describes it fully.
    double const rate = 44100, phase = 0.3;
    Fx fx(*orvl_effect_stock_phaser_sync(), static_cast<float>(rate));
    fx.ctx.playing = true;
    fx.ctx.bpm = 0.0;
    fx.ctx.beat = 4.3;  // the division "1/4": one beat a cycle
    fx.apply();
    std::vector<float> l(4096, 0.0f), r(4096, 0.0f);
    l[0] = r[0] = 1.0f;
    fx.process(l, r);

    // The sweep is even in octaves between 200 and 3000 Hz. At phase 0.3 the LFO is about 0.976,
    // which gives about 2808 Hz and a coefficient a of about -0.66.
    double const lfo = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * phase);
    double const hz = 200.0 * std::pow(2.0, lfo * std::log2(3000.0 / 200.0));
    double const k = std::tan(std::numbers::pi * hz / rate), a = (k - 1) / (k + 1);
    for (double f : {50.0, 300.0, 900.0, 2000.0, 5000.0, 12000.0}) {
        // z1 is a delay of one sample at frequency f. Each stage has a magnitude of 1 and only
        // turns the phase, so the dips come from adding the dry signal.
        std::complex<double> const z1 = std::polar(1.0, -2 * std::numbers::pi * f / rate);
        std::complex<double> const stage = (a + z1) / (1.0 + a * z1);
        std::complex<double> const want = (1.0 + stage * stage * stage * stage) / 2.0;
        // This sums the impulse response against powers of z1, which is its frequency response at
        // f. With a pole near 0.66 the response has died away long before frame 4096, so stopping
        // there costs nothing that the tolerance would notice.
        std::complex<double> got = 0.0;
        for (std::size_t n = 0; n < l.size(); ++n)
            got += static_cast<double>(l[n]) * std::pow(z1, static_cast<double>(n));
        EXPECT_LT(std::abs(got - want), 2e-3) << f << " Hz";
    }
    for (std::size_t n = 0; n < l.size(); ++n)
        ASSERT_EQ(l[n], r[n]) << "Phaser Sync treats both channels alike";
}

// Both channels get the same noise, so a difference on the output can only come from the channels'
// own sweeps. Phaser One is the control: its outputs must be identical.
TEST(ClassicModulation, PhaserTwoSweepsItsRightChannelAhead) {
    std::vector<float> const in = noise(20000, 31);
    Rendered const two = runPlugin(*orvl_effect_stock_phaser2(), {}, in, in);
    EXPECT_NE(two.l, two.r);
    Rendered const one = runPlugin(*orvl_effect_stock_phaser1(), {}, in, in);
    EXPECT_EQ(one.l, one.r);
}

}  // namespace
}  // namespace orvl::fx::test
