#pragma once
// One level of the v4 network's two U-Net halves. Frequency tensors are
// (channels, frequency rows, frames), time tensors (1, channels, samples).
// Encoder i goes from level i - 1 to level i (48 << i channels, a quarter of
// the rows or samples), decoder i from level 3 - i back up, adding the skip of
// the matching encoder first; decoder 3 gives 4 (frequency) or 2 (time)
// channels per source. out is replaced; in and skip are only read.
//
// The time layers' residual branches keep the lengths of a 343,980-sample
// segment (85995, 21499, 5375, 1344 at levels 0 to 3), so they take exactly
// those inputs; the frequency layers take any number of frames and any
// number of rows that the strides divide.

#include <unsupported/Eigen/CXX11/Tensor>

#include "stems/DemucsModel.h"
#include "stems/kernels/Arena.h"

namespace demucs {

// (C_in, F, T) -> (C, F / 4, T).
void apply_freq_encoder(demucs_model const& model, int layer, Eigen::Tensor<float, 3> const& in,
                        Eigen::Tensor<float, 3>& out);
// (1, C_in, L) -> (1, C, ceil((L - 4) / 4) + 1).
void apply_time_encoder(demucs_model const& model, int layer, Eigen::Tensor<float, 3> const& in,
                        Eigen::Tensor<float, 3>& out);
// (C, F, T) -> (C / 2 or 4 per source, 4 F, T).
void apply_freq_decoder(demucs_model const& model, int layer, Eigen::Tensor<float, 3> const& in,
                        Eigen::Tensor<float, 3>& out, Eigen::Tensor<float, 3> const& skip);
// (1, C, L) -> (1, C / 2 or 2 per source, the level's segment length).
void apply_time_decoder(demucs_model const& model, int layer, Eigen::Tensor<float, 3> const& in,
                        Eigen::Tensor<float, 3>& out, Eigen::Tensor<float, 3> const& skip);

// The same with every intermediate in buffers of the arena; out keeps its
// storage when the result has its size. out must not be in or skip.
void apply_freq_encoder(demucs_model const& model, int layer, CView3 const& in, Eigen::Tensor<float, 3>& out,
                        tensor_arena& arena);
void apply_time_encoder(demucs_model const& model, int layer, CView3 const& in, Eigen::Tensor<float, 3>& out,
                        tensor_arena& arena);
void apply_freq_decoder(demucs_model const& model, int layer, CView3 const& in, Eigen::Tensor<float, 3>& out,
                        CView3 const& skip, tensor_arena& arena);
void apply_time_decoder(demucs_model const& model, int layer, CView3 const& in, Eigen::Tensor<float, 3>& out,
                        CView3 const& skip, tensor_arena& arena);

}  // namespace demucs
