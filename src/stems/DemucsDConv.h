#pragma once
// The residual DConv branch every v4 encoder and decoder layer runs after its
// main convolution: two sub-blocks, each a 3-tap convolution C -> C/8
// (dilation 1, then 2), group norm with GELU, a 1x1 convolution to 2C, group
// norm, GLU back to C channels and a per-channel layer scale, added to the
// sub-block's input. No profiling scope of its own: its kernels time themselves.

#include <unsupported/Eigen/CXX11/Tensor>

#include "stems/DemucsModel.h"

namespace demucscpp {

// y (R, C, T), C = 48 << layer_index, is replaced by the branch's output
// (R, C, crop_length); every caller passes crop_length = T. branch_index 0
// frequency, 1 time; encdec_index 0 encoder, 1 decoder; layer_index 0 to 3,
// the level (decoder i works at 3 - i).
void apply_dconv(demucs_model const& model, Eigen::Tensor<float, 3>& y, int branch_index, int encdec_index,
                 int layer_index, int crop_length);

}  // namespace demucscpp
