#pragma once
// 1-D convolutions as 2-D kernels with one tap along W: the operand (A, C, L)
// is permuted to (C, L, A) so that L is the convolved height and each of the
// A rows a column of its own, run through conv2d_blocked or conv2d_tr_col2im,
// and permuted back to (A, O, L'). Template parameters: input and output
// channels, kernel size, stride, padding and dilation along L.
//
// Weights: (O, I, K) for conv1d and conv1d_fused_gelu, (I, O, K) for the
// transposed forms. L' is conv2d_blocked's height (the dilation-2 layers give
// L + 2) or (L - 1) S + K for the transposed forms. All arithmetic, threading
// and timing are the 2-D kernel's and the two permutations', but for one-tap
// convolutions (K 1, S 1, P 0): those multiply the operand as it lies, step
// by step, with the same sums and no permutation. A one-row operand (A = 1)
// already lies as (C, L, 1), its result as (1, O, L'): neither is permuted.
//
// One instance per layer shape of the network, defined and instantiated inside the library.

#include <unsupported/Eigen/CXX11/Tensor>

#include "stems/kernels/Arena.h"

namespace demucs {

template <int I, int O, int K, int S, int P, int D>
Eigen::Tensor<float, 3> conv1d(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 3> const& w,
                               Eigen::Tensor<float, 1> const& b);

template <int I, int O, int K, int S, int P, int D>
Eigen::Tensor<float, 3> conv1d_fused_gelu(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 3> const& w,
                                          Eigen::Tensor<float, 1> const& b);

template <int I, int O, int K, int S, int P, int D>
Eigen::Tensor<float, 3> conv1d_tr(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 3> const& w,
                                  Eigen::Tensor<float, 1> const& b);

template <int I, int O, int K, int S, int P, int D>
Eigen::Tensor<float, 3> conv1d_tr_fused_gelu(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 3> const& w,
                                             Eigen::Tensor<float, 1> const& b);

// The same, every result and intermediate in buffers of the arena.
template <int I, int O, int K, int S, int P, int D>
scratch3 conv1d(tensor_arena& arena, CView3 const& x, Eigen::Tensor<float, 3> const& w,
                Eigen::Tensor<float, 1> const& b);
template <int I, int O, int K, int S, int P, int D>
scratch3 conv1d_fused_gelu(tensor_arena& arena, CView3 const& x, Eigen::Tensor<float, 3> const& w,
                           Eigen::Tensor<float, 1> const& b);
template <int I, int O, int K, int S, int P, int D>
scratch3 conv1d_tr(tensor_arena& arena, CView3 const& x, Eigen::Tensor<float, 3> const& w,
                   Eigen::Tensor<float, 1> const& b);
template <int I, int O, int K, int S, int P, int D>
scratch3 conv1d_tr_fused_gelu(tensor_arena& arena, CView3 const& x, Eigen::Tensor<float, 3> const& w,
                              Eigen::Tensor<float, 1> const& b);

}  // namespace demucs
