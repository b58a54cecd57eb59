#include "stems/kernels/Gemm.h"

#include "stems/kernels/AllocationFault.h"
#include "stems/kernels/MatrixProduct.h"
#include "stems/kernels/Profiler.h"
#include "stems/kernels/ShapeCheck.h"
#include "stems/kernels/ThreadPool.h"

namespace demucscpp {

void parallel_gemm(Eigen::Ref<Eigen::MatrixXf const, 0, Eigen::OuterStride<>> const& a,
                   Eigen::Ref<Eigen::MatrixXf const, 0, Eigen::OuterStride<>> const& b, Eigen::MatrixXf& c) {
    prof::Scope scope(prof::Kind::gemm);
    check_shape(a.cols() == b.rows(), "gemm: inner sizes");
    long const m = a.rows(), k = a.cols(), n = b.cols();
    detail::allocation_point();
    c.resize(m, n);
    if (m == 0 || n == 0)
        return;
    auto& pool = ThreadPool::get();
    if (pool.workers() > 1 && m >= 64 && m <= 0x7fffffff) {
        // Bands of rows: no piece needs another's partial sums, and every piece reads all of b.
        pool.run(static_cast<int>(m), [&](int r0, int r1) {
            detail::product(a.data() + r0, a.outerStride(), b.data(), b.outerStride(), c.data() + r0, m, r1 - r0,
                            k, n);
        });
    } else {
        detail::product(a.data(), a.outerStride(), b.data(), b.outerStride(), c.data(), m, m, k, n);
    }
}

}  // namespace demucscpp
