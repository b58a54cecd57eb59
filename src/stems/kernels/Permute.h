#pragma once
// Axis permutation of a 3-D activation tensor, and the plain copies and sums
// of whole activations, cut into pieces on the pool and timed as "shuffle".

#include <array>

#include <unsupported/Eigen/CXX11/Tensor>

#include "stems/kernels/Arena.h"

namespace demucs {

// A new tensor whose axis k is axis order[k] of x (Eigen's shuffle(order));
// order holds 0, 1 and 2. Throws std::bad_alloc when the result cannot be allocated.
Eigen::Tensor<float, 3> permute3(Eigen::Tensor<float, 3> const& x, std::array<int, 3> const& order);
// The same into a buffer of the arena, or into y, which has the permuted
// shape (std::invalid_argument otherwise) and does not overlap x.
scratch3 permute3(tensor_arena& arena, CView3 const& x, std::array<int, 3> const& order);
void permute3_into(CView3 const& x, std::array<int, 3> const& order, View3 const& y);
// Into out, resized to the permuted shape (its storage kept when the size is the same).
void permute3_into(CView3 const& x, std::array<int, 3> const& order, Eigen::Tensor<float, 3>& out);

// dst = x, dst resized to x's shape (its storage kept when the size is the same).
void copy3(Eigen::Tensor<float, 3>& dst, Eigen::Tensor<float, 3> const& x);

// A new tensor x + y; the shapes must be the same (std::invalid_argument).
Eigen::Tensor<float, 3> sum3(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 3> const& y);
scratch3 sum3(tensor_arena& arena, CView3 const& x, CView3 const& y);
void sum3_into(CView3 const& x, CView3 const& y, View3 const& z);

// dst = the block of x from offsets with extents (Eigen's slice), dst resized to
// extents; the block must lie inside x (std::invalid_argument).
void slice3(Eigen::Tensor<float, 3>& dst, CView3 const& x, std::array<long, 3> const& offsets,
            std::array<long, 3> const& extents);

}  // namespace demucs
