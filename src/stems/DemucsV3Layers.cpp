/*
 * Computes the network's levels by chaining convolutions, residual branches, group norms and
 * gates. For levels 0 to 3 the public functions turn the run-time level into a template with
 * compile-time channel counts, which works in arena scratch; the deeper levels use tensors of
 * their own and add group norms. A rewrite convolution doubles the channels and a GLU halves them
 * again while gating. Decoders upsample with unpadded transposed convolutions, so apart from
 * frequency decoder 1 they cut their result back to size.
 */
#include "stems/DemucsV3Layers.h"

#include "stems/DemucsNorms.h"
#include "stems/DemucsV3Branches.h"
#include "stems/kernels/Conv1d.h"
#include "stems/kernels/Conv2dBlocked.h"
#include "stems/kernels/Conv2dTransposed.h"
#include "stems/kernels/Permute.h"

namespace demucs_v3 {

namespace {

using Tensor3 = Eigen::Tensor<float, 3>;
using demucs::CView3;
using demucs::conv1d;
using demucs::conv1d_fused_gelu;
using demucs::conv1d_tr;
using demucs::conv1d_tr_fused_gelu;
using demucs::conv2d_blocked;
using demucs::conv2d_tr_col2im;
using demucs::cview;
using demucs::glu;
using demucs::permute3;
using demucs::scratch3;
using demucs::sum3;
using demucs::tensor_arena;

constexpr float kEps = 1e-5f;

// Eigen stores these tensors column-major and reshape keeps that order, so (768, 1, T) and (1,
// 768, T) hold the same values in the same places. a * b * c must equal the size of t.
Tensor3 reshaped(Tensor3 const& t, long a, long b, long c) { return t.reshape(Eigen::array<long, 3>{a, b, c}); }

// A (C, F, T) tensor's channels normalised over 4 groups of every row and frame.
Tensor3 group_norm_4(Tensor3 const& x, Eigen::Tensor<float, 1> const& w, Eigen::Tensor<float, 1> const& b, bool gelu) {
    long const c = x.dimension(0), f = x.dimension(1), t = x.dimension(2);
    // Element (c, f, t) is read as (0, c, f + rows * t), so a group's statistics span rows and
    // frames together. A (384, 8, 336) tensor becomes (1, 384, 2688), with 96 channels to a group.
    return reshaped(demucs::group_norm_core(reshaped(x, 1, c, f * t), w, b, 4, gelu, kEps), c, f, t);
}

// The window of z along axis that starts at offset and has length steps.
Tensor3 window(Tensor3 const& z, int axis, long offset, long steps) {
    // Starts as the whole tensor and narrows one axis; offset + steps must stay within it.
    // Returning Tensor3 evaluates the slice, so the result owns its values.
    Eigen::array<long, 3> offsets{0, 0, 0};
    Eigen::array<long, 3> extents{z.dimension(0), z.dimension(1), z.dimension(2)};
    offsets[static_cast<std::size_t>(axis)] = offset;
    extents[static_cast<std::size_t>(axis)] = steps;
    return z.slice(offsets, extents);
}

template <int I, int O>
void freq_encoder(demucs_v3_model const& m, int level, CView3 const& in, Tensor3& out, tensor_arena& arena) {
    // Each step's input goes back to the arena as soon as its output is made.
    scratch3 c;
    {
        // Frames as the batch, frequency as the convolved axis.
        scratch3 const p = permute3(arena, in, {2, 0, 1});
        // Kernel 8, stride 4 and padding 2 quarter the rows: 32 rows give (32 + 4 - 8) / 4 + 1 =
        // 8.
        scratch3 const b = conv1d_fused_gelu<I, O, 8, 4, 2, 1>(arena, p, m.encoder_conv_weight[level],
                                                               m.encoder_conv_bias[level]);
        // Frequency rows as the batch, time as the axis of the residual branch.
        c = permute3(arena, b, {2, 1, 0});
    }
    apply_dconv_v3(m, arena, c, 0, level);
    scratch3 e;
    {
        scratch3 const p = permute3(arena, c, {2, 1, 0});
        c.release();
        e = conv1d<O, 2 * O, 1, 1, 0, 1>(arena, p, m.encoder_rewrite_weight[level], m.encoder_rewrite_bias[level]);
    }
    scratch3 const g = permute3(arena, e, {1, 2, 0});
    e.release();
    glu(g, 0, out);
}

// The steps of freq_encoder without the permutes: (1, C, L) already has the samples on the
// convolved axis and the channels on axis 1, which the GLU halves.
template <int I, int O>
void time_encoder(demucs_v3_model const& m, int level, CView3 const& in, Tensor3& out, tensor_arena& arena) {
    scratch3 a =
        conv1d_fused_gelu<I, O, 8, 4, 2, 1>(arena, in, m.tencoder_conv_weight[level], m.tencoder_conv_bias[level]);
    apply_dconv_v3(m, arena, a, 1, level);
    scratch3 const r =
        conv1d<O, 2 * O, 1, 1, 0, 1>(arena, a, m.tencoder_rewrite_weight[level], m.tencoder_rewrite_bias[level]);
    a.release();
    glu(r, 1, out);
}

// G puts a GELU on the upsampled result. The last level goes without, because GELU flattens
// negative values and the network's output must swing both ways.
template <int C, int N, bool G>
void freq_decoder(demucs_v3_model const& m, int level, CView3 const& x, Tensor3& out, CView3 const& skip,
                  tensor_arena& arena) {
    scratch3 y = sum3(arena, x, skip);
    scratch3 r = conv2d_blocked<C, 2 * C, 3, 3, 1, 1, 1, 1, 1, 1, false>(arena, y, m.decoder_rewrite_weight[level],
                                                                         m.decoder_rewrite_bias[level]);
    y.release();
    scratch3 g = glu(arena, r, 0);
    r.release();
    // Without padding F rows grow to 4 (F - 1) + 8: 8 rows become 36, and the slice below keeps
    // 32, dropping two at each end. out must have its row count before the call.
    scratch3 const z = conv2d_tr_col2im<C, N, 8, 1, 4, 1, 0, 0, 1, 1, G>(arena, g, m.decoder_conv_tr_weight[level],
                                                                         m.decoder_conv_tr_bias[level]);
    g.release();
    // The rows the output holds, from the third on.
    demucs::slice3(out, z, {0, 2, 0}, {z.dimension(0), out.dimension(1), z.dimension(2)});
}

template <int C, int N, bool G>
void time_decoder(demucs_v3_model const& m, int level, CView3 const& x, Tensor3& out, CView3 const& skip,
                  tensor_arena& arena) {
    scratch3 y = sum3(arena, x, skip);
    scratch3 r =
        conv1d<C, 2 * C, 3, 1, 1, 1>(arena, y, m.tdecoder_rewrite_weight[level], m.tdecoder_rewrite_bias[level]);
    y.release();
    y = glu(arena, r, 1);
    r.release();
    // At level 0, 1344 steps become 4 * 1343 + 8 = 5380; the length out already has decides how
    // many are kept.
    scratch3 z;
    if constexpr (G)
        z = conv1d_tr_fused_gelu<C, N, 8, 4, 0, 1>(arena, y, m.tdecoder_conv_tr_weight[level],
                                                   m.tdecoder_conv_tr_bias[level]);
    else
        z = conv1d_tr<C, N, 8, 4, 0, 1>(arena, y, m.tdecoder_conv_tr_weight[level], m.tdecoder_conv_tr_bias[level]);
    y.release();
    // The steps the output holds, from the third on.
    demucs::slice3(out, z, {0, 0, 2}, {z.dimension(0), z.dimension(1), out.dimension(2)});
}

}  // namespace

// The level is passed on as a literal, so a value outside 0 to 3 runs level 3. The template's
// channel counts must match the shapes of that level's weights.
void apply_freq_encoder_v3(demucs_v3_model const& model, int level, Tensor3 const& x, Tensor3& out,
                           tensor_arena& arena) {
    switch (level) {
        case 0:
            return freq_encoder<4, 48>(model, 0, cview(x), out, arena);
        case 1:
            return freq_encoder<48, 96>(model, 1, cview(x), out, arena);
        case 2:
            return freq_encoder<96, 192>(model, 2, cview(x), out, arena);
        default:
            return freq_encoder<192, 384>(model, 3, cview(x), out, arena);
    }
}

void apply_time_encoder_v3(demucs_v3_model const& model, int level, Tensor3 const& x, Tensor3& out,
                           tensor_arena& arena) {
    switch (level) {
        case 0:
            return time_encoder<2, 48>(model, 0, cview(x), out, arena);
        case 1:
            return time_encoder<48, 96>(model, 1, cview(x), out, arena);
        case 2:
            return time_encoder<96, 192>(model, 2, cview(x), out, arena);
        default:
            return time_encoder<192, 384>(model, 3, cview(x), out, arena);
    }
}

// No norm or GELU here: the result is the inject of apply_freq_encoder_4, where both follow the
// sum. 1344 samples give (1344 + 4 - 8) / 4 + 1 = 336, the frame count that sum needs.
void apply_time_encoder_4(demucs_v3_model const& model, Tensor3 const& x, Tensor3& out) {
    out = conv1d<384, 768, 8, 4, 2, 1>(x, model.tencoder_4_conv_weight, model.tencoder_4_conv_bias);
}

void apply_freq_encoder_4(demucs_v3_model const& model, Tensor3 const& x, Tensor3 const& inject, Tensor3& out,
                          demucs_v3_segment_buffers& buffers) {
    // Kernel 8 over the 8 frequency rows: one row is left.
    Tensor3 const a = conv2d_blocked<384, 768, 8, 1, 4, 1, 0, 0, 1, 1, false>(x, model.encoder_4_conv_weight,
                                                                              model.encoder_4_5_conv_bias[0]);
    long const frames = a.dimension(2);
    // Eigen adds tensors of equal shape, so inject must be (1, 768, frames).
    Tensor3 y = reshaped(a, 1, 768, frames) + inject;
    y = demucs::group_norm_core(y, model.encoder_4_5_norm1_weight[0], model.encoder_4_5_norm1_bias[0], 4, true,
                                   kEps);
    apply_dconv_v3_encoder_4_5(model, y, 0, static_cast<int>(frames), buffers);
    y = conv1d<768, 1536, 1, 1, 0, 1>(y, model.encoder_4_5_rewrite_weight[0], model.encoder_4_5_rewrite_bias[0]);
    y = demucs::group_norm(y, model.encoder_4_5_norm2_weight[0], model.encoder_4_5_norm2_bias[0], 4, kEps);
    out = reshaped(glu(y, 1), 768, 1, frames);
}

void apply_shared_encoder_5(demucs_v3_model const& model, Tensor3 const& x, Tensor3& out,
                            demucs_v3_segment_buffers& buffers) {
    // Kernel 4, stride 2 and padding 1 halve the frames: (336 + 2 - 4) / 2 + 1 = 168. Index 1 is
    // this encoder's slot in the encoder_4_5 arrays; encoder 4 has slot 0.
    Tensor3 y = conv1d<768, 1536, 4, 2, 1, 1>(reshaped(x, 1, 768, x.size() / 768), model.encoder_5_conv_weight,
                                              model.encoder_4_5_conv_bias[1]);
    y = demucs::group_norm_core(y, model.encoder_4_5_norm1_weight[1], model.encoder_4_5_norm1_bias[1], 4, true,
                                   kEps);
    apply_dconv_v3_encoder_4_5(model, y, 1, static_cast<int>(y.dimension(2)), buffers);
    y = conv1d<1536, 3072, 1, 1, 0, 1>(y, model.encoder_4_5_rewrite_weight[1], model.encoder_4_5_rewrite_bias[1]);
    y = demucs::group_norm(y, model.encoder_4_5_norm2_weight[1], model.encoder_4_5_norm2_bias[1], 4, kEps);
    out = glu(y, 1);
}

Tensor3 apply_shared_decoder_0(demucs_v3_model const& model, Tensor3& out, Tensor3 const& skip) {
    Tensor3 y = conv1d<1536, 3072, 3, 1, 1, 1>(skip, model.decoder_0_rewrite_weight, model.decoder_0_1_rewrite_bias[0]);
    y = demucs::group_norm(y, model.decoder_0_1_norm1_weight[0], model.decoder_0_1_norm1_bias[0], 4, kEps);
    Tensor3 pre = glu(y, 1);
    Tensor3 z = conv1d_tr<1536, 768, 4, 2, 0, 1>(pre, model.decoder_0_conv_tr_weight, model.decoder_0_1_conv_tr_bias[0]);
    z = demucs::group_norm_core(z, model.decoder_0_1_norm2_weight[0], model.decoder_0_1_norm2_bias[0], 4, true,
                                   kEps);
    // 168 frames leave the transposed convolution as 2 * 167 + 4 = 338; dropping one at each end
    // restores the 336 that frequency decoder 1 needs to add its skip.
    out = window(z, 2, 1, 336);
    return pre;
}

Tensor3 apply_freq_decoder_1(demucs_v3_model const& model, Tensor3 const& x, Tensor3& out, Tensor3 const& skip) {
    Tensor3 y = reshaped(x, 768, 1, x.size() / 768) + skip;
    y = conv2d_blocked<768, 1536, 3, 3, 1, 1, 1, 1, 1, 1, false>(y, model.decoder_1_rewrite_weight,
                                                                 model.decoder_0_1_rewrite_bias[1]);
    y = group_norm_4(y, model.decoder_0_1_norm1_weight[1], model.decoder_0_1_norm1_bias[1], false);
    Tensor3 pre = glu(y, 0);
    // One row becomes 4 * 0 + 8 = 8, the rows wanted, so nothing is cut. The GELU has to wait for
    // the group norm, hence false here and true in the next call.
    Tensor3 const z = conv2d_tr_col2im<768, 384, 8, 1, 4, 1, 0, 0, 1, 1, false>(pre, model.decoder_1_conv_tr_weight,
                                                                                  model.decoder_0_1_conv_tr_bias[1]);
    out = group_norm_4(z, model.decoder_0_1_norm2_weight[1], model.decoder_0_1_norm2_bias[1], true);
    return pre;
}

// pre has already been through decoder 1's rewrite and GLU, so this level starts by upsampling.
// 336 steps become 4 * 335 + 8 = 1348, of which window keeps out's length from step 2 on; out must
// be sized beforehand.
void apply_time_decoder_0(demucs_v3_model const& model, Tensor3 const& pre, Tensor3& out) {
    Tensor3 z = conv1d_tr<768, 384, 8, 4, 0, 1>(reshaped(pre, 1, 768, pre.size() / 768),
                                                model.tdecoder_0_conv_tr_weight, model.tdecoder_0_conv_tr_bias);
    z = demucs::group_norm_core(z, model.tdecoder_0_norm2_weight, model.tdecoder_0_norm2_bias, 4, true, kEps);
    out = window(z, 2, 2, out.dimension(2));
}

// Branch 0 is frequency; another value means time. The last time level yields 8 channels, two for
// each of the four sources.
void apply_common_decoder(demucs_v3_model const& model, int branch, int level, Tensor3 const& x, Tensor3& out,
                          Tensor3 const& skip, tensor_arena& arena) {
    if (branch == 0) {
        switch (level) {
            case 0:
                return freq_decoder<384, 192, true>(model, 0, cview(x), out, cview(skip), arena);
            case 1:
                return freq_decoder<192, 96, true>(model, 1, cview(x), out, cview(skip), arena);
            case 2:
                return freq_decoder<96, 48, true>(model, 2, cview(x), out, cview(skip), arena);
            default:
                return freq_decoder<48, 16, false>(model, 3, cview(x), out, cview(skip), arena);
        }
    }
    switch (level) {
        case 0:
            return time_decoder<384, 192, true>(model, 0, cview(x), out, cview(skip), arena);
        case 1:
            return time_decoder<192, 96, true>(model, 1, cview(x), out, cview(skip), arena);
        case 2:
            return time_decoder<96, 48, true>(model, 2, cview(x), out, cview(skip), arena);
        default:
            return time_decoder<48, 8, false>(model, 3, cview(x), out, cview(skip), arena);
    }
}

}  // namespace demucs_v3
