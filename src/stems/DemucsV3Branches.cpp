/*
 * Computes the residual branches of the encoders, replacing the input tensor with input plus
 * correction. The shallow levels select weights and a hidden width and hand over to the shared
 * sub-block code; the deep ones run deep_branch, which chains a convolution, lstm_forward, a
 * linear layer, local_attention and a gated 1x1 convolution. lstm_forward starts from the state it
 * finds in the segment buffers and leaves its results there, so lstm_reset_zero has to follow once
 * the output is copied out.
 */
#include "stems/DemucsV3Branches.h"

#include <algorithm>
#include <cmath>

#include "stems/DemucsDConv.h"
#include "stems/DemucsNorms.h"
#include "stems/kernels/Conv1d.h"
#include "stems/kernels/MatrixProduct.h"
#include "stems/kernels/Permute.h"

namespace demucs_v3 {

namespace {

using Tensor3 = Eigen::Tensor<float, 3>;
using demucs::conv1d;

constexpr float kEps = 1e-5f;

// len may be at most y's length. The dilated convolution before it keeps the length, T + 2 * 2 - 2
// * (3 - 1) = T, so with crop_length = T the slice drops nothing.
Tensor3 first_steps(Tensor3 const& y, long len) {
    Eigen::array<long, 3> const offsets{0, 0, 0};
    Eigen::array<long, 3> const extents{y.dimension(0), y.dimension(1), len};
    return y.slice(offsets, extents);
}

demucs::dconv_block block_of(demucs_v3_model const& m, int b, int l, int j) {
    return {m.dconv_conv1_weight[b][l][j], m.dconv_conv1_bias[b][l][j], m.dconv_norm1_weight[b][l][j],
            m.dconv_norm1_bias[b][l][j],   m.dconv_conv2_weight[b][l][j], m.dconv_conv2_bias[b][l][j],
            m.dconv_norm2_weight[b][l][j], m.dconv_norm2_bias[b][l][j], m.dconv_scale[b][l][j]};
}

float sigmoid(float v) { return 1.0f / (1.0f + std::exp(-v)); }

// One direction of one LSTM layer over the columns of in_t (the layer's
// input, In x T): the input products of every step first, in one product,
// then the steps.
void lstm_direction(Eigen::MatrixXf const& w_ih, Eigen::MatrixXf const& b_ih, Eigen::MatrixXf const& w_hh,
                    Eigen::MatrixXf const& b_hh, Eigen::MatrixXf const& in_t, bool backward, Eigen::MatrixXf& h,
                    Eigen::MatrixXf& c, Eigen::MatrixXf& out) {
    // Each column of gates rows holds input gate, forget gate, candidate cell and output gate in
    // turn; with hidden = 192 they start at rows 0, 192, 384 and 576.
    long const steps = in_t.cols(), hidden = h.rows(), gates = 4 * hidden;
    Eigen::MatrixXf inputs(gates, steps);
    // These products do not depend on the state, so all steps can be formed at once; the recurrent
    // product needs the previous step's h and stays in the loop.
    demucs::detail::product(w_ih.data(), gates, in_t.data(), in_t.rows(), inputs.data(), gates, gates, in_t.rows(),
                               steps);
    Eigen::VectorXf g(gates), recurrent(gates);
    for (long n = 0; n < steps; ++n) {
        // Backward, n = 0 takes t = steps - 1, for example 335 of 336. The output goes to row t,
        // not n, so that a row means the same time step in both directions.
        long const t = backward ? steps - 1 - n : n;
        g = inputs.col(t);
        g += b_ih.col(0);
        // Has to be complete before the loop below overwrites h, since all gates of this step use
        // the previous step's h.
        recurrent.noalias() = w_hh * h.col(0);
        g += recurrent;
        g += b_hh.col(0);
        for (long k = 0; k < hidden; ++k) {
            float const i = sigmoid(g(k));
            float const f = sigmoid(g(hidden + k));
            float const cell = std::tanh(g(2 * hidden + k));
            float const o = sigmoid(g(3 * hidden + k));
            // The c on the right is still the previous step's. h needs the updated c, so these two
            // lines cannot change places.
            c(k, 0) = std::fma(i, cell, f * c(k, 0));
            h(k, 0) = o * std::tanh(c(k, 0));
        }
        out.row(t) = h.col(0).transpose();
    }
}

// (1, C, T) as a C x T matrix and back.
Eigen::Map<Eigen::MatrixXf const> as_matrix(Tensor3 const& t) {
    return {t.data(), t.dimension(0) * t.dimension(1), t.dimension(2)};
}

// Both deep sub-blocks on y (1, C, T) with hidden width H. The first convolves with dilation 1,
// the second with dilation 2, and each adds its scaled result to its own input, held in res.
template <int C, int H>
void deep_branch(demucs_v3_model const& m, Tensor3& y, int l, int crop_length, demucs_v3_segment_buffers& buffers) {
    Tensor3 res = y;
    for (int d = 0; d < 2; ++d) {
        Tensor3 u = d == 0 ? conv1d<C, H, 3, 1, 1, 1>(y, m.deep_dconv_conv1_weight[l][d], m.deep_dconv_conv1_bias[l][d])
                           : first_steps(conv1d<C, H, 3, 1, 2, 2>(y, m.deep_dconv_conv1_weight[l][d],
                                                                  m.deep_dconv_conv1_bias[l][d]),
                                         crop_length);
        u = demucs::group_norm_core(u, m.deep_dconv_norm1_weight[l][d], m.deep_dconv_norm1_bias[l][d], 1, true,
                                       kEps);
        long const steps = u.dimension(2);
        Eigen::MatrixXf const input = as_matrix(u).transpose();  // T x H
        lstm_forward(m, l, d, input, buffers, H);
        // A copy, because the reset on the next line zeroes lstm_out along with the state.
        Eigen::MatrixXf lstm = buffers.lstm_out[l][d][1];
        lstm_reset_zero(l, d, buffers);

        // The linear layer 2H -> H on every step, then the LSTM's input added.
        Eigen::MatrixXf const wt = m.deep_lstm_linear_weight[l][d].transpose();  // 2H x H
        Eigen::MatrixXf mixed(steps, H);
        demucs::detail::product(lstm.data(), steps, wt.data(), 2 * H, mixed.data(), steps, steps, 2 * H, H);
        mixed.rowwise() += m.deep_lstm_linear_bias[l][d].transpose();
        mixed += input;

        Tensor3 v(1, H, steps);
        Eigen::Map<Eigen::MatrixXf>(v.data(), H, steps) = mixed.transpose();
        local_attention(v, m.deep_attn_content_weight[l][d], m.deep_attn_content_bias[l][d],
                        m.deep_attn_query_weight[l][d], m.deep_attn_query_bias[l][d], m.deep_attn_key_weight[l][d],
                        m.deep_attn_key_bias[l][d], m.deep_attn_query_decay_weight[l][d],
                        m.deep_attn_query_decay_bias[l][d], buffers.attn_decay_kernel, m.deep_attn_proj_weight[l][d],
                        m.deep_attn_proj_bias[l][d], H);
        // Twice C channels, since the gated unit below halves them: for C = 768, 192 channels
        // become 1536 and then 768 again, the width of res.
        v = conv1d<H, 2 * C, 1, 1, 0, 1>(v, m.deep_dconv_conv2_weight[l][d], m.deep_dconv_conv2_bias[l][d]);
        v = demucs::group_norm(v, m.deep_dconv_norm2_weight[l][d], m.deep_dconv_norm2_bias[l][d], 1, kEps);
        v = demucs::glu(v, 1);
        v = demucs::layer_scale(v, m.deep_dconv_scale[l][d]);
        y = res + v;
        if (d == 0)
            res = y;
    }
}

// Queries, keys, values and decay weights are all taken from x before it changes; r collects the
// heads' sums and x is updated once at the end.
template <int C>
void attention(Tensor3& x, Eigen::Tensor<float, 3> const& cw, Eigen::Tensor<float, 1> const& cb,
               Eigen::Tensor<float, 3> const& qw, Eigen::Tensor<float, 1> const& qb,
               Eigen::Tensor<float, 3> const& kw, Eigen::Tensor<float, 1> const& kb,
               Eigen::Tensor<float, 3> const& dw, Eigen::Tensor<float, 1> const& db,
               Eigen::Tensor<float, 2> const& decay_kernel, Eigen::Tensor<float, 3> const& pw,
               Eigen::Tensor<float, 1> const& pb) {
    Tensor3 const q = conv1d<C, C, 1, 1, 0, 1>(x, qw, qb);
    Tensor3 const k = conv1d<C, C, 1, 1, 0, 1>(x, kw, kb);
    Tensor3 const v = conv1d<C, C, 1, 1, 0, 1>(x, cw, cb);
    Tensor3 e = conv1d<C, 16, 1, 1, 0, 1>(x, dw, db);
    // Half a sigmoid, so a decay weight lies between 0 and 0.5; a raw 0 gives 0.25. Channel 4 * h
    // + f is term f of head h.
    for (long i = 0; i < e.size(); ++i)
        e.data()[i] = 0.5f / (1.0f + std::exp(-e.data()[i]));

    long const rows = x.dimension(0), steps = x.dimension(2);
    constexpr long cd = C / 4;
    float const root = static_cast<float>(std::sqrt(static_cast<double>(cd)));
    Tensor3 r(rows, C, steps);
    std::vector<float> score(static_cast<std::size_t>(steps));
    for (long b = 0; b < rows; ++b)
        for (long h = 0; h < 4; ++h)
            for (long s = 0; s < steps; ++s) {
                float top = -INFINITY;
                for (long t = 0; t < steps; ++t) {
                    float value;
                    if (t == s) {
                        // Beside ordinary scores this leaves a position almost no weight on
                        // itself. With a single step it is the only score, equals top, and its
                        // weight becomes exp(0) = 1.
                        value = -100.0f;
                    } else {
                        long const dist = t > s ? t - s : s - t;
                        // The distance counts the same both ways and has to stay below
                        // decay_kernel's second dimension. With the segment buffers' table and all
                        // four weights at 0.25, distance 2 gives -(1 + 2 + 3 + 4) * 0.25 = -2.5.
                        float decay = 0.0f;
                        for (long f = 0; f < 4; ++f)
                            decay = std::fma(decay_kernel(f, dist), e(b, 4 * h + f, s), decay);
                        float dot = 0.0f;
                        for (long c = 0; c < cd; ++c)
                            dot += k(b, h * cd + c, t) * q(b, h * cd + c, s);
                        value = decay + dot / root;
                    }
                    score[static_cast<std::size_t>(t)] = value;
                    top = std::max(top, value);
                }
                float sum = 0.0f;
                for (float& w : score) {
                    // Subtracting the largest score makes the largest exponential 1, so finite
                    // scores cannot overflow and the sum below is at least 1.
                    w = std::exp(w - top);
                    sum += w;
                }
                for (float& w : score)
                    w /= sum;
                for (long c = 0; c < cd; ++c) {
                    float acc = 0.0f;
                    for (long t = 0; t < steps; ++t)
                        acc += score[static_cast<std::size_t>(t)] * v(b, h * cd + c, t);
                    r(b, h * cd + c, s) = acc;
                }
            }
    x = x + conv1d<C, C, 1, 1, 0, 1>(r, pw, pb);
}

}  // namespace

void apply_dconv_v3(demucs_v3_model const& model, Tensor3& y, int branch_index, int layer_index, int crop_length) {
    // An index outside 0 to 2, negative ones included, takes level 3. The hidden width follows
    // from l: l = 2 gives 192 / 4 = 48.
    int const l = layer_index >= 0 && layer_index <= 2 ? layer_index : 3;
    demucs::apply_dconv_blocks(y, block_of(model, branch_index, l, 0), block_of(model, branch_index, l, 1),
                                  (48 << l) / 4, crop_length);
}

void apply_dconv_v3(demucs_v3_model const& model, demucs::tensor_arena& arena, demucs::View3 const& y,
                    int branch_index, int layer_index) {
    int const l = layer_index >= 0 && layer_index <= 2 ? layer_index : 3;
    demucs::apply_dconv_blocks(arena, y, block_of(model, branch_index, l, 0), block_of(model, branch_index, l, 1),
                                  (48 << l) / 4);
}

void apply_dconv_v3_encoder_4_5(demucs_v3_model const& model, Tensor3& y, int deep_level, int crop_length,
                                demucs_v3_segment_buffers& buffers) {
    if (deep_level == 0)
        deep_branch<768, 192>(model, y, 0, crop_length, buffers);
    else
        deep_branch<1536, 384>(model, y, 1, crop_length, buffers);
}

void lstm_forward(demucs_v3_model const& model, int l, int d, Eigen::MatrixXf const& input,
                  demucs_v3_segment_buffers& buffers, int hidden) {
    long const steps = input.rows();
    for (int k = 0; k < 2; ++k) {
        // lstm_direction reads one step per column, hence the transpose. Layer 1 gets 2 * hidden
        // rows, so both directions of layer 0 have to be finished and joined first.
        Eigen::MatrixXf const in_t = (k == 0 ? input : buffers.lstm_out[l][d][0]).transpose();
        for (int r = 0; r < 2; ++r) {
            Eigen::MatrixXf& out = buffers.lstm_dir_out[l][d][k][r];
            if (out.rows() != steps || out.cols() != hidden)
                out = Eigen::MatrixXf::Zero(steps, hidden);
            lstm_direction(model.deep_lstm_weight_ih[l][d][k][r], model.deep_lstm_bias_ih[l][d][k][r],
                           model.deep_lstm_weight_hh[l][d][k][r], model.deep_lstm_bias_hh[l][d][k][r], in_t, r == 1,
                           buffers.lstm_hidden[l][d][k][r], buffers.lstm_cell[l][d][k][r], out);
        }
        Eigen::MatrixXf& both = buffers.lstm_out[l][d][k];
        if (both.rows() != steps || both.cols() != 2 * hidden)
            both.resize(steps, 2 * hidden);
        both.leftCols(hidden) = buffers.lstm_dir_out[l][d][k][0];
        both.rightCols(hidden) = buffers.lstm_dir_out[l][d][k][1];
    }
}

// Clearing hidden and cell is what matters for the next run: lstm_direction continues from
// whatever they hold, whereas it overwrites every output row.
void lstm_reset_zero(int l, int d, demucs_v3_segment_buffers& buffers) {
    for (int k = 0; k < 2; ++k) {
        for (int r = 0; r < 2; ++r) {
            buffers.lstm_hidden[l][d][k][r].setZero();
            buffers.lstm_cell[l][d][k][r].setZero();
            buffers.lstm_dir_out[l][d][k][r].setZero();
        }
        buffers.lstm_out[l][d][k].setZero();
    }
}

void local_attention(Tensor3& x, Eigen::Tensor<float, 3> const& cw, Eigen::Tensor<float, 1> const& cb,
                     Eigen::Tensor<float, 3> const& qw, Eigen::Tensor<float, 1> const& qb,
                     Eigen::Tensor<float, 3> const& kw, Eigen::Tensor<float, 1> const& kb,
                     Eigen::Tensor<float, 3> const& dw, Eigen::Tensor<float, 1> const& db,
                     Eigen::Tensor<float, 2> const& decay_kernel, Eigen::Tensor<float, 3> const& pw,
                     Eigen::Tensor<float, 1> const& pb, int channels) {
    // The convolutions take their widths as template arguments, so the run-time width picks an
    // instance; a value other than 192 runs as 384.
    if (channels == 192)
        attention<192>(x, cw, cb, qw, qb, kw, kb, dw, db, decay_kernel, pw, pb);
    else
        attention<384>(x, cw, cb, qw, qb, kw, kb, dw, db, decay_kernel, pw, pb);
}

}  // namespace demucs_v3
