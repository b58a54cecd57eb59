#include "stems/kernels/Gemm.h"

#include <algorithm>

#include "stems/kernels/AllocationFault.h"
#include "stems/kernels/MatrixProduct.h"
#include "stems/kernels/Profiler.h"
#include "stems/kernels/ShapeCheck.h"
#include "stems/kernels/ThreadPool.h"

namespace demucs {

namespace {

// c = a b with b's element (p, j) at b[p b_rs + j b_cs]: k x n.
void gemm_rows(Eigen::Ref<Eigen::MatrixXf const, 0, Eigen::OuterStride<>> const& a, float const* b, long b_rs,
               long b_cs, long n, Eigen::Map<Eigen::MatrixXf> c) {
    long const m = a.rows(), k = a.cols();
    if (m == 0 || n == 0)
        return;
    auto& pool = ThreadPool::get();
    if (pool.workers() > 1 && m >= 64 && m <= 0x7fffffff) {
        // Every band of rows reads all of b: packed once, by all the threads,
        // then read by all. The caller's space, wherever a piece runs.
        thread_local detail::PackedRhs kept;  // grown only, from product to product
        detail::PackedRhs& packed = kept;
        detail::allocation_point();
        long const panels = detail::prepare_rhs(b, b_rs, b_cs, k, n, packed);
        pool.run_balanced(static_cast<int>(std::min<long>(panels, 0x7fffffff)),
                          [&](int q0, int q1) { detail::pack_rhs_panels(packed, q0, q1); });
        // Bands of whole tiles of rows: no piece needs another's partial sums.
        long const tile = detail::product_tile_rows();
        pool.run_balanced(static_cast<int>((m + tile - 1) / tile), [&](int t0, int t1) {
            long const r0 = t0 * tile, r1 = std::min(m, t1 * tile);
            detail::product_packed_rhs(a.data() + r0, 1, a.outerStride(), packed, c.data() + r0, m, r1 - r0);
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

}  // namespace demucs
