#pragma once
// The attention's softmax, the exponentials in vector registers: 8 lanes
// with FMA for the "avx2" machine code (MachineCode.h), Eigen's packets for
// "portable" (NEON on AArch64). The two exponentials differ in their last
// bits.

namespace demucs {

// s[0..n) = exp(scale (s - max)) / sum of those, for scale > 0 and n >= 1.
void softmax_inplace(float* s, long n, float scale);

}  // namespace demucs
