#pragma once
// The network's layers that are no convolutions: group and layer
// normalisation, the gated linear unit, layer scale and the variance of the
// input normalisation. Pure functions: a new tensor (or a number) out, the
// inputs unchanged. Every normalisation divides the squared deviations by the
// count minus 1, holds its statistics in double and adds epsilon in single
// precision before the square root. Group norm and the GLU cut their work on
// the kernel pool; the others run on the calling thread.
//
// Tensors are column-major (first index fastest). Group norm, the GLU along
// dimension 1 and layer scale read (rows, channels, time); layer norm reads
// (B, L, C) and normalises each of the B L positions over its C channels.

#include <unsupported/Eigen/CXX11/Tensor>

#include "stems/kernels/Arena.h"

namespace demucs {

// groups divide the channels; statistics per row and group, over the
// group's channels and every time step. Timed as "norm".
Eigen::Tensor<float, 3> group_norm_core(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 1> const& weight,
                                        Eigen::Tensor<float, 1> const& bias, int groups, bool fuse_gelu, float eps);
void group_norm_inplace(View3 const& x, Eigen::Tensor<float, 1> const& weight, Eigen::Tensor<float, 1> const& bias,
                        int groups, bool fuse_gelu, float eps);
Eigen::Tensor<float, 3> group_norm(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 1> const& weight,
                                   Eigen::Tensor<float, 1> const& bias, int groups, float eps);
// One group, then GELU.
Eigen::Tensor<float, 3> group_norm_fused_gelu(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 1> const& weight,
                                              Eigen::Tensor<float, 1> const& bias, float eps);

// Dimension dim halved: the first half times the logistic sigmoid of the
// second. An odd size ends the program with status 1 (a caller's fault: the
// network's shapes are fixed).
Eigen::Tensor<float, 3> glu(Eigen::Tensor<float, 3> const& x, int dim);
scratch3 glu(tensor_arena& arena, CView3 const& x, int dim);
// Into out, resized (its storage kept when the size is the same); out is not x.
void glu(CView3 const& x, int dim, Eigen::Tensor<float, 3>& out);

// Timed as "norm".
Eigen::Tensor<float, 3> layer_norm(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 1> const& weight,
                                   Eigen::Tensor<float, 1> const& bias, float eps);
scratch3 layer_norm(tensor_arena& arena, CView3 const& x, Eigen::Tensor<float, 1> const& weight,
                    Eigen::Tensor<float, 1> const& bias, float eps);

// Every channel times its scale.
Eigen::Tensor<float, 3> layer_scale(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 1> const& scale);

// group_norm_core written over x itself.
void group_norm_inplace(Eigen::Tensor<float, 3>& x, Eigen::Tensor<float, 1> const& weight,
                        Eigen::Tensor<float, 1> const& bias, int groups, bool fuse_gelu, float eps);
void group_norm_inplace(View3 const& x, Eigen::Tensor<float, 1> const& weight, Eigen::Tensor<float, 1> const& bias,
                        int groups, bool fuse_gelu, float eps);

// res += layer_scale(glu(x, 1), scale) in one pass, with the same roundings;
// x is (R, 2C, T) and res (R, C, T), else std::invalid_argument.
void add_scaled_glu(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 1> const& scale,
                    Eigen::Tensor<float, 3>& res);
void add_scaled_glu(CView3 const& x, Eigen::Tensor<float, 1> const& scale, View3 const& res);
// The same after a one-group norm of x (group_norm, weight and bias), with
// the bits of the two apart: the normalised values are never written to x,
// which stays as it was. Timed as "norm".
void group_norm_glu_add(CView3 const& x, Eigen::Tensor<float, 1> const& weight, Eigen::Tensor<float, 1> const& bias,
                        float eps, Eigen::Tensor<float, 1> const& scale, View3 const& res);

// The sum of (x - mean)^2 in single precision over (count - 1).
float calculate_variance(Eigen::Tensor<float, 3> const& x, float mean);

}  // namespace demucs
