// The Classic auto wah and filter sweeps: the band-pass that follows the
// envelope up from CENTER (at most six octaves, the filter held to 0.45 x
// rate), the sweeps between their ends, the synced sweeps' phase against
// the song position across a loop jump, texts, summaries, tails and pages.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/ValueText.h"
#include "fx/stock/ClassicAutoWah.h"
#include "fx/stock/ClassicSweep.h"
#include "fx/stock/Params.h"

namespace orvl::fx::test {
namespace {

using acvfilt::AutoWah;
using acvfilt::Sweep;
// Checks the filter effects against a reference computed here: impulse spectra and tone levels are
// compared with filterAt, drawn curves with wetDb. What the sound does not show directly, the live
// frequency and the sweep phase, is read from the running object through wah() and sweep(). Values
// set on an Fx steer the processing, while a PageCanvas carries its own values for drawing, so a
// page test that wants both to agree sets both. The idle page tests draw without processing any
// audio first, the live ones run a signal before they draw.
constexpr double kPi = 3.141592653589793;

// Turns a resonance step of 0 to 100 into a filter quality on an exponential scale: step 0 gives
// 0.7071, step 50 about 2.92 and step 100 about 12.02.
double qOfStep(int n) { return 0.7071 * std::pow(17.0, n / 100.0); }

// The unity-peak band-pass (or the high- or low-pass) at fc with quality q.
double filterAt(double fc, double q, double hz, double rate, int pass) {
    // The tangent warps fc so that the digital filter's centre lands exactly on it; fc must stay
    // below half the rate. The damping is 1/q, which makes the raw band-pass peak at q, hence the
    // division by q below.
    SvfResponse const r = svfResponse(std::tan(kPi * fc / rate), 1.0 / q, hz, rate);
    return std::abs(pass == 0 ? r.lp : pass == 1 ? r.bp / q : r.hp);
}

// For a filter that stands still, the output to this input is its impulse response, and the
// spectrum of that at one frequency is the gain there. n must be at least 1, as the first element
// is written unconditionally.
std::vector<float> impulse(std::size_t n) {
    std::vector<float> in(n, 0.0f);
    in[0] = 1.0f;
    return in;
}

AutoWah& wah(Fx& fx) { return fx.as<AutoWah>(); }
Sweep& sweep(Fx& fx) { return fx.as<Sweep>(); }

TEST(ClassicWah, SensZeroIsAFixedBandPassFromTheFirstFrame) {
    // No glide after prepare: the impulse hears the filter at CENTER from
    // frame 0, whatever follows.
    Fx fx(orvl_effect_stock_auto_wah());
    fx.set(AutoWah::kSens, 0.0f);
    std::vector<float> in = impulse(8192);
    std::vector<float> const loud = noise(4096, 5);
    std::copy(loud.begin(), loud.end(), in.begin() + 4096);  // a loud tail moves nothing
    // Only the first 4096 frames go in, the impulse and the silence after it, so h holds the
    // filter's ringing alone.
    std::vector<float> h = fx.run(std::vector<float>(in.begin(), in.begin() + 4096));
    for (double hz : {60.0, 200.0, 450.0, 500.0, 700.0, 2000.0, 9000.0}) {
        EXPECT_NEAR(toDb(std::abs(spectrumAt(h, hz, 44100))), toDb(filterAt(500, qOfStep(75), hz, 44100, 1)), 0.05)
            << hz << " Hz";
    }
    // Noise this long would lift the envelope; with SENS 0 the frequency must still read 50 x
    // 100^0.5 = 500 Hz.
    fx.run(loud);
    EXPECT_NEAR(wah(fx).liveHz(), 500.0f, 0.01f) << "SENS 0 keeps the sweep at CENTER";
}

TEST(ClassicWah, TheEnvelopeSweepsAtMostSixOctavesAndTheFilterStopsAtItsLimit) {
    struct Case {
        float centre;      // CENTER's value
        // Six octaves are a factor of 64. CENTER 0.3 is about 199 Hz, so the sweep ends near 12.7
        // kHz, below the filter's limit; CENTER 1 is 5 kHz and ends at 320 kHz, where the filter
        // stays at 19845 Hz.
        double liveHz;     // where the sweep stands under a steady full-scale input
        double filterHz;   // where the filter works
    } const cases[] = {
        {0.3f, 50.0 * std::pow(100.0, 0.3) * 64.0, 50.0 * std::pow(100.0, 0.3) * 64.0},
        {1.0f, 5000.0 * 64.0, 0.45 * 44100.0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.centre);
        Fx fx(orvl_effect_stock_auto_wah());
        fx.set(AutoWah::kCenter, c.centre).set(AutoWah::kSens, 1.0f);
        std::vector<float> const tone = sine(8000.0, 44100.0, 44100, 1.0);
        std::vector<float> const out = fx.run(tone);
        // A ratio, so the same tolerance is equally strict at 12.7 kHz and at 320 kHz.
        EXPECT_NEAR(wah(fx).liveHz() / c.liveHz, 1.0, 1e-4) << "live, unlimited";
        double const want = filterAt(c.filterHz, qOfStep(75), 8000.0, 44100, 1);
        EXPECT_NEAR(toDb(goertzel(out, 8000.0, 44100, 22050)), toDb(want), 0.1);
    }
}

TEST(ClassicWah, ACallOfNoFramesRefreshesTheLiveFrequency) {
    Fx wahFx(orvl_effect_stock_auto_wah());
    wahFx.run(noise(2000, 9));
    float const moved = wah(wahFx).liveHz();
    // Proves that the envelope had moved the sweep away from 500 Hz; without this the check after
    // the empty call could pass with nothing refreshed.
    EXPECT_GT(moved, 600.0f);
    wahFx.set(AutoWah::kSens, 0.0f);
    float l = 0.25f, r = -0.25f;
    // With a count of 0 the two single floats must be neither read as audio nor written, which the
    // checks on l and r confirm.
    wahFx.dsp->process(&l, &r, 0, wahFx.ctx);
    EXPECT_NEAR(wah(wahFx).liveHz(), 500.0f, 0.01f);
    EXPECT_EQ(l, 0.25f);
    EXPECT_EQ(r, -0.25f);

    Fx sw(orvl_effect_stock_hp_sweep());
    sw.run(noise(20000, 9));
    // With both ends at 0.5 each phase gives the same frequency, 20 x 1000^0.5 = 632.5 Hz, so the
    // result does not depend on where the noise run left the phase.
    sw.set(Sweep::kLowFreq, 0.5f).set(Sweep::kHiFreq, 0.5f);
    sw.dsp->process(&l, &r, 0, sw.ctx);
    EXPECT_NEAR(sweep(sw).liveHz(), 20.0f * std::sqrt(1000.0f), 0.01f) << "from the stored phase";
}

TEST(ClassicWah, DryWetZeroIsTheInput) {
    struct Case {
        EffectDef const* def;
        std::uint32_t mix;
    } const cases[] = {
        {&orvl_effect_stock_auto_wah(), AutoWah::kDryWet}, {&orvl_effect_stock_hp_sweep(), Sweep::kDryWet},
        {&orvl_effect_stock_hp_sync(), Sweep::kDryWet},    {orvl_effect_stock_lp_sweep(), Sweep::kDryWet},
        {orvl_effect_stock_lp_sync(), Sweep::kDryWet},
    };
    std::vector<float> const in = noise(5000, 21, 2.0f);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.def->id);
        Fx fx(*c.def);
        fx.set(c.mix, 0.0f).set(1, 0.8f).set(3, 1.0f);
        // Exact equality: a trace of the filtered signal or a rounding error in the blend would
        // fail here.
        EXPECT_EQ(fx.run(in), in);
    }
}

TEST(ClassicWah, ASweepWithEqualEndsIsAFixedFilter) {
    struct Case {
        EffectDef const* def;
        // Selects the response as filterAt does: 0 low-pass, 1 band-pass, 2 high-pass.
        int pass;
    } const cases[] = {{&orvl_effect_stock_hp_sweep(), 2}, {orvl_effect_stock_lp_sweep(), 0},
                       {&orvl_effect_stock_hp_sync(), 2}, {orvl_effect_stock_lp_sync(), 0}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.def->id);
        Fx fx(*c.def);
        // Equal ends hold the cutoff still while the phase keeps running, so one impulse is enough
        // to measure the filter. The cutoff is 20 x 1000^0.45, about 448 Hz, and the probe at 450
        // Hz sits almost on the resonance.
        fx.set(Sweep::kDryWet, 1.0f).set(Sweep::kLowFreq, 0.45f).set(Sweep::kHiFreq, 0.45f).set(Sweep::kRes, 0.6f);
        std::vector<float> const h = fx.run(impulse(8192));
        double const fc = 20.0 * std::pow(1000.0, 0.45);
        for (double hz : {40.0, 150.0, 400.0, 450.0, 900.0, 3000.0, 12000.0})
            EXPECT_NEAR(toDb(std::abs(spectrumAt(h, hz, 44100))), toDb(filterAt(fc, qOfStep(60), hz, 44100, c.pass)), 0.05)
                << hz << " Hz";
    }
}

TEST(ClassicWah, SweepsStartAtLowFreqAndReachHiFreqHalfwayRound) {
    // Synced at one cycle a quarter note, playing: the call's last
    // sub-block ends at the phase the position gives.
    struct Case {
        float low, high;
        double beat;  // where the call ends
        double hz;
    } const cases[] = {
        {0.2f, 0.8f, 0.0, 20.0 * std::pow(1000.0, 0.2)},   // phase 0: LOW FREQ
        {0.2f, 0.8f, 0.5, 20.0 * std::pow(1000.0, 0.8)},   // phase 0.5: HI FREQ
        {0.8f, 0.2f, 0.0, 20.0 * std::pow(1000.0, 0.8)},   // LOW above HI still starts at LOW
        {0.2f, 1.0f, 0.5, 20000.0},                        // shown unlimited
        {0.2f, 0.8f, 0.25, 20.0 * std::pow(1000.0, 0.5)},  // a quarter round: halfway in octaves
    };
    for (Case const& c : cases) {
        Fx fx(orvl_effect_stock_hp_sync());
        // RATE 0.571429 is four sevenths, the position whose text is 1/4: one cycle for each
        // quarter note.
        fx.set(Sweep::kLowFreq, c.low).set(Sweep::kHiFreq, c.high).set(Sweep::kRate, 0.571429f);
        double const frames = 64;
        // At 120 bpm a beat lasts 22050 frames, so one frame is 2/44100 of a beat and the call
        // begins 64 frames before the wanted beat. The four added beats keep the start positive
        // and, being whole cycles, leave the phase alone.
        Ctx const ctx = ctxAt(120, true, c.beat + 4.0 - frames * 2.0 / 44100.0);
        fx.ctx = ctx;
        fx.apply();
        std::vector<float> l(64, 0.1f), r(64, 0.1f);
        fx.dsp->process(l.data(), r.data(), 64, ctx);
        EXPECT_NEAR(sweep(fx).liveHz() / c.hz, 1.0, 2e-3) << c.low << " " << c.high << " at " << c.beat;
    }
}

TEST(ClassicWah, SyncedPhasesFollowTheSongPosition) {
    TransportScript script;
    script.bpm = 127;
    script.start = -1.0;  // a beat of count-in
    script.loopFrom = 0.3;
    script.loopTo = 0.95;
    script.stopAt = 60000;
    struct Case {
        EffectDef const* def;
        float rate;
        // Length of one sweep cycle in quarter notes; the song position divided by it gives the
        // phase.
        double quarters;
    } const cases[] = {
        {&orvl_effect_stock_hp_sync(), 0.571429f, 1.0},
        {orvl_effect_stock_lp_sync(), 0.0f, 32.0},  // RATE 0: eight 4/4 bars a cycle
        {orvl_effect_stock_lp_sync(), 1.0f, 0.125},
    };
    for (Case const& c : cases) {
        // The stop at frame 60000 is a multiple of 16 but not of 37 or 256, so it meets the block
        // grid only in the first case.
        for (std::uint32_t block : {16u, 37u, 256u}) {
            SCOPED_TRACE(::testing::Message() << c.def->id << " RATE " << c.rate << " in blocks of " << block);
            Fx fx(*c.def);
            fx.set(Sweep::kRate, c.rate);
            std::uint64_t const at = 70000;
            int const jumps = runDspScript(fx, script, block, at, [&](Ctx const& ctx, std::uint32_t n, std::uint64_t done) {
                if (ctx.playing) {
                    // beatAt(n) is the position at the end of the block, so this checks the phase
                    // the sweep leaves behind for the next one.
                    EXPECT_LT(apart(sweep(fx).phase(), frac(ctx.beatAt(static_cast<int>(n)) / c.quarters)), 1e-9) << done;
                }
            });
            // 60000 frames at 127 bpm are about 2.88 beats. Running from -1 to 0.95 takes 1.95
            // beats and another pass of the loop 0.65, so the second jump comes after 2.6 beats
            // and a third would need 3.25.
            EXPECT_GE(jumps, 2) << "the loop jumped back";
            // Stopped, it runs on from the locked phase at tempo / 60 / quarters.
            double const expected = frac(script.beatAt(60000) / c.quarters +
                                         static_cast<double>(at - 60000) * script.bpm / 60.0 / c.quarters / 44100.0);
            EXPECT_LT(apart(sweep(fx).phase(), expected), 1e-6);
        }
    }
}

TEST(ClassicWah, FreeSweepsIgnoreTheTransport) {
    for (EffectDef const* def : {&orvl_effect_stock_hp_sweep(), orvl_effect_stock_lp_sweep()}) {
        SCOPED_TRACE(def->id);
        std::vector<float> const in = noise(30000, 4);
        Fx stopped(*def), playing(*def);
        playing.ctx = ctxAt(97, true, 13.7);
        playing.apply();
        // The second instance has another tempo and position and is playing; exactly equal output
        // shows that none of this reaches a free sweep.
        EXPECT_EQ(stopped.run(in), playing.run(in));
        // RATE 10: 0.1 x 100^0.1 Hz, 0.158 Hz.
        EXPECT_NEAR(stopped.as<Sweep>().phase(), 30000.0 * 0.1 * std::pow(100.0, 0.1) / 44100.0, 1e-9);
    }
}

TEST(ClassicWah, TextsSummariesAndTails) {
    struct Text {
        EffectDef const* def;
        std::size_t index;
        float v;
        char const* text;
    } const texts[] = {
        {&orvl_effect_stock_auto_wah(), 0, 0.99f, "99"},   {&orvl_effect_stock_auto_wah(), 0, 1.0f, "100"},
        {&orvl_effect_stock_auto_wah(), 4, 0.5f, "50"},    {&orvl_effect_stock_hp_sweep(), 4, 0.1f, "10"},
        {&orvl_effect_stock_hp_sync(), 4, 0.0f, "8"},      {&orvl_effect_stock_hp_sync(), 4, 0.571429f, "1/4"},
        {&orvl_effect_stock_hp_sync(), 4, 1.0f, "1/32"},   {orvl_effect_stock_lp_sync(), 4, 0.0f, "8"},
    };
    for (Text const& t : texts)
        EXPECT_EQ(text(t.def->params[t.index], t.v), t.text) << t.def->id << " " << t.index << " at " << t.v;
    for (EffectDef const* def : {&orvl_effect_stock_hp_sync(), orvl_effect_stock_lp_sync()}) {
        std::vector<float> v;
        for (ParamDef const& p : def->params)
            v.push_back(p.def);
        for (int i = 0; i <= 1000; ++i) {
            v[Sweep::kRate] = static_cast<float>(i) / 1000.0f;
            // Stops at the first mismatch, which keeps a broken summary from printing up to a
            // thousand failures.
            ASSERT_EQ(def->summary(v.data()), text(def->params[Sweep::kRate], v[Sweep::kRate])) << i;
        }
    }
    EXPECT_FALSE(orvl_effect_stock_hp_sweep().summary);
    EXPECT_FALSE(orvl_effect_stock_lp_sweep()->summary);
    EXPECT_FALSE(orvl_effect_stock_auto_wah().summary);

    struct Tail {
        EffectDef const* def;
        double seconds;
    } const tails[] = {{&orvl_effect_stock_auto_wah(), 0.372}, {&orvl_effect_stock_hp_sweep(), 0.060}};
    for (Tail const& t : tails) {
        Fx fx(*t.def);
        EXPECT_NEAR(fx.dsp->tail(), t.seconds, 0.0006) << t.def->id;
    }
    // The tail rings at the lower end, whichever parameter holds it.
    Fx low(orvl_effect_stock_hp_sweep());
    // LOW FREQ now stands at 20 kHz and HI FREQ at 20 Hz, so a tail taken from LOW FREQ alone
    // would come out far too short.
    low.set(Sweep::kLowFreq, 1.0f).set(Sweep::kHiFreq, 0.0f).set(Sweep::kRes, 1.0f);
    // With q at 12.02 the ringing term is about 2.20 s, and the fixed 0.05 s brings the tail to
    // about 2.25 s.
    EXPECT_NEAR(low.dsp->tail(), qOfStep(100) * 11.5 / (kPi * 20.0) + 0.05, 1e-5);
}

// ---- Pages ----

double wetDb(double hz, double ff, double q, double wet, int pass) {
    // The ratio of the two warped frequencies is 1 at the filter's own frequency. Both are held to
    // 5 .. 19845 Hz, the upper bound being 0.45 x 44100, which keeps the tangents finite and
    // positive.
    double const e = std::tan(kPi * std::clamp(hz, 5.0, 19845.0) / 44100) / std::tan(kPi * std::clamp(ff, 5.0, 19845.0) / 44100);
    std::complex<double> const s(0.0, e);
    std::complex<double> const lp = 1.0 / (s * s + s / q + 1.0);
    std::complex<double> const h = pass == 0 ? lp : pass == 1 ? s / q * lp : s * s * lp;
    // Dry and wet are added as complex numbers before the magnitude is taken, because their phases
    // differ and can cancel. The floor of 1e-6 keeps the logarithm finite at -120 dB.
    return toDb(std::max(std::abs((1.0 - wet) + wet * h), 1e-6));
}

// Expects 77 points stored as x, y pairs, spread evenly in octaves from 20 Hz at x 164 to 20 kHz
// at x 316. Levels run downwards from hi at top to lo at top + height: with 95, 61 and -36 .. 12
// dB, 0 dB lies at 95 + 12 x 61 / 48 = 110.25. A failed ASSERT leaves only this helper, and the
// calling test goes on.
void expectCurve(Draw const& line, double top, double height, double lo, double hi, double ff, double q, double wet,
                 int pass) {
    ASSERT_EQ(line.points.size(), 2u * 77);
    for (int i = 0; i <= 76; ++i) {
        double const hz = 20.0 * std::pow(1000.0, i / 76.0);
        double const y = top + (hi - std::clamp(wetDb(hz, ff, q, wet, pass), lo, hi)) * height / (hi - lo);
        EXPECT_NEAR(line.points[2 * static_cast<std::size_t>(i)], 164.0 + 152.0 * i / 76.0, 1e-3);
        ASSERT_NEAR(line.points[2 * static_cast<std::size_t>(i) + 1], y, 0.02) << hz << " Hz at " << ff;
    }
}

TEST(ClassicWah, TheAutoWahPage) {
    EffectDef const& def = orvl_effect_stock_auto_wah();
    Fx idle(def);
    PageCanvas page(def);
    page.values[AutoWah::kDryWet] = 0.6;
    page.values[AutoWah::kSens] = 0.0;
    idle.dsp->draw(page.view);
    ASSERT_EQ(page.texts("500 Hz").size(), 1u) << "an idle instance shows CENTER";
    EXPECT_EQ(page.texts("500 Hz")[0].x, 160.0f);
    std::vector<Draw> const curves = page.of("polyline");
    ASSERT_GE(curves.size(), 2u);
    // With SENS 0 the last two curves coincide, both standing at CENTER.
    expectCurve(curves[curves.size() - 2], 95, 61, -36, 12, 500, qOfStep(75), 0.6, 1);
    expectCurve(curves.back(), 95, 61, -36, 12, 500, qOfStep(75), 0.6, 1);
    bool band = false;
    for (Draw const& d : page.of("fill"))
        band |= d.y == 95 && d.h == 61 && d.w == 1.0f && d.argb == withAlpha(PageCanvas::color("accent"), 0.2);
    EXPECT_TRUE(band) << "SENS 0: the sweep band is one pixel wide";

    // Playing far up: the live curve and the subtitle follow, and a text
    // too long for the title row is dropped.
    Fx loud(def);
    loud.set(AutoWah::kCenter, 0.3f).set(AutoWah::kSens, 0.6f);
    loud.run(std::vector<float>(4410, 0.5f));
    PageCanvas live(def);
    live.values[AutoWah::kCenter] = 0.3;
    live.values[AutoWah::kSens] = 0.6;
    loud.dsp->draw(live.view);
    // Where the envelope ends up is read from the object, not computed, and both the subtitle and
    // the curve have to match it.
    float const shown = loud.as<AutoWah>().liveHz();
    EXPECT_EQ(live.texts(stock::hzText(shown)).size(), 1u);
    // The mix is 1.0 here because this canvas leaves DRY/WET at its default.
    expectCurve(live.of("polyline").back(), 95, 61, -36, 12, shown, qOfStep(75), 1.0, 1);

    Fx far(def);
    far.set(AutoWah::kCenter, 1.0f).set(AutoWah::kSens, 1.0f);
    far.run(std::vector<float>(4410, 1.0f));
    PageCanvas dropped(def);
    far.dsp->draw(dropped.view);
    EXPECT_EQ(dropped.texts("320.00 kHz").size(), 0u);
    // The subtitle is the text at x 160, so looking for that position catches it even if the
    // envelope stopped short of 320 kHz and the text read differently.
    for (Draw const& d : dropped.of("text"))
        EXPECT_NE(d.x, 160.0f) << "no subtitle: " << d.text;
}

TEST(ClassicWah, TheSweepPage) {
    struct Case {
        EffectDef const* def;
        int pass;
    } const cases[] = {{&orvl_effect_stock_hp_sweep(), 2}, {orvl_effect_stock_lp_sync(), 0}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.def->id);
        Fx idle(*c.def);
        PageCanvas page(*c.def);
        page.values[Sweep::kDryWet] = 0.7;
        page.values[Sweep::kLowFreq] = 0.3;
        page.values[Sweep::kHiFreq] = 0.9;
        page.values[Sweep::kRes] = 0.4;
        idle.dsp->draw(page.view);
        std::vector<Draw> const curves = page.of("polyline");
        ASSERT_GE(curves.size(), 3u);
        double const low = 20.0 * std::pow(1000.0, 0.3), high = 20.0 * std::pow(1000.0, 0.9), q = qOfStep(40);
        // The last three curves come in a fixed order: the LOW FREQ end, the HI FREQ end, then the
        // live filter on top. The ends are about 159 Hz and 10 kHz here.
        expectCurve(curves[curves.size() - 3], 62.5, 93.5, -36, 24, low, q, 0.7, c.pass);
        expectCurve(curves[curves.size() - 2], 62.5, 93.5, -36, 24, high, q, 0.7, c.pass);
        expectCurve(curves.back(), 62.5, 93.5, -36, 24, low, q, 0.7, c.pass);  // idle: the resting frequency
        EXPECT_EQ(curves.back().argb, PageCanvas::color("accent"));
        EXPECT_EQ(curves[curves.size() - 3].argb, PageCanvas::color("text-dim"));
        EXPECT_EQ(page.texts(c.def->name).size(), 1u);
    }
}

}  // namespace
}  // namespace orvl::fx::test
