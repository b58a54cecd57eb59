#pragma once
// The one single-threaded dense product the kernels share, so that Eigen's
// matrix product is compiled once for the whole library.

namespace demucscpp::detail {

// c = a b for column-major a (m x k, column stride lda), b (k x n, ldb) and
// c (m x n, ldc); c must not overlap a or b. An inner size of 0 gives zeros.
void product(float const* a, long lda, float const* b, long ldb, float* c, long ldc, long m, long k, long n);

}  // namespace demucscpp::detail
