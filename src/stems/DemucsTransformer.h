#pragma once
// The cross-domain transformer between the v4 network's encoders and
// decoders: sinusoidal position embeddings, an input layer norm per branch,
// and five layers on each branch, layers 0, 2, 4 attending within the branch
// and 1, 3 to the other branch. Tokens are held as (1, L, C): position l of
// channel c at l + L c.

#include <functional>
#include <string>

#include <Eigen/Core>
#include <unsupported/Eigen/CXX11/Tensor>

#include "stems/DemucsModel.h"
#include "stems/kernels/Arena.h"

namespace demucs {

// One pre-norm transformer layer with num_heads heads, applied to q_in in
// place: q + gamma_1 * attention(norm1(q), norm2(k)), then + gamma_2 *
// feed-forward(norm3(.)) with GELU, then one group norm over the whole
// output. With self_attention the keys and values come from norm1(q) and
// norm2 is not read (the caller passes q_in as k_in). Queries run in blocks
// of at most 256 rows per head; the heads are the pieces of one pool job.
// k_in is read where it lies; every intermediate is a buffer of the arena.
void common_encoder_layer(Eigen::Tensor<float, 3>& q_in, CView3 const& k_in,
                          Eigen::Tensor<float, 1> const& norm1_weight, Eigen::Tensor<float, 1> const& norm1_bias,
                          Eigen::Tensor<float, 1> const& norm2_weight, Eigen::Tensor<float, 1> const& norm2_bias,
                          Eigen::MatrixXf const& in_proj_weight, Eigen::VectorXf const& in_proj_bias,
                          Eigen::MatrixXf const& out_proj_weight, Eigen::VectorXf const& out_proj_bias,
                          Eigen::VectorXf const& gamma_1, Eigen::Tensor<float, 1> const& norm3_weight,
                          Eigen::Tensor<float, 1> const& norm3_bias, Eigen::MatrixXf const& linear1_weight,
                          Eigen::VectorXf const& linear1_bias, Eigen::MatrixXf const& linear2_weight,
                          Eigen::VectorXf const& linear2_bias, Eigen::VectorXf const& gamma_2,
                          Eigen::Tensor<float, 1> const& norm_out_weight, Eigen::Tensor<float, 1> const& norm_out_bias,
                          int num_heads, float eps, bool self_attention, tensor_arena& arena);

// The frequency branch's embedding (d, h, w): channels below d/2 encode the
// frame x (sin, cos pairs), the others the frequency row y. d must be a
// multiple of 4, else the program ends with status 1.
Eigen::Tensor<float, 3> sin_embedding_2d(int d, int h, int w);

// The time branch's embedding, length rows x channels columns: column k
// cos(j / 10000^(k / (C/2 - 1))), column C/2 + k its sine, for token j.
Eigen::MatrixXf sin_embedding_time(int length, int channels);

// x (C, F, T) leaves as (1, C, F T) with token p = f + F t (the same memory
// as (C, F, T)); xt (1, C, L) leaves as (1, C, L). 13 reports through
// progress, at offset + scale n / 26 for n = 8 (three times), 9, ..., 18;
// an exception from progress leaves at once.
void apply_crosstransformer(demucs_model const& model, Eigen::Tensor<float, 3>& x, Eigen::Tensor<float, 3>& xt,
                            std::function<void(float, std::string const&)> progress, float offset, float scale);
// The same with the layers' intermediates in buffers of the arena.
void apply_crosstransformer(demucs_model const& model, Eigen::Tensor<float, 3>& x, Eigen::Tensor<float, 3>& xt,
                            std::function<void(float, std::string const&)> progress, float offset, float scale,
                            tensor_arena& arena);

}  // namespace demucs
