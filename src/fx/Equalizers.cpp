/*
 * Filters stereo sound in place through biquads in series: four peaking bands in one effect, a low
 * and a high shelf in the other. set() redesigns a band only when its settings differ from the
 * last ones seen, and process() then runs the block through band after band. The sample rate is
 * not part of that comparison, so after prepare() a set() has to come before sound runs at a new
 * rate. The peaking effect also draws a page, which designs its own coefficients from the
 * displayed values and leaves the audio bands alone.
 */
#include "fx/Equalizers.h"

#include <cmath>
#include <complex>
#include <string>

#include "fx/Entries.h"

namespace orvl::fx {

// Audio thread.
void EqBand::run(float* L, float* R, int n) {
    if (!active)
        return;
    kit::Biquad const k = coef;
    for (int i = 0; i < n; ++i) {
        L[i] = left.run(k, L[i]);
        R[i] = right.run(k, R[i]);
    }
}

namespace {

// Switches a band on or off by its gain, starting it from silence when it
// comes on; true when its coefficients need recomputing.
bool update(EqBand& b, float freq, float gain, float q) {
    bool const now = std::fabs(gain) > 0.01f;
    // A band that is off skips its filters, so their state still belongs to older sound and would
    // be heard as a click or a tail if it were kept.
    if (now && !b.active) {
        b.left.clear();
        b.right.clear();
    }
    b.active = now;
    // Runs for inactive bands too, so their coefficients follow the settings while they are
    // bypassed.
    if (freq == b.freq && gain == b.gain && q == b.q)
        return false;
    b.freq = freq;
    b.gain = gain;
    b.q = q;
    return true;
}

// No frequency or Q in the parameter ranges is -1, so the next update() reports a change and the
// coefficients are designed again for the current rate.
void forget(EqBand& b) {
    b.left.clear();
    b.right.clear();
    b.freq = b.gain = b.q = -1.0f;
}

// Gains past the +-18 dB range are held at its ends.
double bandGain(float gain) { return kit::within(gain, -18.0f, 18.0f); }

kit::Biquad peakBand(float freq, float gain, float q, float sr) {
    return kit::design::peak(kit::limitCutoff(freq, sr), q < 0.05f ? 0.05 : q, bandGain(gain), sr);
}

char const* const kBandNames[4] = {"Low", "Lo-Mid", "Hi-Mid", "High"};

}  // namespace

// Evaluates the transfer function on the unit circle, with z1 standing for a delay of one sample
// and z2 for two. The leading 1.0 in the denominator means the coefficients are already divided by
// a0.
double biquadDb(kit::Biquad const& b, double hz, double sr) {
    std::complex<double> const z1 = std::polar(1.0, -kit::kTwoPi * hz / sr);
    std::complex<double> const z2 = z1 * z1;
    double const num = std::abs(static_cast<double>(b.b0) + static_cast<double>(b.b1) * z1 + static_cast<double>(b.b2) * z2);
    double const den = std::abs(1.0 + static_cast<double>(b.a1) * z1 + static_cast<double>(b.a2) * z2);
    double const h = den > 0.0 ? num / den : 0.0;
    // The floor of 1e-6 keeps the logarithm finite: a complete null reads as -120 dB.
    return 20.0 * std::log10(std::fmax(h, 1e-6));
}

void ParaEq::prepare(float) {
    for (EqBand& b : bands)
        forget(b);
}

void ParaEq::set(float const* p, Ctx const& c) {
    for (int k = 0; k < 4; ++k)
        if (update(bands[k], p[3 * k], p[3 * k + 1], p[3 * k + 2]))
            bands[k].coef = peakBand(p[3 * k], p[3 * k + 1], p[3 * k + 2], c.sr);
}

void ParaEq::process(float* L, float* R, int n, Ctx const&) {
    for (EqBand& b : bands)
        b.run(L, R, n);
}

namespace {

// Logarithmic frequency axis: 20 Hz lands on x = 8 and 20 kHz on 312, about 101 units per decade.
// The input must be above 0.
float eqX(double f) { return static_cast<float>(8.0 + 304.0 * std::log10(f / 20.0) / 3.0); }
// 0 dB lies at y = 74, +18 dB at 32 and -18 dB at 116, which leaves 2 units free inside the frame
// at both ends.
float eqY(double g) { return static_cast<float>(74.0 - g * 42.0 / 18.0); }
double clampGain(double g) { return g < -18.0 ? -18.0 : g > 18.0 ? 18.0 : g; }

}  // namespace

void ParaEq::draw(View& v) {
    // The section picks the band being edited; values outside 0 to 3 fall back to the nearest
    // band.
    int const k = v.section < 0 ? 0 : v.section > 3 ? 3 : v.section;
    v.text(8, 0, 304, 26, "Orvelin Parametric EQ", 22, 0, v.color("text"));
    v.text(160, 0, 152, 26, kBandNames[k], 18, 2, v.color("text-dim"));

    std::uint32_t const line = v.color("line");
    v.fill(8, 30, 304, 88, v.color("inset"));
    v.stroke(8, 30, 304, 88, line, 1);
    for (double f : {100.0, 1000.0, 10000.0})
        v.line(eqX(f), 30, eqX(f), 118, line, 1);
    v.line(8, eqY(-12), 312, eqY(-12), line, 1);
    v.line(8, eqY(12), 312, eqY(12), line, 1);
    v.line(8, 74, 312, 74, v.color("text-dim"), 1);
    char const* const labels[3] = {"100", "1k", "10k"};
    double const freqs[3] = {100.0, 1000.0, 10000.0};
    for (int i = 0; i < 3; ++i)
        v.text(eqX(freqs[i]) + 3, 98, 40, 20, labels[i], 16, 0, v.color("text-dim"));

    // The page draws for 44.1 kHz, whatever rate the sound runs at.
    kit::Biquad coef[4];
    bool counts[4];
    float freq[4], gain[4];
    for (int b = 0; b < 4; ++b) {
        freq[b] = v.value(3 * b);
        gain[b] = v.value(3 * b + 1);
        // Same threshold as in update(), so the curve leaves out just the bands that the sound
        // bypasses.
        counts[b] = std::fabs(gain[b]) > 0.01f;
        coef[b] = peakBand(freq[b], gain[b], v.value(3 * b + 2), 44100.0f);
    }
    // 153 points make 152 steps across 304 units, so point i falls on x = 8 + 2i.
    constexpr int kPoints = 153;
    float sum[kPoints * 2], own[kPoints * 2];
    int ownCount = 0;
    for (int i = 0; i < kPoints; ++i) {
        double const f = 20.0 * std::pow(1000.0, i / 152.0);
        // The bands run in series, so their gains multiply and their levels in dB add up.
        double total = 0.0;
        for (int b = 0; b < 4; ++b)
            if (counts[b])
                total += biquadDb(coef[b], f, 44100.0);
        sum[2 * i] = eqX(f);
        sum[2 * i + 1] = eqY(clampGain(total));
        if (counts[k]) {
            double const d = biquadDb(coef[k], f, 44100.0);
            // Keeps only the stretch where the selected band does something audible, so its own
            // curve does not run along the zero line.
            if (std::fabs(d) > 0.1) {
                own[2 * ownCount] = eqX(f);
                own[2 * ownCount + 1] = eqY(clampGain(d));
                ++ownCount;
            }
        }
    }
    std::uint32_t const accent = v.color("accent");
    // Scales the accent's alpha to 60 percent and keeps its colour: 255 becomes 153.
    auto const alpha = static_cast<std::uint32_t>(std::lround(((accent >> 24) & 0xFFu) * 0.6));
    if (ownCount >= 2)
        v.poly(own, ownCount, (alpha << 24) | (accent & 0x00FFFFFFu), 2);
    v.poly(sum, kPoints, v.color("text"), 2);

    auto marker = [&](int b, bool shown) {
        // The marker is 16 wide and centred on its frequency, then held between 8 and 296 so that
        // it stays inside the frame sideways. The lower limit on the frequency keeps the logarithm
        // away from 0.
        float x = eqX(std::fmax(freq[b], 1e-3f)) - 8.0f;
        x = x < 8.0f ? 8.0f : x > 296.0f ? 296.0f : x;
        float const y = eqY(clampGain(gain[b])) - 9.0f;
        std::string const number(1, static_cast<char>('1' + b));
        if (shown) {
            v.fill(x, y, 16, 18, accent);
            v.text(x, y, 16, 18, number, 16, 1, v.color("on-accent"));
        } else {
            v.fill(x, y, 16, 18, v.color("surface"));
            v.stroke(x, y, 16, 18, line, 1);
            v.text(x, y, 16, 18, number, 16, 1, v.color("text-dim"));
        }
    };
    // The selected marker is drawn last so that it lies on top where markers overlap.
    for (int b = 0; b < 4; ++b)
        if (b != k)
            marker(b, false);
    marker(k, true);

    char const* const fields[3] = {"FREQ", "GAIN", "Q"};
    for (int i = 0; i < 3; ++i)
        v.field(4 + 104.0f * static_cast<float>(i), 120, 104, 40, 3 * k + i, fields[i], false);
}

void ShelfEq::prepare(float) {
    for (EqBand& b : bands)
        forget(b);
}

// Shelves have no Q here, so a constant 0 is passed. It still differs from the -1 left by
// forget(), so the first call after prepare() designs both filters.
void ShelfEq::set(float const* p, Ctx const& c) {
    if (update(bands[0], p[0], p[1], 0.0f))
        bands[0].coef = kit::design::lowShelf(kit::limitCutoff(p[0], c.sr), bandGain(p[1]), c.sr);
    if (update(bands[1], p[2], p[3], 0.0f))
        bands[1].coef = kit::design::highShelf(kit::limitCutoff(p[2], c.sr), bandGain(p[3]), c.sr);
}

void ShelfEq::process(float* L, float* R, int n, Ctx const&) {
    for (EqBand& b : bands)
        b.run(L, R, n);
}

}  // namespace orvl::fx

using namespace orvl::fx;

orvl::fx::EffectDef const& orvl_effect_para_eq() {
    static EffectDef const def = [] {
        EffectDef d;
        d.id = "orvelin.para-eq";
        d.name = "Orvelin Parametric EQ";
        d.feature = "equalizer";
        d.order = 30;
        char const* const prefixes[4] = {"LOW", "LO-MID", "HI-MID", "HIGH"};
        float const freqs[4] = {100.0f, 500.0f, 2000.0f, 8000.0f};
        // The order FREQ, GAIN, Q within each band is what set() and draw() index as 3 * band + 0,
        // 1 and 2; band 2's gain, for instance, is parameter 7.
        for (int b = 0; b < 4; ++b) {
            std::string const pre = prefixes[b];
            d.params.push_back(inModule(hz(pre + " FREQ", 20.0f, 20000.0f, freqs[b]), kBandNames[b]));
            d.params.push_back(inModule(db(pre + " GAIN", -18.0f, 18.0f, 0.0f), kBandNames[b]));
            d.params.push_back(inModule(q(pre + " Q", 0.1f, 10.0f, 1.0f), kBandNames[b]));
        }
        d.make = dsp<ParaEq>();
        return d;
    }();
    return def;
}

orvl::fx::EffectDef const& orvl_effect_shelf_eq() {
    static EffectDef const def = [] {
        EffectDef d;
        d.id = "orvelin.shelf-eq";
        d.name = "Orvelin Shelving EQ";
        d.feature = "equalizer";
        d.order = 40;
        d.params = {hz("LOW FREQ", 20.0f, 1000.0f, 100.0f), db("LOW GAIN", -18.0f, 18.0f, 0.0f),
                    hz("HIGH FREQ", 1000.0f, 20000.0f, 8000.0f), db("HIGH GAIN", -18.0f, 18.0f, 0.0f)};
        d.make = dsp<ShelfEq>();
        return d;
    }();
    return def;
}
