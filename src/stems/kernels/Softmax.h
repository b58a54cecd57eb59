#pragma once
// The attention's softmax, the exponentials in vector registers: 8 lanes
// with FMA when the x86 processor has AVX2, Eigen's packets elsewhere (NEON
// on AArch64).

namespace demucs {

// s[0..n) = exp(scale (s - max)) / sum of those, for scale > 0 and n >= 1.
void softmax_inplace(float* s, long n, float scale);

}  // namespace demucs
