// The O2 Filter: its 23 types against their analytic responses, VCF's
// saturation keeping loud input bounded, the saturation stages, the texts
// and summary, and the page's curve.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "StockKit.h"
#include "fx/Choices.h"
#include "fx/Entries.h"
#include "fx/ValueText.h"
#include "fx/stock/O2Filter.h"

namespace orvl::fx::test {
namespace {

using F = StockFilter;
using cd = std::complex<double>;
constexpr double kPi = 3.141592653589793;

EffectDef const& def() { return orvl_effect_stock_filter(); }

// Spreads the 23 type indices over 0 to 1 in 22 equal steps, so type 0 is 0, type 10 is 10/22 =
// 0.4545 and type 22 is exactly 1.
float typeValue(int type) { return static_cast<float>(type) / 22.0f; }
float satValue(int sat) { return static_cast<float>(sat) / 5.0f; }

// The chain of `type` composed from its analog stages, at
// `hz` for a cutoff fc and quality q, in double precision.
cd chainResponse(int type, double fc, double q, double hz, double rate) {
    // g is the cutoff prewarped for the bilinear transform, which makes the digital response meet
    // the analog one exactly at fc. kf is the fixed damping of the second two-pole stage, about Q
    // 0.707, so only the r stage follows the resonance.
    double const g = std::tan(kPi * fc / rate), k = 1.0 / q, kf = 1.4142;
    SvfResponse const r = svfResponse(g, k, hz, rate), f = svfResponse(g, kf, hz, rate);
    // The analog frequency relative to the cutoff, warped the same way as g. At hz == fc it is
    // exactly j, where the one-pole low-pass 1 / (1 + j) is 3 dB down.
    cd const s(0.0, std::tan(kPi * hz / rate) / g);
    cd const plp = 1.0 / (1.0 + s), php = s / (1.0 + s), pap = (1.0 - s) / (1.0 + s);
    // The mix is the average of the dry signal and a third-order all-pass, a one-pole section
    // times a two-pole one. At DC both sections are 1, so the mix is 1; far above the cutoff the
    // product tends to -1 and the mix cancels.
    cd const notch = 1.0 - k * r.bp, mix = (1.0 + pap * (1.0 - 2.0 * k * r.bp)) / 2.0;
    // The position in this table is the type index and must keep the order of kFilterTypes, whose
    // names label the failures. For example, 2 is the resonant two-pole low-pass and 10 the
    // matching high-pass. The last three, 20 to 22, contain the dry signal.
    cd const table[23] = {
        f.lp * r.lp,        plp * r.lp, r.lp,          plp,           k * r.bp,    kf * f.bp * k * r.bp,
        plp * r.hp,         plp * php * r.hp,          f.hp * r.hp,   php * r.hp,  r.hp,
        php,                notch,      (1.0 - kf * f.bp) * notch,    notch * plp, notch * f.lp,
        php * notch,        kf * f.bp * notch,         php * r.lp,    php * plp * r.lp,
        mix,                mix * plp,  mix * php,
    };
    return table[type];
}

double cutoffOf(float v, double rate) {
    // An exponential sweep from 55 Hz at 0 to 20 kHz at 1; 0.5 gives 55 * 19.07 = 1048.8 Hz. The
    // cap at 0.45 of the rate keeps the tangent in chainResponse away from its pole at half the
    // rate.
    return std::min(std::max(55.0 * std::pow(363.63635, static_cast<double>(v)), 5.0), 0.45 * rate);
}
// Q also grows exponentially, from 0.707 at 0 to 20 at 1; a resonance of 0.3 gives about 1.93.
double qOf(float v) { return 0.707 * std::pow(28.288542, static_cast<double>(v)); }

// An instance at 44.1 kHz in DCF with the clean hard clip in front.
Fx clean(int type, float cutoff, float resonance) {
    Fx fx(def());
    // The unit impulse used below peaks at exactly 1, so the clip does not cut it and only the
    // filter shapes the output.
    fx.set(F::kSatType, satValue(F::kHardClip)).set(F::kType, typeValue(type));
    fx.set(F::kCutoff, cutoff).set(F::kResonance, resonance);
    return fx;
}

TEST(O2Filter, EachTypeIsItsAnalyticResponse) {
    double const rate = 44100.0;
    double const freqs[] = {40, 150, 440, 900, 1700, 4000, 9000, 17000};
    // The three settings put the cutoff near 1049 Hz with some resonance, near 133 Hz, and at its
    // upper cap, so the response is checked in the middle and towards both ends.
    struct Setting {
        float cutoff, resonance;
    } const settings[] = {{0.5f, 0.3f}, {0.15f, 0.0f}, {1.0f, 0.0f}};
    for (Setting const& st : settings) {
        for (int type = 0; type < 23; ++type) {
            SCOPED_TRACE(::testing::Message() << kFilterTypes[type] << " at cutoff " << st.cutoff);
            Fx fx = clean(type, st.cutoff, st.resonance);
            // The transform sees only these 8192 samples, so the impulse response must have died
            // away by their end. The slowest setting here, 133 Hz at Q 0.707, has long done so
            // after 186 ms.
            std::vector<float> in(8192, 0.0f);
            in[0] = 1.0f;
            std::vector<float> const h = fx.run(in);
            for (double hz : freqs) {
                double const want = std::abs(chainResponse(type, cutoffOf(st.cutoff, rate), qOf(st.resonance), hz, rate));
                double const got = std::abs(spectrumAt(h, hz, rate));
                // Decibels are compared only above -60 dB. Close to a notch a tiny rounding error
                // would be a large error in dB, so there the plain magnitudes are compared
                // instead.
                if (want > 1e-3)
                    EXPECT_NEAR(toDb(got), toDb(want), 0.1) << hz << " Hz";
                else
                    EXPECT_NEAR(got, want, 1e-4) << hz << " Hz, far down";
            }
        }
    }
    // CUTOFF FREQ at 1 asks for 20 kHz; at 44.1 kHz the filter sits at
    // 19845 Hz, where LP2 at Q 0.707 is 3 dB down.
    Fx top = clean(2, 1.0f, 0.0f);
    std::vector<float> in(8192, 0.0f);
    in[0] = 1.0f;
    // At its cutoff a two-pole low-pass has a gain equal to its Q, hence 20 * log10(0.707), about
    // -3.01 dB. A filter left at 20 kHz would miss the narrow tolerance.
    EXPECT_NEAR(toDb(std::abs(spectrumAt(top.run(in), 19845.0, 44100.0))), 20.0 * std::log10(0.707), 0.02);
}

TEST(O2Filter, VcfKeepsLoudInputBounded) {
    // Noise excites every frequency, and the tone that follows sits at the cutoff that 0.5 maps
    // to, where a resonance of Q 20 builds up most.
    std::vector<float> loud = noise(8000, 7, 100.0f);
    std::vector<float> const tone = sine(1048.8, 44100.0, 8000, 100.0);
    loud.insert(loud.end(), tone.begin(), tone.end());
    for (int type = 0; type < 23; ++type) {
        SCOPED_TRACE(kFilterTypes[type]);
        // Resample at 0 dB passes every sample, so the chain hears the input.
        Fx vcf(def()), dcf(def());
        for (Fx* fx : {&vcf, &dcf})
            fx->set(F::kSatType, satValue(F::kResample)).set(F::kType, typeValue(type)).set(F::kCutoff, 0.5f).set(F::kResonance, 1.0f);
        // The mode is the only setting that differs between the two instances, so any difference
        // in level comes from it.
        vcf.set(F::kMode, 1.0f);
        std::vector<float> const v = vcf.run(loud), d = dcf.run(loud);
        float peak = 0.0f;
        for (float y : v) {
            // This check has to come before the maximum: std::max(peak, NaN) returns peak, so a
            // NaN would otherwise go unnoticed.
            ASSERT_TRUE(std::isfinite(y));
            peak = std::max(peak, std::fabs(y));
        }
        // Every stage hears at most 2; the all-pass types add their dry input.
        EXPECT_LE(peak, type < 20 ? 64.0f : 64.0f + 100.0f);
        // The counter-check: the same input drives the other mode over the limit, which shows that
        // the bound above is not met merely because the input is too quiet.
        if (type < 20) {
            EXPECT_GT(peakOf(d), 64.0f) << "the clean filter passes the input's level";
        }
    }
}

TEST(O2Filter, SaturationStages) {
    // Each stage against the clean path (Resample at 0 dB passes every
    // sample) fed what the stage should have made of the input.
    std::vector<float> const x = noise(3000, 11, 0.9f);
    // The feedback coefficient of the DC blocker, 1 - 0.005 = 0.995 at 44.1 kHz.
    float const r = 1.0f - 220.5f / 44100.0f;
    auto const dcBlocked = [r](std::vector<float> in) {
        float x1 = 0.0f, y1 = 0.0f;
        for (float& v : in) {
            // The difference v - x1 removes any constant, and the feedback lets the remainder
            // decay slowly. Both states start at 0, so the first sample passes unchanged. The
            // vector is taken by value, so the caller's copy stays as it was.
            float const y = v - x1 + r * y1;
            x1 = v;
            y1 = y;
            v = y;
        }
        return in;
    };
    // Here expected is what the filter should receive after the stage, not the final output; it
    // still goes through the plain instance below.
    struct Case {
        char const* what;
        int sat;
        float drive;
        std::vector<float> expected;
    };
    std::vector<Case> cases;
    std::vector<float> held = x;
    // The first hold is one sample shorter than the rest: indices 0 to 14 take x[0], 15 to 30 take
    // x[15], and 31 starts the next hold.
    for (std::size_t i = 0; i < held.size(); ++i)  // taken at 0, then every 16th from 15
        held[i] = x[i < 15 ? 0 : 15 + 16 * ((i - 15) / 16)];
    cases.push_back({"Resample holds 16 samples at 12 dB", F::kResample, 1.0f, held});
    std::vector<float> crushed = x;
    // For example 0.9 * 8 = 7.2 rounds to 7, giving 0.875.
    for (float& v : crushed)
        v = std::round(v * 8.0f) / 8.0f;
    cases.push_back({"Bit Crush steps of 1/8 at 12 dB", F::kBitCrush, 1.0f, crushed});
    cases.push_back({"Rectify at 0 dB is the DC blocker", F::kRectify, 0.0f, dcBlocked(x)});
    std::vector<float> rectified = x;
    for (float& v : rectified)
        v = std::fabs(v);
    cases.push_back({"Rectify at 12 dB is full-wave", F::kRectify, 1.0f, dcBlocked(rectified)});
    std::vector<float> clipped = x;
    // 6 dB is a gain of 10^0.3 = 1.995, so inputs beyond about 0.501 reach the clip at 1.
    for (float& v : clipped)
        v = std::clamp(v * std::pow(10.0f, 0.3f), -1.0f, 1.0f);
    cases.push_back({"Hard Clip at 6 dB", F::kHardClip, 0.5f, clipped});
    std::vector<float> driven = x;
    for (float& v : driven)
        v = stock::padeTanh(v);
    cases.push_back({"Overdrive saturates even in DCF at 0 dB", F::kOverdrive, 0.0f, driven});
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Fx stage(def()), plain(def());
        // Both instances use the same filter type and leave the cutoff at its default, so the
        // filter cancels out of the comparison and only the stage can cause a difference.
        stage.set(F::kSatType, satValue(c.sat)).set(F::kSatDrive, c.drive).set(F::kType, typeValue(10));
        plain.set(F::kSatType, satValue(F::kResample)).set(F::kType, typeValue(10));
        std::vector<float> const got = stage.run(x), want = plain.run(c.expected);
        for (std::size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(got[i], want[i], 2e-6f) << i;
    }
}

TEST(O2Filter, OutputAndTexts) {
    std::vector<float> const x = noise(500, 3);
    Fx silent(def());
    silent.set(F::kOutput, 0.0f);
    EXPECT_EQ(peakOf(silent.run(x)), 0.0f) << "OUTPUT 0";
    Fx fx(def());
    fx.set(F::kOutput, 0.5f);
    Fx full(def());
    std::vector<float> const quarter = fx.run(x), whole = full.run(x);
    // OUTPUT is squared to get the gain: 0.5 gives 0.25, which the table below expects to read as
    // -12.0 dB.
    for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_FLOAT_EQ(quarter[i], 0.25f * whole[i]);

    // A value of 1e-3 squares to -120 dB and already reads -Inf. The cutoff text shows the
    // requested 20 kHz, not the frequency the filter is capped to at 44.1 kHz.
    struct Case {
        int index;
        float v;
        char const* text;
    } const cases[] = {
        {F::kOutput, 0.0f, "-Inf"},       {F::kOutput, 0.5f, "-12.0 dB"},   {F::kOutput, 1.0f, "0.0 dB"},
        {F::kOutput, 1e-3f, "-Inf"},      {F::kCutoff, 0.0f, "55 Hz"},      {F::kCutoff, 1.0f, "20.00 kHz"},
        {F::kResonance, 0.0f, "0.707"},   {F::kResonance, 1.0f, "20.000"},  {F::kSatDrive, 1.0f, "12.0 dB"},
        {F::kSatDrive, 0.5f, "6.0 dB"},   {F::kType, 1.0f, "HP1_AP3"},      {F::kSatType, 0.0f, "Resample"},
        {F::kMode, 1.0f, "VCF"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(text(def().params[static_cast<std::size_t>(c.index)], c.v), c.text) << c.index << " at " << c.v;
    // The summary reads a plain array of normalised values indexed by parameter, so the array is
    // filled with every default before single entries are changed.
    std::vector<float> v;
    for (ParamDef const& p : def().params)
        v.push_back(p.def);
    EXPECT_EQ(def().summary(v.data()), "LP4 20.00 kHz");
    v[F::kType] = 1.0f;
    v[F::kCutoff] = 0.0f;
    EXPECT_EQ(def().summary(v.data()), "HP1_AP3 55 Hz");
}

TEST(O2Filter, ThePagesCurveIsTheChainsResponse) {
    struct Case {
        int type;
        float cutoff, resonance, output;
    } const cases[] = {{0, 1.0f, 0.1f, 1.0f}, {7, 0.4f, 0.6f, 0.5f}, {13, 0.55f, 0.2f, 1.0f}, {22, 0.3f, 0.8f, 0.8f}};
    for (Case const& c : cases) {
        SCOPED_TRACE(kFilterTypes[c.type]);
        PageCanvas canvas(def());
        canvas.values[F::kType] = typeValue(c.type);
        canvas.values[F::kCutoff] = c.cutoff;
        canvas.values[F::kResonance] = c.resonance;
        canvas.values[F::kOutput] = c.output;
        std::unique_ptr<Dsp> dsp = def().make();
        dsp->prepare(96000.0f);  // the page plots 44.1 kHz whatever the rate
        dsp->draw(canvas.view);
        std::vector<Draw> const lines = canvas.of("polyline");
        ASSERT_EQ(lines.size(), 1u);
        ASSERT_EQ(lines[0].points.size(), 2u * 100);
        double const fc = std::min(std::max(55.0 * std::pow(363.63635, static_cast<double>(c.cutoff)), 5.0), 19845.0);
        for (int i = 0; i <= 99; ++i) {
            // The 100 points are spaced evenly in log frequency over three decades: point 0 is 20
            // Hz, point 33 is 200 Hz and point 99 is 20 kHz.
            double const hz = 20.0 * std::pow(1000.0, i / 99.0);
            // Each gain is floored before the logarithm, at -120 dB for the chain and -180 dB for
            // the output, so a perfect notch or a zero output stays finite.
            double const db = toDb(std::max(std::abs(chainResponse(c.type, fc, qOf(c.resonance), std::min(hz, 21609.0), 44100.0)), 1e-6)) +
                              toDb(std::max(static_cast<double>(c.output) * c.output, 1e-9));
            // Screen y grows downwards: 24 dB lies at 29, 0 dB at 54.6 and -36 dB at 93. Values
            // outside that range are held at the edges.
            double const y = 29.0 + 64.0 * (24.0 - std::clamp(db, -36.0, 24.0)) / 60.0;
            // Points are stored as x, y pairs, so the odd entries are the heights.
            ASSERT_NEAR(lines[0].points[2 * static_cast<std::size_t>(i) + 1], y, 0.02) << hz << " Hz";
        }
        EXPECT_EQ(canvas.texts("O2 Filter").size(), 1u);
        EXPECT_EQ(canvas.texts("CUTOFF").size(), 1u);
        EXPECT_EQ(canvas.texts("RESONANCE").size(), 1u) << "the empty label shows the name";
        EXPECT_EQ(canvas.texts(kFilterTypes[c.type]).size(), 1u);
    }
}

// The effect reports the framework's 0.25 s tail, kept although Q 20 at the
// lowest cutoff rings well past it (the racks keep running while the output
// is audible): a quarter second after an impulse it is still above -60 dB.
TEST(O2Filter, ReportsAQuarterSecondTailThoughQ20RingsLonger) {
    Fx fx(def());
    // The two-pole low-pass at 55 Hz and Q 20 decays at 2 * pi * 55 / 40 = 8.64 per second, so
    // after 0.25 s its envelope has fallen only about 19 dB.
    fx.set(F::kType, typeValue(2)).set(F::kCutoff, 0.0f).set(F::kResonance, 1.0f);
    EXPECT_EQ(fx.dsp->tail(), 0.25);
    std::vector<float> in(44100, 0.0f);
    in[0] = 1.0f;
    std::vector<float> const out = fx.run(in);
    float peak = 0.0f, late = 0.0f;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Frame 11025 is 0.25 s at 44.1 kHz. The reference picks which of the two maxima this
        // sample updates.
        float& most = i < 11025 ? peak : late;
        most = std::max(most, std::fabs(out[i]));
    }
    EXPECT_GT(late, 1e-3f * peak);
}

}  // namespace
}  // namespace orvl::fx::test
