#pragma once
// The matrix product of the cross-transformer layers, its rows spread over the pool.

#include <Eigen/Core>

namespace demucs {

// c = a b in single precision, timed as "gemm". c is resized to rows(a) x
// cols(b) and must not share storage with a or b; inner sizes that differ throw
// std::invalid_argument.
// With more than one pool thread and at least 64 rows, b is packed once on
// the pool and the rows of c are cut into bands that the pool's threads take
// as they become free; otherwise one product runs on the calling thread.
void parallel_gemm(Eigen::Ref<Eigen::MatrixXf const, 0, Eigen::OuterStride<>> const& a,
                   Eigen::Ref<Eigen::MatrixXf const, 0, Eigen::OuterStride<>> const& b, Eigen::MatrixXf& c);

// c = a w^T, the same product with w's transpose read where w lies (no copy
// of it): w is cols(c) x cols(a); the same values as parallel_gemm(a, w^T, c).
void parallel_gemm_transposed(Eigen::Ref<Eigen::MatrixXf const, 0, Eigen::OuterStride<>> const& a,
                              Eigen::Ref<Eigen::MatrixXf const, 0, Eigen::OuterStride<>> const& w,
                              Eigen::MatrixXf& c);
// The same into c, already rows(a) x rows(w), not sharing storage with a or w.
void parallel_gemm_transposed(Eigen::Ref<Eigen::MatrixXf const, 0, Eigen::OuterStride<>> const& a,
                              Eigen::Ref<Eigen::MatrixXf const, 0, Eigen::OuterStride<>> const& w,
                              Eigen::Map<Eigen::MatrixXf> c);

}  // namespace demucs
