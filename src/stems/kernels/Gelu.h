#pragma once
// GELU in place, with the exact erf form: 0.5 x (1 + erf(x / sqrt 2)).

namespace demucs {

// Replaces each of the count floats at data by its GELU; nothing when count <= 0.
// erf is a single-precision rational approximation (odd numerator of degree 13,
// even denominator of degree 8, argument clamped to [-4, 4], where it is +-1).
void gelu_inplace(float* data, long count);

}  // namespace demucs
