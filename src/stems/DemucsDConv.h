#pragma once
// The residual DConv branch every v4 encoder and decoder layer runs after its
// main convolution: two sub-blocks, each a 3-tap convolution C -> C/8
// (dilation 1, then 2), group norm with GELU, a 1x1 convolution to 2C, group
// norm, GLU back to C channels and a per-channel layer scale, added to the
// sub-block's input. No profiling scope of its own: its kernels time themselves.

#include <unsupported/Eigen/CXX11/Tensor>

#include "stems/DemucsModel.h"
#include "stems/kernels/Arena.h"

namespace demucs {

// The weights of one sub-block: the 3-tap convolution to the hidden width,
// its norm, the 1x1 convolution to 2C, its norm and the layer scale.
struct dconv_block {
    Eigen::Tensor<float, 3> const& conv1_weight;
    Eigen::Tensor<float, 1> const& conv1_bias;
    Eigen::Tensor<float, 1> const& norm1_weight;
    Eigen::Tensor<float, 1> const& norm1_bias;
    Eigen::Tensor<float, 3> const& conv2_weight;
    Eigen::Tensor<float, 1> const& conv2_bias;
    Eigen::Tensor<float, 1> const& norm2_weight;
    Eigen::Tensor<float, 1> const& norm2_bias;
    Eigen::Tensor<float, 1> const& scale;
};

// The two sub-blocks (dilation 1, then 2) on y (R, C, T) with the hidden
// width H: C 48, 96, 192 or 384 and H C / 8 (the v4 network) or C / 4 (v3).
// y is replaced by (R, C, crop_length); a crop past T adds a zero residual.
void apply_dconv_blocks(Eigen::Tensor<float, 3>& y, dconv_block const& first, dconv_block const& second, int hidden,
                        int crop_length);
// The same with the crop the whole length: y keeps its buffer and shape, the
// intermediates are buffers of the arena, and the values are the same bits.
void apply_dconv_blocks(tensor_arena& arena, View3 const& y, dconv_block const& first, dconv_block const& second,
                        int hidden);

// y (R, C, T), C = 48 << layer_index, is replaced by the branch's output
// (R, C, crop_length); every caller passes crop_length = T. branch_index 0
// frequency, 1 time; encdec_index 0 encoder, 1 decoder; layer_index 0 to 3,
// the level (decoder i works at 3 - i).
void apply_dconv(demucs_model const& model, Eigen::Tensor<float, 3>& y, int branch_index, int encdec_index,
                 int layer_index, int crop_length);
// The same on a buffer of the arena, its intermediates there too; with
// crop_length = T (every caller) y keeps its buffer and shape.
void apply_dconv(demucs_model const& model, tensor_arena& arena, scratch3& y, int branch_index, int encdec_index,
                 int layer_index, int crop_length);

}  // namespace demucs
