#pragma once
// The residual branches of the v3 network's encoders. Levels 0 to 3 of both
// branches run the two sub-blocks of the v4 branch at a hidden width of C / 4.
// The two deepest levels (frequency encoder 4 and the shared encoder 5) put a
// two-layer bidirectional LSTM and a local attention with distance decay
// between the first norm and the 1x1 convolution of each sub-block; their
// state lives in the segment buffers. The convolutions and norms spread their
// work on the kernel pool; the LSTM steps, the linear layer and the
// attention's score, softmax and sum loops run on the calling thread.

#include <Eigen/Core>
#include <unsupported/Eigen/CXX11/Tensor>

#include "stems/DemucsV3Buffers.h"
#include "stems/DemucsV3Model.h"
#include "stems/kernels/Arena.h"

namespace demucs_v3 {

// y (R, C, T), C = 48 << layer_index, is replaced by the branch's output (R,
// C, crop_length); every caller passes T. branch_index 0 frequency, 1 time.
void apply_dconv_v3(demucs_v3_model const& model, Eigen::Tensor<float, 3>& y, int branch_index, int layer_index,
                    int crop_length);
// The same in place, its intermediates in the arena (the crop is T).
void apply_dconv_v3(demucs_v3_model const& model, demucs::tensor_arena& arena, demucs::View3 const& y,
                    int branch_index, int layer_index);

// y (1, C, T): deep level 0 (encoder 4, C = 768, T = 336) or 1 (encoder 5, C =
// 1536, T = 168); replaced by the branch's output. Every caller passes
// crop_length = T. The level's LSTM fields are zero again on return.
void apply_dconv_v3_encoder_4_5(demucs_v3_model const& model, Eigen::Tensor<float, 3>& y, int deep_level,
                                int crop_length, demucs_v3_segment_buffers& buffers);

// The two LSTM layers of (deep_level, block_index) over input (T x hidden),
// forward then backward per layer, from the zero state; the results stay in
// the buffers' lstm_dir_out, lstm_out, lstm_hidden and lstm_cell. Layer 1
// reads layer 0's lstm_out.
void lstm_forward(demucs_v3_model const& model, int deep_level, int block_index, Eigen::MatrixXf const& input,
                  demucs_v3_segment_buffers& buffers, int hidden);

// Every LSTM field of (deep_level, block_index) back to zero.
void lstm_reset_zero(int deep_level, int block_index, demucs_v3_segment_buffers& buffers);

// x (B, C, T) in place: x + proj(attention), 4 heads of C / 4 channels, each
// query position weighting the key positions by the softmax of the heads' dot
// products over sqrt(C / 4) plus a decay by distance (4 terms per head, the
// query's own decay weights times decay_kernel (4, >= T)); a position's own
// score is -100. channels is C.
void local_attention(Eigen::Tensor<float, 3>& x, Eigen::Tensor<float, 3> const& content_weight,
                     Eigen::Tensor<float, 1> const& content_bias, Eigen::Tensor<float, 3> const& query_weight,
                     Eigen::Tensor<float, 1> const& query_bias, Eigen::Tensor<float, 3> const& key_weight,
                     Eigen::Tensor<float, 1> const& key_bias, Eigen::Tensor<float, 3> const& query_decay_weight,
                     Eigen::Tensor<float, 1> const& query_decay_bias, Eigen::Tensor<float, 2> const& decay_kernel,
                     Eigen::Tensor<float, 3> const& proj_weight, Eigen::Tensor<float, 1> const& proj_bias,
                     int channels);

}  // namespace demucs_v3
