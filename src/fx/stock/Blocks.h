#pragma once
// Signal blocks several stock families run, written once: the trapezoidal
// state-variable stage, the rational soft saturator, the output safety
// curves of the O2 and Classic effects, the frequency code of the Classic
// filters and a plain transposed-direct-form-II biquad. Single precision
// throughout, every operation as written (no fused multiply-adds), so both
// machines agree bit for bit. Everything here is inline and safe on the
// audio thread.

#include <cmath>

namespace orvl::fx::stock {

// u (27 + u^2) / (27 + 9 u^2) with u held to [-3, 3]: a rational tanh, 0 at
// 0 with slope 1, exactly +-1 at +-3.
inline float padeTanh(float x) {
    float const t = x < -3.0f ? -3.0f : x > 3.0f ? 3.0f : x;
    return t * (27.0f + t * t) / (27.0f + 9.0f * t * t);
}

// The O2 effects' last stage: a sample above magnitude 4 bends to
// 4 + 4 tanh((|y| - 4) / 4), so nothing leaves above 8.
inline float o2Safety(float y) {
    float const a = std::fabs(y);
    if (!(a > 4.0f))
        return y;
    float const bent = 4.0f + 4.0f * std::tanh((a - 4.0f) * 0.25f);
    return y < 0.0f ? -bent : bent;
}

// The Classic effects' last stage: the same shape through the rational
// saturator; 8 from magnitude 16 on.
inline float classicSafety(float y) {
    float const a = std::fabs(y);
    if (!(a > 4.0f))
        return y;
    float const bent = 4.0f + 4.0f * padeTanh((a - 4.0f) * 0.25f);
    return y < 0.0f ? -bent : bent;
}

// The frequency of a Classic filter's 16-bit code: 0.02 x 1102500^(z/65535)
// Hz, 0.02 Hz at 0 and 22050 Hz at 65535.
inline float codeHz(int z) { return 0.02f * std::pow(1102500.0f, static_cast<float>(z) / 65535.0f); }

// One trapezoidal state-variable stage for two channels, tuned by g = tan(pi
// fc / rate) and k = 1 / Q; tick leaves the low-, band- and high-pass of its
// input in lp, bp and hp.
struct Svf {
    float g = 0.1f, k = 1.4142f, a1 = 0.868493f, a2 = 0.0868493f, a3 = 0.00868493f;
    float ic1[2]{}, ic2[2]{};
    float lp = 0.0f, bp = 0.0f, hp = 0.0f;

    void tune(float gain, float damping) {
        g = gain;
        k = damping;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    void tick(float u, int ch) {
        float const t = u - ic2[ch];
        bp = a1 * ic1[ch] + a2 * t;
        lp = ic2[ch] + a2 * ic1[ch] + a3 * t;
        ic1[ch] = 2.0f * bp - ic1[ch];
        ic2[ch] = 2.0f * lp - ic2[ch];
        hp = u - k * bp - lp;
    }
    void clear() {
        ic1[0] = ic1[1] = ic2[0] = ic2[1] = 0.0f;
    }
};

// Five coefficients already divided by a0 (1, 0, 0, 0, 0 passes the signal)
// and the states of two channels, run in transposed direct form II.
struct Biquad {
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float z1[2]{}, z2[2]{};

    float run(float x, int ch) {
        float const y = b0 * x + z1[ch];
        z1[ch] = z2[ch] + b1 * x - a1 * y;
        z2[ch] = b2 * x - a2 * y;
        return y;
    }
    void clear() {
        z1[0] = z1[1] = z2[0] = z2[1] = 0.0f;
    }
};

}  // namespace orvl::fx::stock
