#pragma once
// Every forward convolution of the separation network: a 2-D cross-correlation
// with zero padding, stride, dilation and bias, optionally followed by GELU.
// The output positions are cut into blocks; each block gathers its receptive
// fields into a column block and takes one matrix product with the packed
// weights, and the blocks run as pieces on the pool. Timed as "conv".
//
// Tensors are column-major, the first index fastest: x (I, H, W), w (O, I, KH,
// KW), b (O), result (O, H_out, W_out), where H_out = ceil((H + 2 PH - KH) / SH)
// + 1 and likewise W_out. The dilation does not enter the size: the
// dilation-2, padding-2 layers return H + 2 rows and their caller crops them.
//
// One instance per layer shape of the network; the template is defined and
// instantiated inside the library only, so a shape it does not offer fails to link.

#include <unsupported/Eigen/CXX11/Tensor>

#include "stems/kernels/Arena.h"

namespace demucs {

template <int I, int O, int KH, int KW, int SH, int SW, int PH, int PW, int DH, int DW, bool GELU>
Eigen::Tensor<float, 3> conv2d_blocked(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 4> const& w,
                                       Eigen::Tensor<float, 1> const& b);
// The same into a buffer of the arena, or into y, already of the result's shape.
template <int I, int O, int KH, int KW, int SH, int SW, int PH, int PW, int DH, int DW, bool GELU>
scratch3 conv2d_blocked(tensor_arena& arena, CView3 const& x, CView4 const& w, Eigen::Tensor<float, 1> const& b);
template <int I, int O, int KH, int KW, int SH, int SW, int PH, int PW, int DH, int DW, bool GELU>
void conv2d_blocked_into(CView3 const& x, CView4 const& w, Eigen::Tensor<float, 1> const& b, View3 const& y);

// How the output positions are cut: about two blocks per pool thread, never
// fewer than 256 positions a block nor more than 4096, and where 4096 bounds
// them a count of blocks that is a multiple of the threads; the last block may
// be shorter.
struct ConvBlockPlan {
    int size = 0;
    int count = 0;
};
ConvBlockPlan conv_block_plan(int positions, int threads);

}  // namespace demucs
