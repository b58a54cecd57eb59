#include "stems/kernels/Gemm.h"

#include "stems/kernels/AllocationFault.h"
#include "stems/kernels/MatrixProduct.h"
#include "stems/kernels/Profiler.h"
#include "stems/kernels/ShapeCheck.h"
#include "stems/kernels/ThreadPool.h"

namespace demucscpp {

namespace {

// c = a b with b's element (p, j) at b[p b_rs + j b_cs]: k x n.
void gemm_rows(Eigen::Ref<Eigen::MatrixXf const, 0, Eigen::OuterStride<>> const& a, float const* b, long b_rs,
               long b_cs, long n, Eigen::Map<Eigen::MatrixXf> c) {
    long const m = a.rows(), k = a.cols();
    if (m == 0 || n == 0)
        return;
    auto& pool = ThreadPool::get();
    if (pool.workers() > 1 && m >= 64 && m <= 0x7fffffff) {
        // Bands of rows: no piece needs another's partial sums, and every piece reads all of b.
        pool.run(static_cast<int>(m), [&](int r0, int r1) {
            detail::product_strided(a.data() + r0, 1, a.outerStride(), b, b_rs, b_cs, c.data() + r0, m, r1 - r0, k,
                                    n);
        });
    } else {
        detail::product_strided(a.data(), 1, a.outerStride(), b, b_rs, b_cs, c.data(), m, m, k, n);
    }
}

}  // namespace

void parallel_gemm(Eigen::Ref<Eigen::MatrixXf const, 0, Eigen::OuterStride<>> const& a,
                   Eigen::Ref<Eigen::MatrixXf const, 0, Eigen::OuterStride<>> const& b, Eigen::MatrixXf& c) {
    prof::Scope scope(prof::Kind::gemm);
    check_shape(a.cols() == b.rows(), "gemm: inner sizes");
    detail::allocation_point();
    c.resize(a.rows(), b.cols());
    gemm_rows(a, b.data(), 1, b.outerStride(), b.cols(), Eigen::Map<Eigen::MatrixXf>(c.data(), c.rows(), c.cols()));
}

void parallel_gemm_transposed(Eigen::Ref<Eigen::MatrixXf const, 0, Eigen::OuterStride<>> const& a,
                              Eigen::Ref<Eigen::MatrixXf const, 0, Eigen::OuterStride<>> const& w,
                              Eigen::MatrixXf& c) {
    prof::Scope scope(prof::Kind::gemm);
    check_shape(a.cols() == w.cols(), "gemm: inner sizes");
    detail::allocation_point();
    c.resize(a.rows(), w.rows());
    gemm_rows(a, w.data(), w.outerStride(), 1, w.rows(), Eigen::Map<Eigen::MatrixXf>(c.data(), c.rows(), c.cols()));
}

void parallel_gemm_transposed(Eigen::Ref<Eigen::MatrixXf const, 0, Eigen::OuterStride<>> const& a,
                              Eigen::Ref<Eigen::MatrixXf const, 0, Eigen::OuterStride<>> const& w,
                              Eigen::Map<Eigen::MatrixXf> c) {
    prof::Scope scope(prof::Kind::gemm);
    check_shape(a.cols() == w.cols(), "gemm: inner sizes");
    check_shape(c.rows() == a.rows() && c.cols() == w.rows(), "gemm: result shape");
    gemm_rows(a, w.data(), w.outerStride(), 1, w.rows(), c);
}

}  // namespace demucscpp
