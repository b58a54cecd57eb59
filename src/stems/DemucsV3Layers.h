#pragma once
// The encoder and decoder levels of the v3 network. Frequency tensors are
// (channels, frequency rows, frames), time tensors (1, channels, samples).
// Encoders 0 to 3 of each branch go down a level (48 << i channels, a quarter
// of the rows or samples) with a residual branch; time encoder 4 and
// frequency encoder 4 (which adds the time branch in) reach 768 channels at
// one frequency row, the shared encoder 5 1536 channels at half the frames.
// The shared decoder 0 and frequency decoder 1 come back up to where the
// branches part; then four common decoders per branch, each adding the skip
// of the matching encoder. No decoder has a residual branch.
//
// out is replaced (the encoders) or cut to the length it already holds along
// its branch's axis (the decoders that say so); the inputs are only read.
// Levels 0 to 3 keep their intermediates in the arena they are given.

#include <unsupported/Eigen/CXX11/Tensor>

#include "stems/DemucsV3Buffers.h"
#include "stems/DemucsV3Model.h"

namespace demucs_v3 {

// (C_in, F, T) -> (C, F / 4, T), levels 0 to 3.
void apply_freq_encoder_v3(demucs_v3_model const& model, int level, Eigen::Tensor<float, 3> const& x,
                           Eigen::Tensor<float, 3>& out, demucs::tensor_arena& arena);
// (1, C_in, L) -> (1, C, ceil((L - 4) / 4) + 1), levels 0 to 3 of a 343,980-sample segment.
void apply_time_encoder_v3(demucs_v3_model const& model, int level, Eigen::Tensor<float, 3> const& x,
                           Eigen::Tensor<float, 3>& out, demucs::tensor_arena& arena);
// (1, 384, 1344) -> (1, 768, 336): a convolution only.
void apply_time_encoder_4(demucs_v3_model const& model, Eigen::Tensor<float, 3> const& x,
                          Eigen::Tensor<float, 3>& out);
// (384, 8, 336) plus inject (1, 768, 336) -> (768, 1, 336).
void apply_freq_encoder_4(demucs_v3_model const& model, Eigen::Tensor<float, 3> const& x,
                          Eigen::Tensor<float, 3> const& inject, Eigen::Tensor<float, 3>& out,
                          demucs_v3_segment_buffers& buffers);
// (768, 1, 336) read as (1, 768, 336) -> (1, 1536, 168).
void apply_shared_encoder_5(demucs_v3_model const& model, Eigen::Tensor<float, 3> const& x,
                            Eigen::Tensor<float, 3>& out, demucs_v3_segment_buffers& buffers);
// From skip (1, 1536, 168): out (1, 768, 336); returns the gated rewrite (1, 1536, 168).
Eigen::Tensor<float, 3> apply_shared_decoder_0(demucs_v3_model const& model, Eigen::Tensor<float, 3>& out,
                                               Eigen::Tensor<float, 3> const& skip);
// x (1, 768, 336) read as (768, 1, 336) plus skip (768, 1, 336): out (384, 8,
// 336); returns the gated rewrite (768, 1, 336), the first time decoder's input.
Eigen::Tensor<float, 3> apply_freq_decoder_1(demucs_v3_model const& model, Eigen::Tensor<float, 3> const& x,
                                             Eigen::Tensor<float, 3>& out, Eigen::Tensor<float, 3> const& skip);
// pre (768, 1, 336) read as (1, 768, 336) -> out (1, 384, out's length).
void apply_time_decoder_0(demucs_v3_model const& model, Eigen::Tensor<float, 3> const& pre,
                          Eigen::Tensor<float, 3>& out);
// Decoder levels 0 to 3 of branch 0 (frequency: (C, F, T) -> (C / 2 or 16,
// out's rows, T)) or 1 (time: (1, C, L) -> (1, C / 2 or 8, out's length)), C
// = 384 >> level.
void apply_common_decoder(demucs_v3_model const& model, int branch, int level, Eigen::Tensor<float, 3> const& x,
                          Eigen::Tensor<float, 3>& out, Eigen::Tensor<float, 3> const& skip,
                          demucs::tensor_arena& arena);

}  // namespace demucs_v3
