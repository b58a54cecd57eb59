#include "engine/PadFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvl {

namespace {

char const* const kNames[kFilterTypeCount] = {
    "Off",
    "Lowpass 1 Pole", "Lowpass 2 Pole", "Lowpass 4 Pole", "Lowpass 6 Pole", "Lowpass 8 Pole",
    "Highpass 1 Pole", "Highpass 2 Pole", "Highpass 4 Pole", "Highpass 6 Pole", "Highpass 8 Pole",
    "Bandpass 2 Pole", "Bandpass 4 Pole", "Bandpass 6 Pole", "Bandpass 8 Pole",
    "Bandstop 2 Pole", "Bandstop 4 Pole", "Bandstop 6 Pole", "Bandstop 8 Pole",
    "Bandboost 2 Pole", "Bandboost 4 Pole", "Bandboost 6 Pole", "Bandboost 8 Pole",
    "Model 1", "Model 2", "Model 3",
    "Vocal 1", "Vocal 2", "Vocal 3",
    "MPC3000 Lowpass", "S950 Lowpass",
};

constexpr float kVowels[5][3] = {
    {730.0f, 1090.0f, 2440.0f}, {530.0f, 1840.0f, 2480.0f}, {270.0f, 2290.0f, 3010.0f},
    {570.0f, 840.0f, 2410.0f},  {300.0f, 870.0f, 2240.0f},
};

struct LowBand {
    float low;
    float band;
};

// Trapezoidal state-variable stage with precomputed coefficients.
inline LowBand stage(PadFilter::Svf& s, float in, float c1, float c2, float c3) {
    float const d = in - s.s2;
    float const band = c1 * s.s1 + c2 * d;
    float const low = s.s2 + c2 * s.s1 + c3 * d;
    s.s1 = 2.0f * band - s.s1;
    s.s2 = 2.0f * low - s.s2;
    return {low, band};
}

inline LowBand stageFor(PadFilter::Svf& s, float in, float g, float kk) {
    float const c1 = 1.0f / (1.0f + g * (g + kk));
    float const c2 = g * c1;
    return stage(s, in, c1, c2, g * c2);
}

// tanh by its continued fraction (a 7/6 rational), exact to about 1e-4 at the
// clamp and far better near 0: the same on both machines, several times
// cheaper than the library call, which the saturating types pay per sample.
inline float saturate(float x) {
    float const c = std::clamp(x, -4.97f, 4.97f);
    float const x2 = c * c;
    float const num = c * (135135.0f + x2 * (17325.0f + x2 * (378.0f + x2)));
    float const den = 135135.0f + x2 * (62370.0f + x2 * (3150.0f + x2 * 28.0f));
    return std::clamp(num / den, -1.0f, 1.0f);
}

inline float onePole(float& s, float in, float gg) {
    float const e = gg * (in - s);
    float const y = e + s;
    s = y + e;
    return y;
}

}  // namespace

char const* filterTypeName(std::uint32_t type) {
    return type < kFilterTypeCount ? kNames[type] : kNames[0];
}

void PadFilter::set(std::uint32_t filterType, float cutoffHz, float res, float sampleRate) {
    float const r = std::clamp(res, 0.0f, 1.0f);
    // The voice calls this every 32 frames with a moving cutoff; the damping
    // and boost depend on type and resonance only, so their pow is kept.
    bool const shapeChanged = filterType != type || r != resonance;
    type = filterType;
    if (filterType == 0)
        return;
    cutoff = cutoffHz;
    resonance = r;
    rate = sampleRate;
    g = std::tan(std::numbers::pi_v<float> * cutoff / rate);
    if (type >= 26 && type <= 28)
        setVocal();
    if (type >= 19 && type <= 22 && shapeChanged)
        boost = std::pow(1.0f + 7.0f * r, 1.0f / static_cast<float>(type - 18));
    int n = 0;
    if (type >= 2 && type <= 5)
        n = static_cast<int>(type) - 1;
    else if (type >= 7 && type <= 10)
        n = static_cast<int>(type) - 6;
    if (n > 0) {
        if (shapeChanged)
            k = 1.0f / std::pow(0.5f + 7.5f * r, 1.0f / static_cast<float>(n));
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * g * a1;
    }
    k2 = 2.0f * (1.0f - 0.9f * r);
    b1 = 1.0f / (1.0f + g * (g + k2));
    b2 = g * b1;
    b3 = g * g * b1;
}

void PadFilter::setUp(std::uint32_t filterType, float cutoffHz, float res, float sampleRate) {
    if (filterType == 0 || !(sampleRate > 0.0f)) {
        type = 0;
        return;
    }
    float const hz = std::min(cutoffHz >= 16.0f ? cutoffHz : 16.0f, 0.49f * sampleRate);
    set(filterType, hz, res >= 0.0f ? std::min(res, 1.0f) : 0.0f, sampleRate);
}

void PadFilter::setVocal() {
    float p = std::clamp(std::log2(cutoff / 16.0f) / 10.287712f, 0.0f, 1.0f) * 4.0f;
    if (!(p >= 0.0f))
        p = 0.0f;  // a NaN cutoff picks the first vowel instead of an undefined row
    int const i = std::min(static_cast<int>(std::floor(p)), 3);
    float const u = p - static_cast<float>(i);
    float const s = type == 26 ? 1.0f : type == 27 ? 1.17f : 1.35f;
    float* out[3] = {&g1, &g2, &g3};
    for (int j = 0; j < 3; ++j) {
        float const f = std::min((kVowels[i][j] + u * (kVowels[i + 1][j] - kVowels[i][j])) * s, 0.45f * rate);
        *out[j] = std::tan(std::numbers::pi_v<float> * f / rate);
    }
}

float PadFilter::svf(Svf& s, float x, float kk, Out out) const {
    LowBand const v = stageFor(s, x, g, kk);
    switch (out) {
    case Low: return v.low;
    case High: return x - kk * v.band - v.low;
    case Band: return kk * v.band;
    case Notch: return x - kk * v.band;
    case BandBoost: return x + (boost - 1.0f) * kk * v.band;
    }
    return v.low;
}

float PadFilter::process(int channel, float x) {
    Channel& c = state[channel & 1];
    switch (type) {
    case 1: return onePole(c.pole[0], x, g / (1.0f + g));
    case 6: return x - onePole(c.pole[0], x, g / (1.0f + g));
    case 2: case 3: case 4: case 5: {
        for (std::uint32_t i = 0; i < type - 1; ++i)
            x = stage(c.stage[i], x, a1, a2, a3).low;
        return x;
    }
    case 7: case 8: case 9: case 10: {
        for (std::uint32_t i = 0; i < type - 6; ++i) {
            LowBand const v = stage(c.stage[i], x, a1, a2, a3);
            x = x - k * v.band - v.low;
        }
        return x;
    }
    case 11: case 12: case 13: case 14: {
        for (std::uint32_t i = 0; i < type - 10; ++i)
            x = k2 * stage(c.stage[i], x, b1, b2, b3).band;
        return x;
    }
    case 15: case 16: case 17: case 18: {
        for (std::uint32_t i = 0; i < type - 14; ++i)
            x = x - k2 * stage(c.stage[i], x, b1, b2, b3).band;
        return x;
    }
    case 19: case 20: case 21: case 22: {
        for (std::uint32_t i = 0; i < type - 18; ++i)
            x = x + (boost - 1.0f) * k2 * stage(c.stage[i], x, b1, b2, b3).band;
        return x;
    }
    case 23: {
        float const q = 3.9f * resonance;
        float const gg = g / (1.0f + g);
        float u = saturate(1.6f * x - q * c.fb);
        for (int i = 0; i < 4; ++i)
            u = onePole(c.pole[i], u, gg);
        c.fb = u;
        return (1.0f + 0.5f * q) * c.fb / 1.6f * 1.2f;
    }
    case 24: {
        float const u = saturate(1.8f * x);
        return stageFor(c.stage[0], u, g, 1.4142f * (1.0f - 0.97f * resonance)).low / 1.4f;
    }
    case 25: {
        float const q = 2.9f * resonance;
        float const gg = g / (1.0f + g);
        float u = saturate(2.4f * x - q * c.fb);
        for (int i = 0; i < 3; ++i)
            u = onePole(c.pole[i], u, gg);
        c.fb = u;
        return (1.0f + 0.5f * q) * c.fb / 2.4f * 1.2f;
    }
    case 26: case 27: case 28: {
        float const d = 0.05f + 0.35f * (1.0f - 0.7f * resonance);
        float const band1 = stageFor(c.formant[0], x, g1, d).band;
        float const band2 = stageFor(c.formant[1], x, g2, d).band;
        float const band3 = stageFor(c.formant[2], x, g3, d).band;
        return 1.4f * (d * band1 + 0.6f * d * band2 + 0.35f * d * band3);
    }
    case 29: {
        float const u = saturate(1.15f * x);
        return 0.9f * stageFor(c.stage[0], u, g, 1.0f / (0.854f + 15.0f * resonance)).low;
    }
    case 30: {
        x = svf(c.stage[0], x, 1.9319f, Low);
        x = svf(c.stage[1], x, 1.4142f, Low);
        return svf(c.stage[2], x, 0.5176f, Low);
    }
    default: return x;
    }
}

}  // namespace orvl
