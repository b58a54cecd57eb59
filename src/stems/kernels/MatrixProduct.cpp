#include "stems/kernels/MatrixProduct.h"

#include <Eigen/Core>

// All parallelism of the kernels is the pool's: Eigen runs single-threaded.
#ifdef EIGEN_HAS_OPENMP
#error "the separation kernels expect Eigen without OpenMP"
#endif

namespace demucscpp::detail {

void product(float const* a, long lda, float const* b, long ldb, float* c, long ldc, long m, long k, long n) {
    using In = Eigen::Map<Eigen::MatrixXf const, 0, Eigen::OuterStride<>>;
    using Out = Eigen::Map<Eigen::MatrixXf, 0, Eigen::OuterStride<>>;
    Out(c, m, n, Eigen::OuterStride<>(ldc)).noalias() =
        In(a, m, k, Eigen::OuterStride<>(lda)) * In(b, k, n, Eigen::OuterStride<>(ldb));
}

}  // namespace demucscpp::detail
