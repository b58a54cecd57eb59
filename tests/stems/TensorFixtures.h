/*
 * Builds tensors and layers from a seeded generator, so a kernel test sees the same numbers on
 * every run. One Values object passed to several calls continues its sequence.
 */
#pragma once
// Small tensors and layers of deterministic values for the kernel tests.

#include <cstdint>
#include <vector>

#include "stems/SpleeterNet.h"

namespace orvl::test {

using spleeter::Conv;
using spleeter::Tensor;

// Deterministic values in [lo, hi).
class Values {
public:
    explicit Values(std::uint32_t seed) : s_(seed) {}
    float next(float lo, float hi) {
        s_ = s_ * 1664525u + 1013904223u;
        // The 24 bits kept fit a float exactly. Seed 0 gives 3960563 / 16777216, about 0.236, so
        // -0.528 in [-1, 1).
        return lo + (hi - lo) * static_cast<float>(s_ >> 8) / 16777216.0f;
    }
    std::vector<float> many(std::size_t n, float lo, float hi) {
        std::vector<float> v(n);
        for (float& x : v)
            x = next(lo, hi);
        return v;
    }

private:
    std::uint32_t s_;
};

inline Tensor tensorOf(int h, int w, int c, Values& v, float lo = -1.0f, float hi = 1.0f) {
    Tensor t;
    t.reset(h, w, c);
    t.values = v.many(t.values.size(), lo, hi);
    return t;
}

inline Conv layerOf(int kh, int kw, int cin, int cout, Values& v) {
    // Braces evaluate left to right: the weights are drawn before the cout further values.
    Conv c{kh, kw, cin, cout, v.many(static_cast<std::size_t>(kh) * kw * cin * cout, -0.5f, 0.5f),
           v.many(static_cast<std::size_t>(cout), -0.5f, 0.5f)};
    return c;
}

}  // namespace orvl::test
