#pragma once
// The one single-threaded dense product the kernels share: packed operands
// and a tile kernel for the machine (AVX2 with FMA when the x86 processor has
// them, NEON on AArch64), Eigen's product elsewhere.

namespace demucscpp::detail {

// c = a b for column-major a (m x k, column stride lda), b (k x n, ldb) and
// c (m x n, ldc); c must not overlap a or b. An inner size of 0 gives zeros.
void product(float const* a, long lda, float const* b, long ldb, float* c, long ldc, long m, long k, long n);

// c = a b for operands of any strides: element (i, p) of a at a[i a_rs + p a_cs],
// (p, j) of b at b[p b_rs + j b_cs]; c as above. A transposed operand is its
// strides swapped.
void product_strided(float const* a, long a_rs, long a_cs, float const* b, long b_rs, long b_cs, float* c, long ldc,
                     long m, long k, long n);

}  // namespace demucscpp::detail
