#pragma once
// The pieces the stock delays and reverbs are built from besides the delay
// line (fx/DelayLine.h): the delay-time glide that snaps onto its target, the
// Classic feedback saturator and the tap-pattern generator. All of them run
// on the audio thread and allocate nothing.

#include <cmath>
#include <cstdint>

#include "fx/DelayLine.h"

namespace orvl::fx {

namespace stock {

// A delay time in samples gliding towards its target once per sample and
// snapping onto it within 0.001; a negative current delay is not yet set,
// and the first aim after a restart jumps.
struct Glide {
    double current = -1.0, target = 2.0, coef = 0.0005;

    void restart() { current = -1.0; }
    void aim(double to) {
        target = to;
        if (current < 0.0)
            current = to;
    }
    double step() {
        current += (target - current) * coef;
        if (std::fabs(target - current) < 0.001)
            current = target;
        return current;
    }
    double longest() const { return current > target ? current : target; }
};

// The generator of the reverbs' tap patterns: u = 1664525 u + 1013904223,
// and the top 24 bits of u as a fraction 0 .. 1.
struct TapLcg {
    std::uint32_t u = 0;
    float next() {
        u = 1664525u * u + 1013904223u;
        return static_cast<float>(u >> 8) * 0x1p-24f;
    }
};

}  // namespace stock

namespace acvdelay {

// The Classic feedback saturator: straight up to 0.65, then bending to 1 at
// 1.35 with slope 0, and 1 beyond.
inline float saturate(float x) {
    float const a = std::fabs(x);
    if (!(a > 0.65f))
        return x;
    float const e = a - 0.65f < 0.7f ? a - 0.65f : 0.7f;
    float const m = 0.65f + e - e * e * 0.71428573f;
    return x < 0.0f ? -m : m;
}

// The per-sample glide coefficient of a RAMP step r: a time constant of
// 0.01 x 100^(r / 100) s (10 ms to 1 s).
inline double rampCoef(int r, float rate) {
    double const tau = std::fmax(0.01 * std::pow(100.0, r / 100.0), 0.0001);
    return 1.0 - std::exp(-1.0 / (tau * rate));
}

// The 45 ms glide of the Classic delays.
inline double glideCoef(float rate) { return 1.0 - std::exp(-1.0 / (static_cast<double>(rate) * 0.045f)); }

}  // namespace acvdelay

}  // namespace orvl::fx
