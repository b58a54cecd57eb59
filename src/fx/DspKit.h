#pragma once
// Building blocks of the program's own effects: cookbook biquads run in
// transposed direct form II, the noise generator, fast logarithm and
// exponential, and a rotating phasor. Everything here is inline,
// allocation-free and safe on the audio thread. The delay line is
// fx/DelayLine.h.

#include <cmath>
#include <cstdint>
#include <cstring>

namespace orvl::fx::kit {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;

// The larger and the smaller of a and b, a NaN losing to a number as with
// std::fmax and std::fmin, which are library calls on x86-64; these stay
// inline compares on every machine. Zeros of both signs count as equal and
// give a, where std::fmax may give either: callers pass no such pair.
inline float larger(float a, float b) { return a != a ? b : b > a ? b : a; }
inline float smaller(float a, float b) { return a != a ? b : b < a ? b : a; }

// std::round (halves away from zero) kept inline, the same for every float:
// below 2^31 the whole part comes from an integer conversion and keeps x's
// sign; larger values and infinities are their own rounding, and a NaN comes
// back quiet as from std::round.
inline float roundHalfAway(float x) {
    if (!(std::fabs(x) < 2147483648.0f))
        return x + 0.0f;
    float const t = std::copysign(static_cast<float>(static_cast<std::int32_t>(x)), x);
    return std::fabs(x - t) >= 0.5f ? t + std::copysign(1.0f, x) : t;
}

// v limited to lo..hi; NaN gives lo. For values whose reach past their
// range would make a processor blow up.
inline float within(float v, float lo, float hi) { return v >= lo ? (v <= hi ? v : hi) : lo; }

// The per-frame factor of a one-pole smoother with a time constant of `ms`;
// 0 (no smoothing) for a time of 0 or less.
inline float smoothingFactor(float ms, float sr) { return ms <= 0.0f ? 0.0f : std::exp(-1.0f / (ms * 0.001f * sr)); }

// Cutoffs stay between 10 Hz and 0.49 x the sample rate.
inline float limitCutoff(float hz, float sr) {
    float f = hz < 10.0f ? 10.0f : hz;
    float const top = 0.49f * sr;
    return f > top ? top : f;
}

// Coefficients already divided by a0; a new one passes audio unchanged.
struct Biquad {
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

// One channel's state of a transposed direct form II biquad.
struct BiquadState {
    float z1 = 0.0f, z2 = 0.0f;

    float run(Biquad const& c, float x) {
        float const y = std::fma(c.b0, x, z1);
        z1 = std::fma(-c.a1, y, std::fma(c.b1, x, z2));
        z2 = std::fma(-c.a2, y, c.b2 * x);
        return y;
    }
    void clear() { z1 = z2 = 0.0f; }
};

// Audio EQ Cookbook designs. fc is used as given (callers limit it with
// limitCutoff); q is the filter's Q.
namespace design {

struct Angles {
    double w0, cw, sw;
};
inline Angles angles(double fc, double sr) {
    double const w0 = 6.2831855 * fc / sr;  // 2 pi as a float
    return {w0, std::cos(w0), std::sin(w0)};
}
inline Biquad normalised(double b0, double b1, double b2, double a0, double a1, double a2) {
    return {static_cast<float>(b0 / a0), static_cast<float>(b1 / a0), static_cast<float>(b2 / a0),
            static_cast<float>(a1 / a0), static_cast<float>(a2 / a0)};
}
inline Biquad lowPass(double fc, double q, double sr) {
    Angles const a = angles(fc, sr);
    double const alpha = a.sw / (2.0 * q);
    return normalised((1 - a.cw) / 2, 1 - a.cw, (1 - a.cw) / 2, 1 + alpha, -2 * a.cw, 1 - alpha);
}
inline Biquad highPass(double fc, double q, double sr) {
    Angles const a = angles(fc, sr);
    double const alpha = a.sw / (2.0 * q);
    return normalised((1 + a.cw) / 2, -(1 + a.cw), (1 + a.cw) / 2, 1 + alpha, -2 * a.cw, 1 - alpha);
}
// Constant 0 dB peak gain.
inline Biquad bandPass(double fc, double q, double sr) {
    Angles const a = angles(fc, sr);
    double const alpha = a.sw / (2.0 * q);
    return normalised(alpha, 0, -alpha, 1 + alpha, -2 * a.cw, 1 - alpha);
}
// q floored at 0.05 by the caller.
inline Biquad peak(double fc, double q, double gainDb, double sr) {
    Angles const a = angles(fc, sr);
    double const alpha = a.sw / (2.0 * q);
    double const A = std::pow(10.0, gainDb / 40.0);
    return normalised(1 + alpha * A, -2 * a.cw, 1 - alpha * A, 1 + alpha / A, -2 * a.cw, 1 - alpha / A);
}
// Shelves of slope 1.
inline Biquad lowShelf(double fc, double gainDb, double sr) {
    Angles const a = angles(fc, sr);
    double const A = std::pow(10.0, gainDb / 40.0);
    double const beta = 2 * std::sqrt(A) * a.sw / 1.4142;
    return normalised(A * ((A + 1) - (A - 1) * a.cw + beta), 2 * A * ((A - 1) - (A + 1) * a.cw),
                      A * ((A + 1) - (A - 1) * a.cw - beta), (A + 1) + (A - 1) * a.cw + beta,
                      -2 * ((A - 1) + (A + 1) * a.cw), (A + 1) + (A - 1) * a.cw - beta);
}
inline Biquad highShelf(double fc, double gainDb, double sr) {
    Angles const a = angles(fc, sr);
    double const A = std::pow(10.0, gainDb / 40.0);
    double const beta = 2 * std::sqrt(A) * a.sw / 1.4142;
    return normalised(A * ((A + 1) + (A - 1) * a.cw + beta), -2 * A * ((A - 1) + (A + 1) * a.cw),
                      A * ((A + 1) + (A - 1) * a.cw - beta), (A + 1) - (A - 1) * a.cw + beta,
                      2 * ((A - 1) - (A + 1) * a.cw), (A + 1) - (A - 1) * a.cw - beta);
}

}  // namespace design

// 32-bit linear congruential noise, -1 .. 1.
struct Noise {
    std::uint32_t state = 1;
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) * (1.0f / 8388608.0f) - 1.0f;
    }
};

// log2 of a positive float from its exponent and a quartic of its mantissa.
inline float fastLog2(float x) {
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    float const E = static_cast<float>(static_cast<int>((bits >> 23) & 0xff) - 127);
    bits = (bits & 0x007fffffu) | 0x3f800000u;
    float m;
    std::memcpy(&m, &bits, sizeof m);
    return E + m * (m * (m * (m * -0.079153836f + 0.62884146f) - 2.0811286f) + 4.0284505f) - 2.496806f;
}

// 2^t by a cubic of the fraction and the exponent, t limited to -126 .. 126.
inline float fastExp2(float t) {
    if (t < -126.0f)
        t = -126.0f;
    else if (t > 126.0f)
        t = 126.0f;
    float const fi = std::floor(t);
    float const f = t - fi;
    float const poly = ((0.07902015f * f + 0.22412731f) * f + 0.69683754f) * f + 0.9998122f;
    std::uint32_t const bits = static_cast<std::uint32_t>(static_cast<int>(fi) + 127) << 23;
    float scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return poly * scale;
}

// Decibels of a level, by the fast logarithm (levels below 1e-9 count as 1e-9).
inline float fastDb(float level) { return fastLog2(level > 1e-9f ? level : 1e-9f) * 6.0206f; }
// Linear gain of -db decibels, by the fast exponential.
inline float fastGainOfReduction(float db) { return fastExp2(-db * 0.1660964f); }

// A sine and cosine pair turned by a fixed angle each frame (no
// trigonometry in the frame loop); renormalise once a block to hold its
// length at 1.
struct Phasor {
    float sine = 0.0f, cosine = 1.0f;
    float stepSine = 0.0f, stepCosine = 1.0f;
    float angle = -1.0f;  // of the step; -1 before the first

    void reset() {
        sine = 0.0f;
        cosine = 1.0f;
    }
    void setAngle(float radians) {
        if (radians == angle)
            return;
        stepSine = std::sin(radians);
        stepCosine = std::cos(radians);
        angle = radians;
    }
    void renormalise() {
        float const k = 1.5f - 0.5f * (sine * sine + cosine * cosine);
        sine *= k;
        cosine *= k;
    }
    // The sine before this frame's turn.
    float next() {
        float const s = sine;
        sine = s * stepCosine + cosine * stepSine;
        cosine = cosine * stepCosine - s * stepSine;
        return s;
    }
};

}  // namespace orvl::fx::kit
