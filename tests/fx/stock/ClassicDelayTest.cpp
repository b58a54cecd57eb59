// The Classic delay engine in its eight variants: echoes from the impulse
// response, the saturator, the glide and RAMP, the synced times and the
// lines, the treatments of the repeats measured against their designs, the
// tails and the texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/ValueText.h"
#include "fx/stock/ClassicDelay.h"

namespace orvl::fx::test {
namespace {

std::vector<EffectDef const*> echoes() {
    return {orvl_effect_stock_delay_mono(), orvl_effect_stock_delay_mono_sync(), orvl_effect_stock_delay_stereo(),
            orvl_effect_stock_delay_sync(), orvl_effect_stock_delay_lp(),        orvl_effect_stock_delay_hp(),
            orvl_effect_stock_delay_analog(), orvl_effect_stock_delay_analog_sync()};
}

// The sum of |x| over [from, to) but the listed frames.
double restOf(std::vector<float> const& x, std::size_t from, std::size_t to, std::vector<std::size_t> const& skip) {
    double sum = 0.0;
    for (std::size_t i = from; i < to && i < x.size(); ++i)
        if (std::find(skip.begin(), skip.end(), i) == skip.end())
            sum += std::fabs(x[i]);
    return sum;
}

TEST(ClassicDelay, EchoesFromTheImpulseResponse) {
    // An impulse on the left only, at 44.1 kHz and 120 bpm: echo k at k
    // times the delay with level mix fb^(k - 1); the mono variants hear the
    // mono sum and centre their echoes, the stereo ones keep the right
    // silent.
    struct Case {
        char const* what;
        EffectDef const* def;
        Values values;
        std::size_t delay;
        bool mono;
        float mix;
        std::vector<float> levels;  // of echoes 1, 2, 3
    } const cases[] = {
        {"Mono at its defaults", orvl_effect_stock_delay_mono(), {}, 4410, true, 0.5f, {0.5f, 0.125f, 0.03125f}},
        {"Mono, DAMPING 0: the first echo alone", orvl_effect_stock_delay_mono(), {{2, 0.5f}, {3, 0.0f}}, 4410, true,
         0.5f, {0.5f, 0.0f, 0.0f}},
        {"Mono Sync, a quarter", orvl_effect_stock_delay_mono_sync(), {}, 22050, true, 0.5f, {0.5f, 0.25f, 0.125f}},
        {"Stereo at 250 ms, all wet", orvl_effect_stock_delay_stereo(), {{0, 1.0f}, {1, 0.12431f}, {2, 0.6f}}, 11025,
         false, 1.0f, {1.0f, 0.6f, 0.36f}},
        {"Sync, an eighth", orvl_effect_stock_delay_sync(), {{1, 0.625f}, {2, 0.3f}}, 11025, false, 0.5f,
         {0.5f, 0.15f, 0.045f}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t const frames = 3 * c.delay + 100;
        std::vector<float> l(frames, 0.0f), r(frames, 0.0f);
        l[0] = 1.0f;
        Rendered const y = runPlugin(*c.def, c.values, l, r);
        EXPECT_NEAR(y.l[0], 1.0f - c.mix, 1e-6f) << "the dry impulse";
        std::vector<std::size_t> at{0};
        for (std::size_t k = 1; k <= 3; ++k) {
            float const want = c.levels[k - 1] * (c.mono ? 0.5f : 1.0f);
            EXPECT_NEAR(y.l[k * c.delay], want, 1e-6f) << "echo " << k;
            EXPECT_NEAR(y.r[k * c.delay], c.mono ? want : 0.0f, 1e-6f) << "echo " << k;
            at.push_back(k * c.delay);
        }
        EXPECT_LT(restOf(y.l, 0, frames, at), 1e-5) << "nothing between the echoes";
        EXPECT_LT(restOf(y.r, 0, frames, at), 1e-5);
    }
}

bool synced(EffectDef const* def) { return def->params[1].step == 0.125; }

TEST(ClassicDelay, DryWetEnds) {
    std::vector<float> const l = noise(9000, 3, 0.8f), r = noise(9000, 4, 0.8f);
    for (EffectDef const* def : echoes()) {
        SCOPED_TRACE(def->id);
        // The shortest time: 2 ms, or "1/16." (4134 frames at 120 bpm).
        float const shortest = synced(def) ? 1.0f : 0.0f;
        Rendered const dry = runPlugin(*def, {{0, 0.0f}, {1, shortest}}, l, r);
        EXPECT_EQ(dry.l, l);
        EXPECT_EQ(dry.r, r);
        // All wet: the first frames are the silent line.
        Rendered const wet = runPlugin(*def, {{0, 1.0f}, {1, shortest}}, l, r);
        for (std::size_t i = 0; i < 80; ++i)
            ASSERT_EQ(wet.l[i], 0.0f) << i;
        bool const mono = def == orvl_effect_stock_delay_mono() || def == orvl_effect_stock_delay_mono_sync();
        double apart = 0.0;
        for (std::size_t i = 0; i < l.size(); ++i)
            apart = std::max(apart, static_cast<double>(std::fabs(wet.l[i] - wet.r[i])));
        if (mono)
            EXPECT_LT(apart, 1e-6) << "one tap on both channels";
        else
            EXPECT_GT(apart, 0.1);
    }
}

TEST(ClassicDelay, TheSaturator) {
    struct Case {
        float x, y;
    } const cases[] = {{0.3f, 0.3f},    {0.65f, 0.65f}, {1.0f, 0.9125f}, {-1.0f, -0.9125f},
                       {1.35f, 1.0f},   {2.0f, 1.0f},   {-2.0f, -1.0f},  {40.0f, 1.0f}};
    for (Case const& c : cases)
        EXPECT_NEAR(acvdelay::saturate(c.x), c.y, 1e-6f) << c.x;
    // It leaves the straight part with slope 1 and meets 1 with slope 0.
    float const h = 1e-3f;
    EXPECT_NEAR((acvdelay::saturate(0.65f + h) - acvdelay::saturate(0.65f)) / h, 1.0f, 2e-3f);
    EXPECT_NEAR((acvdelay::saturate(1.35f) - acvdelay::saturate(1.35f - h)) / h, 0.0f, 2e-3f);
}

TEST(ClassicDelay, TheGlideAndItsRamp) {
    // The first set after prepare jumps; a change then glides: 63 % of the
    // way after one time constant, and exactly on the target in the end.
    struct Case {
        EffectDef const* def;
        float ramp;     // RAMP's value (Analog Sync)
        double frames;  // one time constant
        float from, to;  // TIME
    } const cases[] = {
        {orvl_effect_stock_delay_mono(), -1.0f, 0.045 * 44100, 0.049049f, 0.4995f},
        {orvl_effect_stock_delay_lp(), -1.0f, 0.045 * 44100, 0.4995f, 0.049049f},
        {orvl_effect_stock_delay_analog_sync(), 0.0f, 0.01 * 44100, 0.375f, 0.5f},
        {orvl_effect_stock_delay_analog_sync(), 0.5f, 0.1 * 44100, 0.375f, 0.5f},
        {orvl_effect_stock_delay_analog_sync(), 1.0f, 1.0 * 44100, 0.375f, 0.5f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.def->id + " ramp " + std::to_string(c.ramp));
        Fx fx(*c.def);
        if (c.ramp >= 0.0f)
            fx.values[3] = c.ramp;
        fx.values[1] = c.from;
        fx.dsp->prepare(44100);
        fx.apply();
        auto& echo = fx.as<acvdelay::Echo>();
        double const start = echo.currentDelay();
        EXPECT_EQ(start, echo.targetDelay()) << "the first set jumps";
        fx.set(1, c.to);
        double const end = echo.targetDelay();
        auto const n = static_cast<std::size_t>(std::lround(c.frames));
        std::vector<float> l(n, 0.0f), r(n, 0.0f);
        fx.process(l, r);
        EXPECT_NEAR((echo.currentDelay() - start) / (end - start), 1.0 - std::exp(-1.0), 2e-3);
        std::vector<float> rest(static_cast<std::size_t>(c.frames * 30), 0.0f), rest2 = rest;
        fx.process(rest, rest2);
        EXPECT_EQ(echo.currentDelay(), end) << "snapped onto the target";
    }
}

TEST(ClassicDelay, TimesAndLines) {
    struct Case {
        EffectDef const* def;
        double bpm;
        float time;
        double target;
    } const cases[] = {
        {orvl_effect_stock_delay_mono(), 120, 0.0f, 88.2},          // 2 ms
        {orvl_effect_stock_delay_mono(), 120, 1.0f, 88200},         // 2000 ms, below 92605
        {orvl_effect_stock_delay_sync(), 120, 0.375f, 22050},       // "1/4"
        {orvl_effect_stock_delay_sync(), 20, 0.0f, 529200},         // "1" at 20 bpm
        {orvl_effect_stock_delay_sync(), 19, 0.0f, 533606},         // cut at the line
        {orvl_effect_stock_delay_mono_sync(), 0, 0.99f, 496125},    // "1/16." with the tempo as 1
        {orvl_effect_stock_delay_analog_sync(), -5, 0.875f, 533606},  // "1/16" at 1 bpm
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.def->id + " at " + std::to_string(c.bpm));
        Fx fx(*c.def);
        fx.ctx.bpm = c.bpm;
        fx.set(1, c.time);
        EXPECT_NEAR(fx.as<acvdelay::Echo>().targetDelay(), c.target, 1e-6);
    }
    EXPECT_EQ(Fx(*orvl_effect_stock_delay_sync()).as<acvdelay::Echo>().lineSize(), 533610u);
    EXPECT_EQ(Fx(*orvl_effect_stock_delay_analog_sync()).as<acvdelay::Echo>().lineSize(), 533610u);
    EXPECT_EQ(Fx(*orvl_effect_stock_delay_hp()).as<acvdelay::Echo>().lineSize(), 92609u);
}

// The echo between two delays of the impulse response: its spectrum at hz
// in dB, by a plain DFT over [from, to).
double echoDb(std::vector<float> const& y, std::size_t from, std::size_t to, double hz, double rate) {
    std::complex<double> sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double>(y[i]) * std::polar(1.0, -2.0 * 3.141592653589793 * hz * double(i - from) / rate);
    return toDb(std::abs(sum));
}

TEST(ClassicDelay, LowAndHighPassShapeTheRepeatsOnly) {
    struct Case {
        EffectDef const* def;
        float cutoff, res;
        Coeffs design;
    } const cases[] = {
        {orvl_effect_stock_delay_lp(), 0.5f, 0.2f,
         rbj::lowPass(100.0 * std::pow(200.0, 0.5), 0.7071 * std::pow(4.0, 0.2), 44100)},
        {orvl_effect_stock_delay_lp(), 0.0f, 1.0f, rbj::lowPass(100, 2.8284, 44100)},
        {orvl_effect_stock_delay_hp(), 0.33f, 0.33f,
         rbj::highPass(10.0 * std::pow(1000.0, 0.33), 0.7071 * std::pow(4.0, 0.33), 44100)},
        {orvl_effect_stock_delay_hp(), 1.0f, 0.0f, rbj::highPass(10000, 0.7071, 44100)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.def->id + " cutoff " + std::to_string(c.cutoff));
        // 100 ms, all wet, FEEDBACK 50.
        Rendered const y =
            impulseResponse(*c.def, {{0, 1.0f}, {1, 0.049049f}, {2, 0.5f}, {3, c.cutoff}, {4, c.res}}, 13230);
        EXPECT_FLOAT_EQ(y.l[4410], 1.0f) << "the first echo is the impulse itself";
        EXPECT_LT(restOf(y.l, 0, 8820, {4410}), 1e-6);
        for (double hz : {50.0, 200.0, 1000.0, 5000.0, 15000.0}) {
            double const want = toDb(0.5) + responseDb({c.design}, hz, 44100);
            if (want > -60.0) {
                EXPECT_NEAR(echoDb(y.l, 8820, 13230, hz, 44100), want, 0.02) << hz << " Hz";
            }
        }
    }
    // The corners held to 0.49 x rate: LP's 20 kHz is 15680 Hz at 32 kHz.
    Fx lp(*orvl_effect_stock_delay_lp(), 32000);
    lp.set(3, 1.0f);
    lp.set(4, 0.0f);
    stock::Biquad const& b = lp.as<acvdelay::Echo>().filter(1);
    Coeffs const want = rbj::lowPass(15680, 0.7071, 32000);
    EXPECT_NEAR(b.b0, want.b0, 1e-5);
    EXPECT_NEAR(b.a1, want.a1, 1e-5);
    EXPECT_NEAR(b.a2, want.a2, 1e-5);
}

TEST(ClassicDelay, AnalogBandLimitsTheFirstEcho) {
    // FEEDBACK 0, all wet, a whole number of frames late (100 ms, "1/8"):
    // a steady sine comes out of the line through the 80 Hz high-pass and
    // the 3.2 kHz low-pass.
    std::vector<Coeffs> const band{rbj::highPass(80, 0.7071, 44100), rbj::lowPass(3200, 1.0, 44100)};
    for (EffectDef const* def : {orvl_effect_stock_delay_analog(), orvl_effect_stock_delay_analog_sync()}) {
        SCOPED_TRACE(def->id);
        for (double hz : {40.0, 80.0, 400.0, 3200.0, 8000.0}) {
            std::vector<float> const in = sine(hz, 44100, 44100, 0.25);
            Rendered const y = runPlugin(*def, {{0, 1.0f}, {1, synced(def) ? 0.625f : 0.049049f}, {2, 0.0f}}, in, in);
            double const gain = goertzel(y.l, hz, 44100, 22050) / 0.25;
            EXPECT_NEAR(toDb(gain), responseDb(band, hz, 44100), 0.02) << hz << " Hz";
        }
    }
}

TEST(ClassicDelay, Tails) {
    Fx mono(*orvl_effect_stock_delay_mono());
    mono.set(1, 0.4995f);  // 1000 ms
    EXPECT_NEAR(mono.dsp->tail(), 1.25, 1e-9);
    std::unique_ptr<Dsp> fresh = orvl_effect_stock_delay_stereo()->make();
    fresh->prepare(44100);
    EXPECT_NEAR(fresh->tail(), 2.0 / 44100 + 0.25, 1e-12) << "before any set";
}

TEST(ClassicDelay, Texts) {
    struct Case {
        EffectDef const* def;
        std::uint32_t index;
        float value;
        char const* text;
    } const cases[] = {
        {orvl_effect_stock_delay_mono(), 1, 0.0f, "2 ms"},
        {orvl_effect_stock_delay_mono(), 1, 1.0f, "2000 ms"},
        {orvl_effect_stock_delay_stereo(), 1, 0.049049f, "100 ms"},
        {orvl_effect_stock_delay_lp(), 1, 0.249249f, "500 ms"},
        {orvl_effect_stock_delay_sync(), 1, 0.0f, "1"},
        {orvl_effect_stock_delay_sync(), 1, 0.375f, "1/4"},
        {orvl_effect_stock_delay_sync(), 1, 0.875f, "1/16"},
        {orvl_effect_stock_delay_sync(), 1, 0.99f, "1/16."},
        {orvl_effect_stock_delay_sync(), 1, 1.0f, "1/16."},
        {orvl_effect_stock_delay_mono(), 0, 0.995f, "100%"},
        {orvl_effect_stock_delay_mono(), 2, 0.25f, "25"},
        {orvl_effect_stock_delay_hp(), 3, 0.33f, "33"},
        {orvl_effect_stock_delay_lp(), 4, 0.2f, "20"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(text(c.def->params[c.index], c.value), c.text) << c.def->id << " " << c.index << " at " << c.value;
    // The slot summary is TIME's text, for every value.
    for (EffectDef const* def : echoes()) {
        std::vector<float> values;
        for (ParamDef const& p : def->params)
            values.push_back(p.def);
        for (int i = 0; i <= 1000; ++i) {
            values[1] = static_cast<float>(i) / 1000.0f;
            ASSERT_EQ(def->summary(values.data()), text(def->params[1], values[1])) << def->id << " at " << values[1];
        }
    }
}

}  // namespace
}  // namespace orvl::fx::test
