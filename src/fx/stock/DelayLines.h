#pragma once
// The pieces the stock delays and reverbs are built from: a delay line read
// at a fractional delay by linear interpolation (also run as the line
// all-pass of their diffusers), the delay-time glide that snaps onto its
// target, the Classic feedback saturator and the tap-pattern generator.
//
// Lines are sized in prepare: assign keeps the storage when it has room, so
// a second prepare at the same rate (the wrapper's reset, on the audio
// thread) only clears. Everything else runs on the audio thread and
// allocates nothing.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvl::fx {

namespace stock {

struct Line {
    std::vector<float> buf;
    std::size_t pos = 0;  // the slot written next

    // n samples, all 0, written from slot 0.
    void prepare(std::size_t n) {
        buf.assign(n, 0.0f);
        pos = 0;
    }
    std::size_t size() const { return buf.size(); }
    // d held to 1 .. size - 2 (not a number: 1).
    float hold(float d) const {
        float const top = static_cast<float>(buf.size() - 2);
        return !(d >= 1.0f) ? 1.0f : d > top ? top : d;
    }
    // The signal d samples before the slot written next, d already within
    // 1 .. size - 2: buf[i] is trunc(d) samples old, its neighbour one more.
    float at(float d) const {
        std::size_t const n = buf.size();
        auto const k = static_cast<std::size_t>(d);
        std::size_t const i = k > pos ? pos + n - k : pos - k;
        std::size_t const j = i == 0 ? n - 1 : i - 1;
        return buf[i] + (d - static_cast<float>(k)) * (buf[j] - buf[i]);
    }
    float read(float d) const { return at(hold(d)); }
    void write(float x) {
        buf[pos] = x;
        if (++pos == buf.size())
            pos = 0;
    }
    // The line as an all-pass of its whole length with gain g: the oldest
    // sample v gives v - g x, and x + g (v - g x) takes its place.
    float allpass(float x, float g) {
        float const v = buf[pos];
        float const out = v - g * x;
        buf[pos] = x + g * out;
        if (++pos == buf.size())
            pos = 0;
        return out;
    }
};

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
