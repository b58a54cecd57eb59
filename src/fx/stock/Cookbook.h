#pragma once
// The biquad designs of the Audio EQ Cookbook that the stock effects build
// their filters from, in single precision and divided by a0, the one-pole
// coefficient of the cut filters, and the magnitude a page draws of a
// design. Every design first holds its frequency to 10 Hz .. 0.49 of the
// rate and its Q to at least 0.05. Inline and safe on the audio thread.

#include <cmath>
#include <complex>

#include "fx/stock/Blocks.h"

namespace orvl::fx::stock::cookbook {

inline float heldHz(float hz, float rate) {
    float const low = hz > 10.0f ? hz : 10.0f;
    float const top = 0.49f * rate;
    return low < top ? low : top;
}

struct Angle {
    float cosw, alpha;
};

// w = 2 pi f / rate and alpha = sin w / (2 Q).
inline Angle angle(float hz, float q, float rate) {
    float const w = 6.2831855f * heldHz(hz, rate) / rate;
    return {std::cos(w), std::sin(w) / (2.0f * (q > 0.05f ? q : 0.05f))};
}

inline void normalise(Biquad& b, float b0, float b1, float b2, float a0, float a1, float a2) {
    b.b0 = b0 / a0;
    b.b1 = b1 / a0;
    b.b2 = b2 / a0;
    b.a1 = a1 / a0;
    b.a2 = a2 / a0;
}

inline void highPass(Biquad& b, float hz, float q, float rate) {
    Angle const a = angle(hz, q, rate);
    float const e = (1.0f + a.cosw) / 2.0f;
    normalise(b, e, -(1.0f + a.cosw), e, 1.0f + a.alpha, -2.0f * a.cosw, 1.0f - a.alpha);
}

inline void lowPass(Biquad& b, float hz, float q, float rate) {
    Angle const a = angle(hz, q, rate);
    float const e = (1.0f - a.cosw) / 2.0f;
    normalise(b, e, 1.0f - a.cosw, e, 1.0f + a.alpha, -2.0f * a.cosw, 1.0f - a.alpha);
}

inline void bell(Biquad& b, float hz, float q, float gainDb, float rate) {
    Angle const a = angle(hz, q, rate);
    float const A = std::pow(10.0f, gainDb / 40.0f);
    normalise(b, 1.0f + a.alpha * A, -2.0f * a.cosw, 1.0f - a.alpha * A, 1.0f + a.alpha / A, -2.0f * a.cosw,
              1.0f - a.alpha / A);
}

inline void lowShelf(Biquad& b, float hz, float q, float gainDb, float rate) {
    Angle const a = angle(hz, q, rate);
    float const A = std::pow(10.0f, gainDb / 40.0f);
    float const B = 2.0f * std::sqrt(A) * a.alpha;
    float const c = a.cosw;
    normalise(b, A * ((A + 1.0f) - (A - 1.0f) * c + B), 2.0f * A * ((A - 1.0f) - (A + 1.0f) * c),
              A * ((A + 1.0f) - (A - 1.0f) * c - B), (A + 1.0f) + (A - 1.0f) * c + B,
              -2.0f * ((A - 1.0f) + (A + 1.0f) * c), (A + 1.0f) + (A - 1.0f) * c - B);
}

inline void highShelf(Biquad& b, float hz, float q, float gainDb, float rate) {
    Angle const a = angle(hz, q, rate);
    float const A = std::pow(10.0f, gainDb / 40.0f);
    float const B = 2.0f * std::sqrt(A) * a.alpha;
    float const c = a.cosw;
    normalise(b, A * ((A + 1.0f) + (A - 1.0f) * c + B), -2.0f * A * ((A - 1.0f) + (A + 1.0f) * c),
              A * ((A + 1.0f) + (A - 1.0f) * c - B), (A + 1.0f) - (A - 1.0f) * c + B,
              2.0f * ((A - 1.0f) - (A + 1.0f) * c), (A + 1.0f) - (A - 1.0f) * c - B);
}

// g = t / (1 + t) with t = tan(pi f / rate): the trapezoidal one-pole.
inline float onePole(float hz, float rate) {
    float const t = std::tan(3.1415927f * heldHz(hz, rate) / rate);
    return t / (1.0f + t);
}

// 20 log10 |H| of the design at `hz` (|H| held to at least 1e-6).
inline double magnitudeDb(Biquad const& b, double hz, double rate) {
    std::complex<double> const z1 = std::polar(1.0, -2.0 * 3.141592653589793 * hz / rate);
    std::complex<double> const z2 = z1 * z1;
    std::complex<double> const h = (static_cast<double>(b.b0) + static_cast<double>(b.b1) * z1 +
                                    static_cast<double>(b.b2) * z2) /
                                   (1.0 + static_cast<double>(b.a1) * z1 + static_cast<double>(b.a2) * z2);
    double const m = std::abs(h);
    return 20.0 * std::log10(m > 1e-6 ? m : 1e-6);
}

}  // namespace orvl::fx::stock::cookbook
