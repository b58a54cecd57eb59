#include "stems/DemucsV3Layers.h"

#include "stems/DemucsNorms.h"
#include "stems/DemucsV3Branches.h"
#include "stems/kernels/Conv1d.h"
#include "stems/kernels/Conv2dBlocked.h"
#include "stems/kernels/Conv2dTransposed.h"
#include "stems/kernels/Permute.h"

namespace demucscpp_v3 {

namespace {

using Tensor3 = Eigen::Tensor<float, 3>;
using demucscpp::conv1d;
using demucscpp::conv1d_fused_gelu;
using demucscpp::conv1d_tr;
using demucscpp::conv1d_tr_fused_gelu;
using demucscpp::conv2d_blocked;
using demucscpp::conv2d_tr_col2im;
using demucscpp::glu;
using demucscpp::permute3;

constexpr float kEps = 1e-5f;

// Time-branch lengths of a 343,980-sample segment at levels 0 to 3.
constexpr int kTimeLength[4] = {85995, 21499, 5375, 1344};

Tensor3 reshaped(Tensor3 const& t, long a, long b, long c) { return t.reshape(Eigen::array<long, 3>{a, b, c}); }

// A (C, F, T) tensor's channels normalised over 4 groups of every row and frame.
Tensor3 group_norm_4(Tensor3 const& x, Eigen::Tensor<float, 1> const& w, Eigen::Tensor<float, 1> const& b, bool gelu) {
    long const c = x.dimension(0), f = x.dimension(1), t = x.dimension(2);
    return reshaped(demucscpp::group_norm_core(reshaped(x, 1, c, f * t), w, b, 4, gelu, kEps), c, f, t);
}

// The window of z along axis that starts at offset and has length steps.
Tensor3 window(Tensor3 const& z, int axis, long offset, long steps) {
    Eigen::array<long, 3> offsets{0, 0, 0};
    Eigen::array<long, 3> extents{z.dimension(0), z.dimension(1), z.dimension(2)};
    offsets[static_cast<std::size_t>(axis)] = offset;
    extents[static_cast<std::size_t>(axis)] = steps;
    return z.slice(offsets, extents);
}

template <int I, int O>
void freq_encoder(demucs_v3_model const& m, int level, Tensor3 const& in, Tensor3& out) {
    // Frames as the batch, frequency as the convolved axis.
    Tensor3 const b = conv1d_fused_gelu<I, O, 8, 4, 2, 1>(permute3(in, {2, 0, 1}), m.encoder_conv_weight[level],
                                                          m.encoder_conv_bias[level]);
    // Frequency rows as the batch, time as the axis of the residual branch.
    Tensor3 c = permute3(b, {2, 1, 0});
    apply_dconv_v3(m, c, 0, level, static_cast<int>(c.dimension(2)));
    Tensor3 const e = conv1d<O, 2 * O, 1, 1, 0, 1>(permute3(c, {2, 1, 0}), m.encoder_rewrite_weight[level],
                                                   m.encoder_rewrite_bias[level]);
    out = glu(permute3(e, {1, 2, 0}), 0);
}

template <int I, int O>
void time_encoder(demucs_v3_model const& m, int level, Tensor3 const& in, Tensor3& out) {
    Tensor3 a = conv1d_fused_gelu<I, O, 8, 4, 2, 1>(in, m.tencoder_conv_weight[level], m.tencoder_conv_bias[level]);
    apply_dconv_v3(m, a, 1, level, kTimeLength[level]);
    out = glu(conv1d<O, 2 * O, 1, 1, 0, 1>(a, m.tencoder_rewrite_weight[level], m.tencoder_rewrite_bias[level]), 1);
}

template <int C, int N, bool G>
void freq_decoder(demucs_v3_model const& m, int level, Tensor3 const& x, Tensor3& out, Tensor3 const& skip) {
    Tensor3 y = x + skip;
    y = glu(conv2d_blocked<C, 2 * C, 3, 3, 1, 1, 1, 1, 1, 1, false>(y, m.decoder_rewrite_weight[level],
                                                                    m.decoder_rewrite_bias[level]),
            0);
    Tensor3 const z = conv2d_tr_col2im<C, N, 8, 1, 4, 1, 0, 0, 1, 1, G>(y, m.decoder_conv_tr_weight[level],
                                                                          m.decoder_conv_tr_bias[level]);
    out = window(z, 1, 2, out.dimension(1));
}

template <int C, int N, bool G>
void time_decoder(demucs_v3_model const& m, int level, Tensor3 const& x, Tensor3& out, Tensor3 const& skip) {
    Tensor3 y = x + skip;
    y = glu(conv1d<C, 2 * C, 3, 1, 1, 1>(y, m.tdecoder_rewrite_weight[level], m.tdecoder_rewrite_bias[level]), 1);
    Tensor3 z;
    if constexpr (G)
        z = conv1d_tr_fused_gelu<C, N, 8, 4, 0, 1>(y, m.tdecoder_conv_tr_weight[level], m.tdecoder_conv_tr_bias[level]);
    else
        z = conv1d_tr<C, N, 8, 4, 0, 1>(y, m.tdecoder_conv_tr_weight[level], m.tdecoder_conv_tr_bias[level]);
    out = window(z, 2, 2, out.dimension(2));
}

}  // namespace

void apply_freq_encoder_v3(demucs_v3_model const& model, int level, Tensor3 const& x, Tensor3& out) {
    switch (level) {
        case 0:
            return freq_encoder<4, 48>(model, 0, x, out);
        case 1:
            return freq_encoder<48, 96>(model, 1, x, out);
        case 2:
            return freq_encoder<96, 192>(model, 2, x, out);
        default:
            return freq_encoder<192, 384>(model, 3, x, out);
    }
}

void apply_time_encoder_v3(demucs_v3_model const& model, int level, Tensor3 const& x, Tensor3& out) {
    switch (level) {
        case 0:
            return time_encoder<2, 48>(model, 0, x, out);
        case 1:
            return time_encoder<48, 96>(model, 1, x, out);
        case 2:
            return time_encoder<96, 192>(model, 2, x, out);
        default:
            return time_encoder<192, 384>(model, 3, x, out);
    }
}

void apply_time_encoder_4(demucs_v3_model const& model, Tensor3 const& x, Tensor3& out) {
    out = conv1d<384, 768, 8, 4, 2, 1>(x, model.tencoder_4_conv_weight, model.tencoder_4_conv_bias);
}

void apply_freq_encoder_4(demucs_v3_model const& model, Tensor3 const& x, Tensor3 const& inject, Tensor3& out,
                          demucs_v3_segment_buffers& buffers) {
    // Kernel 8 over the 8 frequency rows: one row is left.
    Tensor3 const a = conv2d_blocked<384, 768, 8, 1, 4, 1, 0, 0, 1, 1, false>(x, model.encoder_4_conv_weight,
                                                                              model.encoder_4_5_conv_bias[0]);
    long const frames = a.dimension(2);
    Tensor3 y = reshaped(a, 1, 768, frames) + inject;
    y = demucscpp::group_norm_core(y, model.encoder_4_5_norm1_weight[0], model.encoder_4_5_norm1_bias[0], 4, true,
                                   kEps);
    apply_dconv_v3_encoder_4_5(model, y, 0, static_cast<int>(frames), buffers);
    y = conv1d<768, 1536, 1, 1, 0, 1>(y, model.encoder_4_5_rewrite_weight[0], model.encoder_4_5_rewrite_bias[0]);
    y = demucscpp::group_norm(y, model.encoder_4_5_norm2_weight[0], model.encoder_4_5_norm2_bias[0], 4, kEps);
    out = reshaped(glu(y, 1), 768, 1, frames);
}

void apply_shared_encoder_5(demucs_v3_model const& model, Tensor3 const& x, Tensor3& out,
                            demucs_v3_segment_buffers& buffers) {
    Tensor3 y = conv1d<768, 1536, 4, 2, 1, 1>(reshaped(x, 1, 768, x.size() / 768), model.encoder_5_conv_weight,
                                              model.encoder_4_5_conv_bias[1]);
    y = demucscpp::group_norm_core(y, model.encoder_4_5_norm1_weight[1], model.encoder_4_5_norm1_bias[1], 4, true,
                                   kEps);
    apply_dconv_v3_encoder_4_5(model, y, 1, static_cast<int>(y.dimension(2)), buffers);
    y = conv1d<1536, 3072, 1, 1, 0, 1>(y, model.encoder_4_5_rewrite_weight[1], model.encoder_4_5_rewrite_bias[1]);
    y = demucscpp::group_norm(y, model.encoder_4_5_norm2_weight[1], model.encoder_4_5_norm2_bias[1], 4, kEps);
    out = glu(y, 1);
}

Tensor3 apply_shared_decoder_0(demucs_v3_model const& model, Tensor3& out, Tensor3 const& skip) {
    Tensor3 y = conv1d<1536, 3072, 3, 1, 1, 1>(skip, model.decoder_0_rewrite_weight, model.decoder_0_1_rewrite_bias[0]);
    y = demucscpp::group_norm(y, model.decoder_0_1_norm1_weight[0], model.decoder_0_1_norm1_bias[0], 4, kEps);
    Tensor3 pre = glu(y, 1);
    Tensor3 z = conv1d_tr<1536, 768, 4, 2, 0, 1>(pre, model.decoder_0_conv_tr_weight, model.decoder_0_1_conv_tr_bias[0]);
    z = demucscpp::group_norm_core(z, model.decoder_0_1_norm2_weight[0], model.decoder_0_1_norm2_bias[0], 4, true,
                                   kEps);
    out = window(z, 2, 1, 336);
    return pre;
}

Tensor3 apply_freq_decoder_1(demucs_v3_model const& model, Tensor3 const& x, Tensor3& out, Tensor3 const& skip) {
    Tensor3 y = reshaped(x, 768, 1, x.size() / 768) + skip;
    y = conv2d_blocked<768, 1536, 3, 3, 1, 1, 1, 1, 1, 1, false>(y, model.decoder_1_rewrite_weight,
                                                                 model.decoder_0_1_rewrite_bias[1]);
    y = group_norm_4(y, model.decoder_0_1_norm1_weight[1], model.decoder_0_1_norm1_bias[1], false);
    Tensor3 pre = glu(y, 0);
    Tensor3 const z = conv2d_tr_col2im<768, 384, 8, 1, 4, 1, 0, 0, 1, 1, false>(pre, model.decoder_1_conv_tr_weight,
                                                                                  model.decoder_0_1_conv_tr_bias[1]);
    out = group_norm_4(z, model.decoder_0_1_norm2_weight[1], model.decoder_0_1_norm2_bias[1], true);
    return pre;
}

void apply_time_decoder_0(demucs_v3_model const& model, Tensor3 const& pre, Tensor3& out) {
    Tensor3 z = conv1d_tr<768, 384, 8, 4, 0, 1>(reshaped(pre, 1, 768, pre.size() / 768),
                                                model.tdecoder_0_conv_tr_weight, model.tdecoder_0_conv_tr_bias);
    z = demucscpp::group_norm_core(z, model.tdecoder_0_norm2_weight, model.tdecoder_0_norm2_bias, 4, true, kEps);
    out = window(z, 2, 2, out.dimension(2));
}

void apply_common_decoder(demucs_v3_model const& model, int branch, int level, Tensor3 const& x, Tensor3& out,
                          Tensor3 const& skip) {
    if (branch == 0) {
        switch (level) {
            case 0:
                return freq_decoder<384, 192, true>(model, 0, x, out, skip);
            case 1:
                return freq_decoder<192, 96, true>(model, 1, x, out, skip);
            case 2:
                return freq_decoder<96, 48, true>(model, 2, x, out, skip);
            default:
                return freq_decoder<48, 16, false>(model, 3, x, out, skip);
        }
    }
    switch (level) {
        case 0:
            return time_decoder<384, 192, true>(model, 0, x, out, skip);
        case 1:
            return time_decoder<192, 96, true>(model, 1, x, out, skip);
        case 2:
            return time_decoder<96, 48, true>(model, 2, x, out, skip);
        default:
            return time_decoder<48, 8, false>(model, 3, x, out, skip);
    }
}

}  // namespace demucscpp_v3
