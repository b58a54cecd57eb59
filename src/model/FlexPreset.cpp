/*
 * Reads an envelope at a beat position: Env::at finds the segment around x, scales the position to
 * t from 0 to 1 and lets shape::eval return how far the value has moved from the start point to
 * the end point. The end point's shape and curve govern the segment; only shape 10 also looks at
 * neighbouring points.
 */
#include "model/FlexPreset.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvl::flex {

namespace shape {

namespace {

double typeZero(double t, double curve, double G) {
    // A curve of 0 makes G 0 and the quotient below 0 / 0, hence the straight line.
    if (curve == 0.0)
        return t;
    auto const E = [G](double v) { return (std::exp(G * v) - 1.0) / (std::exp(G) - 1.0); };
    // Negative curves start slowly, positive ones are the same arc turned around: at t = 0.5, -0.1
    // gives about 0.33 and 0.1 about 0.67.
    return curve < 0.0 ? E(t) : 1.0 - E(1.0 - t);
}

double bend(double w, double curve) {
    double const q = curve > 0.0 ? 1.0 - w : w;
    // q^6 - q is 0 at both ends, so they stay put; -1 gives w^6 and 1 gives 1 - (1 - w)^6.
    return w - curve * (std::pow(q, 6) - q);
}

}  // namespace

double eval(int shapeNo, double t, double curve, double c, double d, double e, double f) {
    double const k = std::fabs(curve);
    double const P = 6.0 * (1.0 - 0.6 * k);
    // Sets the step or cycle count for shapes 3 to 6, falling as the curve grows: 1000 at 0, 16 at
    // 0.5 and 0 at 1.
    double const n = std::floor((std::pow(10.0, P) - 1.0) / 1000.0 + 0.5);
    double const G = 13.815510557964274 * k;
    switch (shapeNo) {
    case 0: return typeZero(t, curve, G);
    case 1:
        return t < 0.5 ? 0.5 * typeZero(2.0 * t, curve, G) : 1.0 - 0.5 * typeZero(2.0 - 2.0 * t, curve, G);
    case 2: return 0.0;
    case 3:
        // Positive curves have n + 2 levels from 0 to 1, negative ones n + 1 levels that touch
        // neither end.
        return curve >= 0.0 ? std::floor(t * (n + 2.0)) / (n + 1.0) : std::floor(t * (n + 1.0) + 1.0) / (n + 2.0);
    case 4: {
        double const N = n + 1.0;
        double const u = N * t - 0.5;
        double const j = std::floor(u);
        double const s = 2.0 * (u - j) - 1.0;
        double const m = curve >= 0.0 ? s * s * s : std::copysign(1.0 - std::pow(1.0 - std::fabs(s), 3), s);
        return (j + 1.0 + 0.5 * m) / N;
    }
    case 5:
        return curve >= 0.0 ? std::fmod(std::floor((2.0 * n + 2.0) * t), 2.0)
                            : std::fmod(std::floor((2.0 * n + 2.0) * t + 1.0), 2.0);
    // Both waves run n + 0.5 cycles, from 0 at t = 0 to 1 at t = 1, so they meet both points.
    case 6: {
        if (n == 0.0 && curve > 0.0)
            return t;
        double const u = (n + 0.5) * t;
        if (curve < 0.0)
            return (std::sin(2.0 * std::numbers::pi * (u + 0.75)) + 1.0) / 2.0;
        double const v = u - 0.5;
        return std::fabs(2.0 * (v - std::floor(v)) - 1.0);
    }
    case 7: return curve == 0.0 ? t : bend(t, curve);
    case 8:
        if (curve == 0.0)
            return t;
        return t < 0.5 ? 0.5 * bend(2.0 * t, curve) : 1.0 - 0.5 * bend(2.0 - 2.0 * t, curve);
    case 9: {
        if (curve == 0.0)
            return t;
        double const s = curve > 0.0 ? std::sin(t * std::numbers::pi / 2.0) : 1.0 - std::cos(t * std::numbers::pi / 2.0);
        return (1.0 - k) * t + k * s;
    }
    case 10: {
        double const a = t;
        double const h01 = 3.0 * a * a - 2.0 * a * a * a;
        double const h11 = a * a * a - a * a;
        double const h10 = a * a * a - 2.0 * a * a + a;
        double const dd = (d - 1.0) / f;
        // dd is the next segment's slope relative to this one. If that segment is flat or turns
        // back, the end slope is 0, which prevents overshoot; equal slopes give 1.
        double const m1 = dd > 0.0 ? 3.0 * (f + 1.0) * dd / ((2.0 * f + 1.0) * dd + f + 2.0) : 0.0;
        double const cc = -c / e;
        double const m0 = cc > 0.0 ? 3.0 * (e + 1.0) * cc / ((2.0 * e + 1.0) * cc + e + 2.0) : 0.0;
        double const spline = h01 + m1 * h11 + m0 * h10;
        return t + (1.0 - k) * (spline - t);
    }
    default: return t;
    }
}

}  // namespace shape

double Env::at(double x) const {
    std::size_t const count = points.size();
    if (count < 2)
        return 0.0;
    if (x < points[0].x)
        return points[0].y;
    std::size_t i = 1;
    // Steps past points at the same x, so the last of them starts the segment and the value jumps
    // there.
    while (i < count && !(points[i].x > x))
        ++i;
    if (i == count)
        return 0.0;
    Point const& p0 = points[i - 1];
    Point const& p1 = points[i];
    double const span = p1.x - p0.x;
    if (!(span > 0.0))
        return p1.y;
    double const t = (x - p0.x) / span;
    double const delta = p1.y - p0.y;
    double c = 0.0, e = 1.0, d = 1.0, f = 1.0;
    constexpr double kTiny = 1.0 / 16777216.0;  // 2^-24
    if (p1.shape == 10) {
        // c and d below divide by delta, so a nearly flat segment is drawn straight.
        if (std::fabs(delta) < kTiny)
            return p0.y + delta * t;
        if (i - 1 >= 1 && p0.shape == 10) {
            Point const& before = points[i - 2];
            e = std::max((p0.x - before.x) / span, kTiny);
            c = (before.y - p0.y) / delta;
        }
        if (i + 1 < count && points[i + 1].shape == 10) {
            Point const& after = points[i + 1];
            f = std::max((after.x - p1.x) / span, kTiny);
            d = (after.y - p0.y) / delta;
        }
    }
    return p0.y + delta * shape::eval(p1.shape, t, p1.curve, c, d, e, f);
}

}  // namespace orvl::flex
