#pragma once
// Axis permutation of a 3-D activation tensor, cut into pieces on the pool and
// timed as "shuffle".

#include <array>

#include <unsupported/Eigen/CXX11/Tensor>

namespace demucscpp {

// A new tensor whose axis k is axis order[k] of x (Eigen's shuffle(order));
// order holds 0, 1 and 2. Throws std::bad_alloc when the result cannot be allocated.
Eigen::Tensor<float, 3> permute3(Eigen::Tensor<float, 3> const& x, std::array<int, 3> const& order);

}  // namespace demucscpp
