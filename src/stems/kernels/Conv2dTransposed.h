#pragma once
// The decoders' transposed convolutions: per piece, the matrix product of
// the packed weights with a run of the input's columns at a time, each run's
// product columns scatter-added into the output (col2im) in column order,
// then the bias and, with GELU, the activation. On threads a layer of more
// than one frame splits the frames; one of a single frame without GELU whose
// pieces would hold fewer channels than a cache line splits the output rows;
// the others split the output channels. Every split gives the same bits.
// Timed as "conv-tr".
//
// Tensors are column-major, the first index fastest: x (I, H, W), w (I, O, KH,
// KW) (input channel first), b (O), result (O, (H - 1) SH + KH, (W - 1) SW +
// KW), not cropped: the caller removes the border rows it does not keep.
// Every instance has KW = SW = 1, no padding and no dilation.
//
// One instance per layer shape of the network, defined and instantiated inside the library.

#include <unsupported/Eigen/CXX11/Tensor>

#include "stems/kernels/Arena.h"

namespace demucs {

template <int I, int O, int KH, int KW, int SH, int SW, int PH, int PW, int DH, int DW, bool GELU>
Eigen::Tensor<float, 3> conv2d_tr_col2im(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 4> const& w,
                                         Eigen::Tensor<float, 1> const& b);
// The same into a buffer of the arena, or into y, already of the result's shape.
template <int I, int O, int KH, int KW, int SH, int SW, int PH, int PW, int DH, int DW, bool GELU>
scratch3 conv2d_tr_col2im(tensor_arena& arena, CView3 const& x, CView4 const& w, Eigen::Tensor<float, 1> const& b);
template <int I, int O, int KH, int KW, int SH, int SW, int PH, int PW, int DH, int DW, bool GELU>
void conv2d_tr_col2im_into(CView3 const& x, CView4 const& w, Eigen::Tensor<float, 1> const& b, View3 const& y);

}  // namespace demucs
