/*
 * Turns control steps and filter settings into the numbers the drive effects run on: normalised
 * biquad coefficients, the DC blocker's feedback factor and linear gains. distortionDef moves a
 * parameter list, pages and a factory into one effect description, whose slot text comes from
 * driveSummary unless the caller gives another. Nothing is remembered between calls: designBiquad
 * and tune write only into the object they are called with.
 */
#include "fx/stock/ClassicDrive.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace orvl::fx::acvdrive {

// r is 1 - 2 pi x 10 / rate, so it has to be set again when the rate changes; 44100 gives about
// 0.99858.
void DcBlocker::tune(float rate) { r = 1.0f - static_cast<float>(20.0 * std::numbers::pi) / rate; }

void designBiquad(Biquad& b, int kind, float hz, float q, float a, float rate) {
    float f = hz < 10.0f ? 10.0f : hz;
    // The upper bound is applied last, so it wins if the two cross. It keeps w below pi, where
    // sin(w), and with it alpha, would reach zero.
    float const top = 0.49f * rate;
    if (f > top)
        f = top;
    float const w = 2.0f * std::numbers::pi_v<float> * f / rate;
    float const cw = std::cos(w), sw = std::sin(w);
    float const alpha = sw / (2.0f * (q > 0.05f ? q : 0.05f));
    float b0, b1, b2, a0, a1, a2;
    switch (kind) {
    case kLowPass:
        b0 = (1.0f - cw) * 0.5f;
        b1 = 1.0f - cw;
        b2 = b0;
        a0 = 1.0f + alpha;
        a1 = -2.0f * cw;
        a2 = 1.0f - alpha;
        break;
    case kHighPass:
        b0 = (1.0f + cw) * 0.5f;
        b1 = -(1.0f + cw);
        b2 = b0;
        a0 = 1.0f + alpha;
        a1 = -2.0f * cw;
        a2 = 1.0f - alpha;
        break;
    case kBandPass:
        b0 = alpha;
        b1 = 0.0f;
        b2 = -alpha;
        a0 = 1.0f + alpha;
        a1 = -2.0f * cw;
        a2 = 1.0f - alpha;
        break;
    case kPeak:
        b0 = 1.0f + alpha * a;
        b1 = -2.0f * cw;
        b2 = 1.0f - alpha * a;
        // a divides here, so it must not be zero. At a = 1 numerator and denominator match and the
        // band is flat.
        a0 = 1.0f + alpha / a;
        a1 = -2.0f * cw;
        a2 = 1.0f - alpha / a;
        break;
    case kLowShelf: {
        float const beta = 2.0f * std::sqrt(a) * alpha;
        b0 = a * ((a + 1.0f) - (a - 1.0f) * cw + beta);
        b1 = 2.0f * a * ((a - 1.0f) - (a + 1.0f) * cw);
        b2 = a * ((a + 1.0f) - (a - 1.0f) * cw - beta);
        a0 = (a + 1.0f) + (a - 1.0f) * cw + beta;
        a1 = -2.0f * ((a - 1.0f) + (a + 1.0f) * cw);
        a2 = (a + 1.0f) + (a - 1.0f) * cw - beta;
        break;
    }
    default: {
        float const beta = 2.0f * std::sqrt(a) * alpha;
        b0 = a * ((a + 1.0f) + (a - 1.0f) * cw + beta);
        b1 = -2.0f * a * ((a - 1.0f) + (a + 1.0f) * cw);
        b2 = a * ((a + 1.0f) + (a - 1.0f) * cw - beta);
        a0 = (a + 1.0f) - (a - 1.0f) * cw + beta;
        a1 = 2.0f * ((a - 1.0f) - (a + 1.0f) * cw);
        a2 = (a + 1.0f) - (a - 1.0f) * cw - beta;
        break;
    }
    }
    b.b0 = b0 / a0;
    b.b1 = b1 / a0;
    b.b2 = b2 / a0;
    b.a1 = a1 / a0;
    b.a2 = a2 / a0;
}

EffectDef distortionDef(char const* id, char const* name, std::int32_t order, std::vector<ParamDef> params,
                        DspFactory make, std::vector<PageDef> pages, std::function<std::string(float const*)> summary) {
    EffectDef d;
    d.order = order;
    d.busParam = -1;
    d.id = id;
    d.name = name;
    d.feature = "distortion";
    d.params = std::move(params);
    d.make = std::move(make);
    d.summary = std::move(summary);
    d.pages = std::move(pages);
    for (std::size_t i = 0; i < d.params.size(); ++i)
        d.cursor.push_back(static_cast<std::uint32_t>(i));
    return d;
}

// Step 50 with span 40 and floor 0 is 20 dB, a gain of 10.
float dbGain(int step, float span, float floorDb) {
    return std::pow(10.0f, std::fma(span * static_cast<float>(step), 0.01f, floorDb) / 20.0f);
}

// Step 25 gives a quarter of scale, 50 scale itself and 100 four times it.
float outputGain(int step, float scale) {
    float const o = static_cast<float>(step) / 50.0f;
    return o * o * scale;
}

// Reads values[1], so an effect that uses it needs at least two parameters.
std::string driveSummary(float const* values) { return std::to_string(acvValue(values[1], 0, 100)); }

}  // namespace orvl::fx::acvdrive
