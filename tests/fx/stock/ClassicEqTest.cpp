// The Classic HP and LP filters against the cookbook designs, the band chain
// of the shelving filters and parametric EQs against the analog shapes it
// warps, what passes bit for bit, the texts, tails and caches, and the
// three pages.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/ValueText.h"
#include "fx/stock/ClassicEq.h"
#include "fx/stock/ClassicFilter.h"

namespace orvl::fx::test {
namespace {

using cd = std::complex<double>;
constexpr double kPi = 3.141592653589793;

// The range is split into hi - lo + 1 equal spans. v = 1 would land on hi + 1, which the min
// prevents. 0.5 over 32986 to 65075 gives 32986 + 16045 = 49031.
int codeOf(double v, int lo, int hi) { return std::min(hi, static_cast<int>(lo + v * (hi - lo + 1))); }
// Equal code steps are equal frequency ratios: code 0 is 0.02 Hz and 65535 is 22050 Hz. The
// highest code the effects use, 65075, is about 19998.5 Hz.
double hzOf(int code) { return 0.02 * std::pow(1102500.0, code / 65535.0); }
// RES or Q 0 to 100 runs from 0.7071 to 12.02 for peaks and filters; shelfQ ends at 4.
double peakQ(int n) { return 0.7071 * std::pow(17.0, n / 100.0); }
double shelfQ(int n) { return 0.7071 * std::pow(5.657, n / 100.0); }
// A step's value: the middle of the whole number's span.
float stepValue(int n, int lo, int hi) { return static_cast<float>((n - lo + 0.5) / (hi - lo + 1)); }

std::vector<float> impulse(std::size_t n) {
    std::vector<float> in(n, 0.0f);
    in[0] = 1.0f;
    return in;
}

// h is an impulse response, so its spectrum at hz is the filter's gain there. This holds as long
// as the effect is linear and its settings stay put during the run.
double measuredDb(std::vector<float> const& h, double hz, double rate) {
    return toDb(std::abs(spectrumAt(h, hz, rate)));
}

// The highest stays below 19845 Hz, 0.45 of 44.1 kHz, where the band chain stops following the
// frequency.
double const kFreqs[] = {25, 60, 140, 300, 700, 1500, 3200, 6000, 10000, 15000, 19800};

// ---- Classic HP and LP Filter ----

TEST(ClassicEq, TheHighPassIsTheCookbookDesign) {
    struct Case {
        float freq, res;
        double rate;
    } const cases[] = {{0.659219f, 0.0f, 44100}, {0.4f, 1.0f, 44100}, {0.85f, 0.5f, 48000}, {1.0f, 0.0f, 22050}};
    for (Case const& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.freq << " " << c.res << " at " << c.rate);
        Fx fx(orvl_effect_stock_hpf(), static_cast<float>(c.rate));
        fx.set(0, c.freq).set(1, c.res);
        std::vector<float> const h = fx.run(impulse(16384));
        int const r = std::min(static_cast<int>(c.res * 101), 100);
        // The cutoff is held to 0.49 of the sample rate. The last case needs it: about 19998 Hz at
        // a rate of 22050 becomes 10804.5 Hz.
        double const fc = std::min(hzOf(codeOf(c.freq, 29272, 65075)), 0.49 * c.rate);
        Coeffs const want = rbj::highPass(fc, peakQ(r), c.rate);
        for (double hz : kFreqs) {
            double const db = responseDb({want}, hz, c.rate);
            // Frequencies near or above half the rate are left out, and so are levels under -60
            // dB, where tiny absolute errors are large in dB.
            if (hz < 0.49 * c.rate && db > -60) {
                EXPECT_NEAR(measuredDb(h, hz, c.rate), db, 0.03) << hz << " Hz";
            }
        }
        if (r == 0 && c.rate == 44100) {
            EXPECT_NEAR(measuredDb(h, fc, c.rate), -3.0103, 0.005) << "Butterworth at the cutoff";
        }
    }
}

TEST(ClassicEq, TheLowPassIsAFourthOrderButterworthUntilRes22) {
    std::vector<float> const in = noise(4000, 17);
    Fx base(*orvl_effect_stock_lpf());
    std::vector<float> const flat = base.run(in);
    for (int r = 1; r <= 22; ++r) {
        Fx fx(*orvl_effect_stock_lpf());
        fx.set(1, stepValue(r, 0, 100));
        // A fourth-order Butterworth is two sections with Q 0.5412 and 1.3066. RES moves the
        // second one, and not below 1.3066: peakQ(21) is 1.282 and still gives the same bits,
        // peakQ(22) is 1.319 and is the first to count.
        if (r <= 21)
            ASSERT_EQ(fx.run(in), flat) << "RES " << r;
        else
            EXPECT_NE(fx.run(in), flat) << "RES 22 raises the second section's Q";
    }
    struct Case {
        float freq, res;
        double rate;
    } const cases[] = {{0.619776f, 0.0f, 44100}, {0.3f, 1.0f, 44100}, {0.9f, 0.6f, 96000}, {1.0f, 0.0f, 32000}};
    for (Case const& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.freq << " " << c.res << " at " << c.rate);
        Fx fx(*orvl_effect_stock_lpf(), static_cast<float>(c.rate));
        fx.set(0, c.freq).set(1, c.res);
        std::vector<float> const h = fx.run(impulse(16384));
        int const r = std::min(static_cast<int>(c.res * 101), 100);
        double const fc = std::min(hzOf(codeOf(c.freq, 32986, 65075)), 0.49 * c.rate);
        std::vector<Coeffs> const want = {rbj::lowPass(fc, 0.5412, c.rate),
                                          rbj::lowPass(fc, std::max(peakQ(r), 1.3066), c.rate)};
        for (double hz : kFreqs) {
            double const db = responseDb(want, hz, c.rate);
            if (hz < 0.49 * c.rate && db > -60) {
                EXPECT_NEAR(measuredDb(h, hz, c.rate), db, 0.03) << hz << " Hz";
            }
        }
    }
}

// ---- The band chain ----

struct BandRef {
    acvfilt::BandType type;
    double hz, q, gainDb;
};

// The complex gain of one band. The ratio of tangents is the bilinear transform's frequency
// warping, scaled so that m is 1 at the band's own frequency. Both frequencies are clamped to 5 Hz
// and limit, which keeps the tangent away from its pole at half the rate.
cd bandAt(BandRef const& b, double hz, double rate, double limit) {
    double const m = std::tan(kPi * std::clamp(hz, 5.0, limit) / rate) / std::tan(kPi * std::clamp(b.hz, 5.0, limit) / rate);
    cd const s(0.0, m);
    cd const lp = 1.0 / (s * s + s / b.q + 1.0);
    cd const p = b.type == acvfilt::kPeak ? s / b.q * lp : b.type == acvfilt::kLowShelf ? lp : s * s * lp;
    // The band adds a filtered share to the dry signal, so a gain of 0 dB adds nothing. At the
    // centre of a peak p is 1 and the result is the gain itself.
    return 1.0 + (std::pow(10.0, b.gainDb / 20.0) - 1.0) * p;
}

// The bands run in series, so their gains multiply. The floor of 1e-6 keeps the logarithm finite,
// at -120 dB.
double chainDb(std::vector<BandRef> const& bands, double hz, double rate, double limit) {
    cd h = 1.0;
    for (BandRef const& b : bands)
        h *= bandAt(b, hz, rate, limit);
    return toDb(std::max(std::abs(h), 1e-6));
}

struct Chain {
    EffectDef const* def;
    std::vector<acvfilt::Binding> bindings;
};

// A binding lists type, FREQ, Q and GAIN parameter, then the lowest and highest frequency code; -1
// means the band has no Q parameter. The page tests pick chains by position, the two shelves first
// and the two parametric EQs at 2 and 3, so the order matters.
std::vector<Chain> chains() {
    using acvfilt::Binding;
    return {
        {&orvl_effect_stock_hp_shelf(), {Binding{acvfilt::kHighShelf, 0, 1, 2, 32986, 65075}}},
        {orvl_effect_stock_lp_shelf(), {Binding{acvfilt::kLowShelf, 0, 1, 2, 32986, 65075}}},
        {orvl_effect_stock_peq2_shelf(),
         {Binding{acvfilt::kLowShelf, 0, -1, 6, 32986, 50964}, Binding{acvfilt::kPeak, 1, 4, 7, 39183, 57375},
          Binding{acvfilt::kPeak, 2, 5, 8, 43832, 61810}, Binding{acvfilt::kHighShelf, 3, -1, 9, 48233, 65075}}},
        {orvl_effect_stock_peq4(),
         {Binding{acvfilt::kPeak, 0, 4, 8, 32986, 50964}, Binding{acvfilt::kPeak, 1, 5, 9, 39183, 57375},
          Binding{acvfilt::kPeak, 2, 6, 10, 43832, 61810}, Binding{acvfilt::kPeak, 3, 7, 11, 48233, 65075}}},
    };
}

// The chain's bands at these values, decoded as the effect decodes them.
std::vector<BandRef> bandsOf(Chain const& c, std::vector<double> const& v) {
    std::vector<BandRef> out;
    for (acvfilt::Binding const& b : c.bindings) {
        // A band without a Q parameter takes code 0, a Q of 0.7071.
        int const qc = b.qParam < 0 ? 0 : std::min(static_cast<int>(v[static_cast<std::size_t>(b.qParam)] * 101), 100);
        // Gain is a whole number of tenths of a dB, cut towards zero after the 180 is taken off.
        // 0.75 gives 270.75 - 180 = 90.75, so 90, which is 9.0 dB; 1 would give 181 and is held to
        // 180.
        int const gc = std::min(static_cast<int>(v[static_cast<std::size_t>(b.gainParam)] * 361 - 180), 180);
        out.push_back({static_cast<acvfilt::BandType>(b.type), hzOf(codeOf(v[static_cast<std::size_t>(b.freqParam)], b.loCode, b.hiCode)),
                       b.type == acvfilt::kPeak ? peakQ(qc) : shelfQ(qc), gc * 0.1});
    }
    return out;
}

std::vector<double> defaultsOf(EffectDef const& def) {
    std::vector<double> v;
    for (ParamDef const& p : def.params)
        v.push_back(p.def);
    return v;
}

TEST(ClassicEq, EachBandIsItsAnalogShapeAtEitherEndOfItsGain) {
    for (Chain const& c : chains()) {
        for (std::size_t band = 0; band < c.bindings.size(); ++band) {
            acvfilt::Binding const& b = c.bindings[band];
            for (double gain : {0.0, 1.0}) {
                for (double q : {0.0, 0.05, 0.5, 1.0}) {
                    // Q cannot be varied on such a band, so one pass per gain is enough.
                    if (b.qParam < 0 && q > 0.0)
                        continue;
                    SCOPED_TRACE(::testing::Message() << c.def->id << " band " << band << " gain " << gain << " Q " << q);
                    // The other bands stay at their default gains, which add nothing, so the band
                    // under test is what shapes the curve.
                    std::vector<double> v = defaultsOf(*c.def);
                    v[static_cast<std::size_t>(b.gainParam)] = gain;
                    if (b.qParam >= 0)
                        v[static_cast<std::size_t>(b.qParam)] = q;
                    Fx fx(*c.def);
                    // The values are written directly and applied once, so the engine sees them
                    // together and not one change at a time.
                    for (std::size_t i = 0; i < v.size(); ++i)
                        fx.values[i] = static_cast<float>(v[i]);
                    fx.apply();
                    std::vector<float> const h = fx.run(impulse(8192));
                    std::vector<BandRef> const want = bandsOf(c, v);
                    // Checks the reference itself: the ends of the gain range have to decode to
                    // the full 18 dB before the comparison means anything.
                    EXPECT_NEAR(want[band].gainDb, gain > 0 ? 18.0 : -18.0, 1e-9);
                    for (double hz : kFreqs)
                        EXPECT_NEAR(measuredDb(h, hz, 44100), chainDb(want, hz, 44100, 19845), 0.1) << hz << " Hz";
                }
            }
        }
    }
}

TEST(ClassicEq, ShelvesReachTheirPlateausAndBumpAtTheCorner) {
    // The corners lie far from the measured frequency, so the plateau is reached. FREQ 0.2 is code
    // 39404, about 86 Hz, more than seven octaves below 19800 Hz; 0.8 and 0.9 are about 5.1 and
    // 10.1 kHz, far above 25 Hz.
    struct Case {
        EffectDef const* def;
        float freq, res, gain;
        double hz, db;
    } const cases[] = {
        {&orvl_effect_stock_hp_shelf(), 0.2f, 0.0f, 1.0f, 19800, 18.0},
        {&orvl_effect_stock_hp_shelf(), 0.2f, 0.0f, 0.0f, 19800, -18.0},
        {&orvl_effect_stock_hp_shelf(), 0.9f, 0.0f, 1.0f, 25, 0.0},
        {orvl_effect_stock_lp_shelf(), 0.8f, 0.0f, 1.0f, 25, 18.0},
        {orvl_effect_stock_lp_shelf(), 0.8f, 0.0f, 0.0f, 25, -18.0},
        {orvl_effect_stock_lp_shelf(), 0.2f, 0.0f, 0.0f, 19800, 0.0},
    };
    for (Case const& c : cases) {
        Fx fx(*c.def);
        fx.set(0, c.freq).set(1, c.res).set(2, c.gain);
        EXPECT_NEAR(measuredDb(fx.run(impulse(32768)), c.hz, 44100), c.db, 0.1) << c.def->id << " at " << c.hz;
    }
    // RES 100 (Q 4): at the corner the shelf overshoots its plateau.
    Fx bump(orvl_effect_stock_hp_shelf());
    bump.set(0, 0.5f).set(1, 1.0f).set(2, 1.0f);
    double const corner = hzOf(codeOf(0.5, 32986, 65075));
    // At the corner the shelf's filter has a gain of Q, 90 degrees out of phase with the dry
    // signal. With 18 dB, a factor of 7.94, that makes sqrt(1 + (6.94 * 4)^2) = 27.8, or 28.9 dB.
    EXPECT_GT(measuredDb(bump.run(impulse(32768)), corner, 44100), 28.0);
}

TEST(ClassicEq, WhatPassesBitForBit) {
    std::vector<float> const in = noise(3000, 31, 1.5f);
    // Every gain at its default (or within a code of it) adds nothing, whatever
    // the frequencies and Qs.
    for (Chain const& c : chains()) {
        SCOPED_TRACE(c.def->id);
        // All three decode to gain code 0: 0.4986 * 361 - 180 = -0.005 and 0.5013 * 361 - 180 =
        // 0.97 are both cut to 0.
        for (float gain : {0.5f, 0.4986f, 0.5013f}) {
            Fx fx(*c.def);
            for (std::size_t i = 0; i < fx.values.size(); ++i)
                fx.values[i] = 0.13f * static_cast<float>(i % 7);
            for (acvfilt::Binding const& b : c.bindings)
                fx.values[static_cast<std::size_t>(b.gainParam)] = gain;
            fx.apply();
            EXPECT_EQ(fx.run(in), in) << gain;
        }
    }
    // Before the first set every engine passes its input.
    for (EffectDef const* def : {&orvl_effect_stock_hpf(), orvl_effect_stock_lpf(), &orvl_effect_stock_hp_shelf(),
                                 orvl_effect_stock_lp_shelf(), orvl_effect_stock_peq2_shelf(), orvl_effect_stock_peq4()}) {
        // A bare Dsp without the Fx helper, so that no values have been set before process runs.
        std::unique_ptr<Dsp> dsp = def->make();
        dsp->prepare(48000);
        std::vector<float> l = in, r = in;
        dsp->process(l.data(), r.data(), static_cast<int>(l.size()), Ctx{});
        EXPECT_EQ(l, in) << def->id;
        EXPECT_EQ(r, in) << def->id;
    }
}

TEST(ClassicEq, TextsAndSummaries) {
    // The frequencies fit hzOf rounded up to a whole Hz: 0.5 on the high pass is code 47174, 447.2
    // Hz, and reads 448 Hz.
    struct Case {
        EffectDef const* def;
        std::size_t index;
        float v;
        char const* text;
    } const cases[] = {
        {&orvl_effect_stock_hpf(), 0, 0.0f, "10 Hz"},         {&orvl_effect_stock_hpf(), 0, 0.5f, "448 Hz"},
        {&orvl_effect_stock_hpf(), 0, 1.0f, "19999 Hz"},      {&orvl_effect_stock_hpf(), 0, 0.659219f, "1500 Hz"},
        {orvl_effect_stock_lpf(), 0, 0.0f, "22 Hz"},          {orvl_effect_stock_lpf(), 0, 0.5f, "664 Hz"},
        {orvl_effect_stock_lpf(), 0, 1.0f, "19999 Hz"},       {orvl_effect_stock_lpf(), 0, 0.619776f, "1500 Hz"},
        {&orvl_effect_stock_hpf(), 1, 0.5f, "50"},            {&orvl_effect_stock_hpf(), 1, 0.99f, "99"},
        {&orvl_effect_stock_hpf(), 1, 1.0f, "100"},           {&orvl_effect_stock_hp_shelf(), 2, 0.0f, "-18.0 dB"},
        {&orvl_effect_stock_hp_shelf(), 2, 1.0f, "18.0 dB"},  {&orvl_effect_stock_hp_shelf(), 2, 0.5f, "0.0 dB"},
        {orvl_effect_stock_lp_shelf(), 0, 0.0f, "22 Hz"},     {orvl_effect_stock_lp_shelf(), 0, 1.0f, "19999 Hz"},
        {orvl_effect_stock_peq4(), 4, 0.05f, "5"},            {orvl_effect_stock_peq4(), 11, 0.75f, "9.0 dB"},
        {orvl_effect_stock_peq2_shelf(), 3, 1.0f, "19999 Hz"}, {orvl_effect_stock_peq2_shelf(), 0, 0.0f, "22 Hz"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(text(c.def->params[c.index], c.v), c.text) << c.def->id << " " << c.index << " at " << c.v;
    struct Summary {
        EffectDef const* def;
        char const* text;
    } const summaries[] = {{&orvl_effect_stock_hp_shelf(), "1500 Hz 0.0 dB"},
                           {orvl_effect_stock_lp_shelf(), "1500 Hz 0.0 dB"},
                           {&orvl_effect_stock_hpf(), "1500 Hz"},
                           {orvl_effect_stock_lpf(), "1500 Hz"}};
    for (Summary const& s : summaries) {
        std::vector<double> const d = defaultsOf(*s.def);
        // The summary reads plain floats in parameter order, while the definitions keep their
        // defaults in double.
        std::vector<float> v(d.begin(), d.end());
        EXPECT_EQ(s.def->summary(v.data()), s.text) << s.def->id;
    }
    EXPECT_FALSE(orvl_effect_stock_peq4()->summary);
    EXPECT_FALSE(orvl_effect_stock_peq2_shelf()->summary);
    EXPECT_TRUE(orvl_effect_stock_hpf().pages.empty());
    EXPECT_TRUE(orvl_effect_stock_lpf()->cursor.empty());
}

TEST(ClassicEq, TailsAndWhatPrepareRecomputes) {
    Fx peq(*orvl_effect_stock_peq4());
    peq.set(0, 0.0f).set(4, 1.0f);  // FREQ1 22 Hz, Q1 code 100
    // A resonance decays as exp(-pi * f * t / Q), so after 11.5 * Q / (pi * f) seconds it is down
    // to about 1e-5, or -100 dB. At 22 Hz and Q 12.02 that is 2 s, plus the fixed 0.05 s.
    EXPECT_NEAR(peq.dsp->tail(), 12.02 * 11.5 / (kPi * 22.0) + 0.05, 2e-3);
    EXPECT_NEAR(peq.dsp->tail(), 2.05, 5e-3);
    std::unique_ptr<Dsp> fresh = orvl_effect_stock_peq4()->make();
    EXPECT_FLOAT_EQ(static_cast<float>(fresh->tail()), 0.1f) << "before the first set";

    // prepare at a new rate: the next set recomputes the stages, the gains stay.
    Fx eq(*orvl_effect_stock_peq4());
    eq.set(9, 0.9f);
    auto const& chain = eq.as<acvfilt::EqChain<4>>();
    // These are copies taken before prepare, while chain refers to the live engine and shows what
    // prepare and apply change.
    float const g44 = chain.band(1).svf.g, gain = chain.band(1).gainDelta;
    int const code = chain.band(1).gainCode;
    eq.dsp->prepare(96000);
    // No frequency code is negative, so -1 makes the next set compute the stage again. The gain
    // does not depend on the sample rate, so its code and value may stay.
    EXPECT_EQ(chain.band(1).freqCode, -1);
    EXPECT_EQ(chain.band(1).gainCode, code);
    eq.apply();
    EXPECT_LT(chain.band(1).svf.g, g44) << "the same code at a higher rate";
    EXPECT_EQ(chain.band(1).gainDelta, gain);

    // The Classic LP Filter after prepare at another rate: the same values
    // give the design for that rate.
    Fx lp(*orvl_effect_stock_lpf());
    lp.set(0, 0.8f);
    lp.dsp->prepare(22050);
    // prepare is called on the engine directly, so the rate in the context has to be changed by
    // hand to match.
    lp.ctx.sr = 22050;
    // The values have not changed since the last set. A cache that looked at them alone would keep
    // the 44.1 kHz design.
    lp.apply();
    std::vector<float> const h = lp.run(impulse(8192));
    double const fc = hzOf(codeOf(0.8, 32986, 65075));
    std::vector<Coeffs> const want = {rbj::lowPass(fc, 0.5412, 22050), rbj::lowPass(fc, 1.3066, 22050)};
    for (double hz : {100.0, 1000.0, 4000.0, 8000.0})
        EXPECT_NEAR(measuredDb(h, hz, 22050), responseDb(want, hz, 22050), 0.02) << hz;
}

// ---- Pages ----

using Centres = std::vector<std::pair<float, float>>;

TEST(ClassicEq, TheFilterPage) {
    struct Case {
        EffectDef const* def;
        int lowest;
        bool lowPass;
        char const* title;
    } const cases[] = {{&orvl_effect_stock_hpf(), 29272, false, "Classic HP Filter"},
                       {orvl_effect_stock_lpf(), 32986, true, "Classic LP Filter"}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.title);
        // Section 1 shows the curve without the dials; -1 draws the same as 0.
        for (int section : {0, 1, -1}) {
            std::unique_ptr<Dsp> dsp = c.def->make();
            dsp->prepare(48000);
            PageCanvas page(*c.def);
            page.values = {0.7, 0.8};
            page.view.section = section;
            dsp->draw(page.view);
            EXPECT_EQ(page.texts(c.title).size(), 1u);
            EXPECT_EQ(dialCentres(page), section == 1 ? Centres{} : (Centres{{26, 44.25f}, {26, 76.75f}}));
            std::vector<Draw> const curves = page.of("polyline");
            ASSERT_FALSE(curves.empty());
            Draw const& curve = curves.back();
            ASSERT_EQ(curve.points.size(), 2u * 77);
            // The engine was prepared at 48 kHz, yet the curve is the 44.1 kHz design, with its
            // limit of 0.49 * 44100 = 21609 Hz.
            double const fc = std::min(hzOf(codeOf(0.7, c.lowest, 65075)), 21609.0);
            double const q = peakQ(80);
            std::vector<Coeffs> const want =
                c.lowPass ? std::vector<Coeffs>{rbj::lowPass(fc, 0.5412, 44100), rbj::lowPass(fc, std::max(q, 1.3066), 44100)}
                          : std::vector<Coeffs>{rbj::highPass(fc, q, 44100)};
            for (int i = 0; i <= 76; ++i) {
                double const hz = 20.0 * std::pow(1000.0, i / 76.0);
                // 24 dB sits at the top, y = 30, and -36 dB at the bottom, y = 156, so 0 dB is at
                // 30 + 126 * 24 / 60 = 80.4. Levels outside are drawn on the edge.
                double const y = 30.0 + 126.0 * (24.0 - std::clamp(responseDb(want, hz, 44100), -36.0, 24.0)) / 60.0;
                ASSERT_NEAR(curve.points[2 * static_cast<std::size_t>(i) + 1], y, 0.02) << hz << " Hz";
            }
        }
    }
}

void expectChainCurve(Draw const& curve, std::vector<BandRef> const& bands, float x, float y, float w, float h) {
    // One point every two pixels, both ends included: a width of 152 gives 77 points and 312 gives
    // 157. Unlike the filter page, the scale runs from 24 to -24 dB, with 0 dB halfway down.
    int const n = static_cast<int>(w) / 2;
    ASSERT_EQ(curve.points.size(), 2u * static_cast<std::size_t>(n + 1));
    for (int i = 0; i <= n; ++i) {
        double const hz = 20.0 * std::pow(1000.0, static_cast<double>(i) / n);
        double const want = y + h * (24.0 - std::clamp(chainDb(bands, hz, 44100, 19845), -24.0, 24.0)) / 48.0;
        EXPECT_NEAR(curve.points[2 * static_cast<std::size_t>(i)], x + w * i / n, 1e-3);
        ASSERT_NEAR(curve.points[2 * static_cast<std::size_t>(i) + 1], want, 0.03) << hz << " Hz";
    }
}

TEST(ClassicEq, TheShelfPage) {
    std::vector<Chain> const all = chains();
    // The first two chains are the shelving filters.
    for (std::size_t k = 0; k < 2; ++k) {
        Chain const& c = all[k];
        SCOPED_TRACE(c.def->id);
        std::unique_ptr<Dsp> dsp = c.def->make();
        dsp->prepare(22050);
        PageCanvas page(*c.def);
        page.values = {0.45, 0.9, 0.15};
        dsp->draw(page.view);
        EXPECT_EQ(page.texts(c.def->name).size(), 1u);
        EXPECT_EQ(dialCentres(page), (Centres{{26, 44.25f}, {26, 76.75f}, {26, 109.25f}}));
        // The response curve is the last polyline on this page, but the first on the parametric
        // one. The GAIN of 0.15 decodes to -12.5 dB.
        expectChainCurve(page.of("polyline").back(), bandsOf(c, page.values), 164, 30, 152, 126);
        EXPECT_EQ(page.texts("FREQ").size() + page.texts("RES").size() + page.texts("GAIN").size(), 3u);
    }
}

TEST(ClassicEq, TheParametricPage) {
    std::vector<Chain> const all = chains();
    // A page shows two bands. On the EQ with shelves, page 0 pairs the two shelves, which have no
    // Q dial, and page 1 the two peaks. Section numbers outside 0 and 1 fall back to the nearer
    // page, as 5 and -1 show.
    struct Case {
        std::size_t chain;
        int section;
        std::vector<int> dials;     // the parameters dialled, top row first
        std::vector<int> current;   // the bands marked in "text"
    } const cases[] = {
        {2, 0, {0, 6, 3, 9}, {0, 3}},          {2, 1, {1, 4, 7, 2, 5, 8}, {1, 2}},
        {2, 5, {1, 4, 7, 2, 5, 8}, {1, 2}},    {3, -1, {0, 4, 8, 1, 5, 9}, {0, 1}},
        {3, 1, {2, 6, 10, 3, 7, 11}, {2, 3}},
    };
    for (Case const& c : cases) {
        Chain const& chain = all[c.chain];
        SCOPED_TRACE(::testing::Message() << chain.def->id << " page " << c.section);
        std::unique_ptr<Dsp> dsp = chain.def->make();
        PageCanvas page(*chain.def);
        // Different values per parameter, so that a dial or band bound to the wrong one shows. The
        // twelfth is 1.04, past the end of the range, and has to be held to 18 dB.
        for (std::size_t i = 0; i < page.values.size(); ++i)
            page.values[i] = 0.05 + 0.09 * static_cast<double>(i);
        page.view.section = c.section;
        dsp->draw(page.view);
        std::vector<BandRef> const bands = bandsOf(chain, page.values);
        expectChainCurve(page.of("polyline").front(), bands, 4, 30, 312, 59);
        // The markers: a 6 x 6 square per band at its frequency and gain.
        std::vector<Draw> markers;
        for (Draw const& d : page.of("fill"))
            if (d.w == 6 && d.h == 6)
                markers.push_back(d);
        ASSERT_EQ(markers.size(), 4u);
        for (std::size_t b = 0; b < 4; ++b) {
            // Three decades from 20 Hz to 20 kHz span the 312 pixels. Taking 3 off centres the
            // square on the point, and markers are matched to bands by the order they are drawn
            // in.
            double const x = 4 + 312 * std::log(std::clamp(bands[b].hz, 20.0, 20000.0) / 20.0) / std::log(1000.0);
            double const y = 30 + 59 * (24 - std::clamp(bands[b].gainDb, -24.0, 24.0)) / 48;
            EXPECT_NEAR(markers[b].x, x - 3, 1e-3) << b;
            EXPECT_NEAR(markers[b].y, y - 3, 1e-3) << b;
            bool const current = static_cast<int>(b) == c.current[0] || static_cast<int>(b) == c.current[1];
            EXPECT_EQ(markers[b].argb, PageCanvas::color(current ? "text" : "text-dim")) << b;
        }
        // The dials: the names of the shown parameters, in order.
        std::vector<std::string> shown;
        // The text size of 16 is what tells the dials' names from the other texts on the page.
        for (Draw const& d : page.of("text"))
            if (d.size == 16)
                shown.push_back(d.text);
        std::vector<std::string> want;
        for (int i : c.dials)
            want.push_back(chain.def->params[static_cast<std::size_t>(i)].name);
        EXPECT_EQ(shown, want);
    }
}

}  // namespace
}  // namespace orvl::fx::test
