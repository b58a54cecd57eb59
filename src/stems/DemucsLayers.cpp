/*
 * Runs one encoder or decoder level of the frequency or the time branch. An encoder convolves,
 * applies the residual branch, doubles the channels and gates them back to half; a decoder adds
 * the skip, widens and gates, applies the residual branch and upsamples with a transposed
 * convolution. The apply functions turn the run-time layer number into the template with that
 * layer's channel counts. Intermediates are borrowed from the arena and given back early, so that
 * later steps can reuse them, while the result goes to the caller's tensor.
 */
#include "stems/DemucsLayers.h"

#include "stems/DemucsDConv.h"
#include "stems/DemucsNorms.h"
#include "stems/kernels/Conv1d.h"
#include "stems/kernels/Conv2dBlocked.h"
#include "stems/kernels/Conv2dTransposed.h"
#include "stems/kernels/Permute.h"

namespace demucs {

namespace {

using Tensor3 = Eigen::Tensor<float, 3>;

// Time-branch lengths of a 343,980-sample segment at levels 0 to 3.
constexpr int kTimeLength[4] = {85995, 21499, 5375, 1344};
// Output lengths of time decoders 0 to 3.
constexpr int kTimeDecoded[4] = {5375, 21499, 85995, 343980};

template <int I, int O>
void freq_encoder(demucs_model const& m, int layer, CView3 const& in, Tensor3& out, tensor_arena& arena) {
    // Each step's input goes back to the arena as soon as its output is made.
    scratch3 c;
    {
        // The convolution along the frequency rows of every frame: the input
        // (C, F, T) is already the kernel's (channels, height, width).
        Eigen::Tensor<float, 3> const& w = m.encoder_conv_weight[layer];
        // Over 2048 rows the kernel of 8 with stride 4 and padding 2 gives (2048 + 4 - 8) / 4 + 1
        // = 512 rows. The three-dimensional weights are viewed with a width of 1 added, and y ends
        // with this block, before the residual branch needs buffers.
        scratch3 const y = conv2d_blocked<I, O, 8, 1, 4, 1, 2, 0, 1, 1, true>(
            arena, in, CView4(w.data(), w.dimension(0), w.dimension(1), w.dimension(2), 1), m.encoder_conv_bias[layer]);
        // Frequency rows as the batch, time as the axis of the residual branch.
        c = permute3(arena, y, {1, 0, 2});
    }
    // The numbers after c are the branch (0 frequency, 1 time), the side (0 encoder, 1 decoder)
    // and the level, the order in which the model's dconv arrays are indexed.
    apply_dconv(m, arena, c, 0, 0, layer, static_cast<int>(c.dimension(2)));
    // The 1x1 rewrite with the rows as the batch: each value is the same sum
    // over the same channels as with the frames as the batch.
    scratch3 r = conv1d<O, 2 * O, 1, 1, 0, 1>(arena, c, m.encoder_rewrite_weight[layer], m.encoder_rewrite_bias[layer]);
    c.release();
    // The channels are axis 1 here because the rows are the batch; gating along another axis would
    // halve the wrong one.
    scratch3 const g = glu(arena, r, 1);
    r.release();
    permute3_into(g, {1, 0, 2}, out);
}

template <int I, int O>
void time_encoder(demucs_model const& m, int layer, CView3 const& in, Tensor3& out, tensor_arena& arena) {
    // The length rounds up: 85995 samples give ceil(85991 / 4) + 1 = 21499, the next entry of
    // kTimeLength, which the residual branch is told to expect.
    scratch3 a =
        conv1d_fused_gelu<I, O, 8, 4, 2, 1>(arena, in, m.tencoder_conv_weight[layer], m.tencoder_conv_bias[layer]);
    apply_dconv(m, arena, a, 1, 0, layer, kTimeLength[layer]);
    scratch3 const r =
        conv1d<O, 2 * O, 1, 1, 0, 1>(arena, a, m.tencoder_rewrite_weight[layer], m.tencoder_rewrite_bias[layer]);
    a.release();
    glu(r, 1, out);
}

template <int C, int N, bool G>
void freq_decoder(demucs_model const& m, int layer, CView3 const& in, Tensor3& out, CView3 const& skip,
                  tensor_arena& arena) {
    // As in the encoder, each step's input goes once its output is made.
    scratch3 y = sum3(arena, in, skip);
    scratch3 r = conv2d_blocked<C, 2 * C, 3, 3, 1, 1, 1, 1, 1, 1, false>(arena, y, m.decoder_rewrite_weight[layer],
                                                                         m.decoder_rewrite_bias[layer]);
    y.release();
    // Not permuted yet, so the channels are axis 0, unlike in the encoder.
    scratch3 g = glu(arena, r, 0);
    r.release();
    y = permute3(arena, g, {1, 0, 2});
    g.release();
    // Decoders count down the levels: decoder 0 works at level 3, where encoder 3 ended.
    apply_dconv(m, arena, y, 0, 1, 3 - layer, static_cast<int>(y.dimension(2)));
    g = permute3(arena, y, {1, 0, 2});
    y.release();
    // Without padding F rows become 4 F + 4: 8 rows give 36, and the slice below leaves 32.
    scratch3 const z = conv2d_tr_col2im<C, N, 8, 1, 4, 1, 0, 0, 1, 1, G>(arena, g, m.decoder_conv_tr_weight[layer],
                                                                         m.decoder_conv_tr_bias[layer]);
    g.release();
    // Two rows dropped at each end.
    slice3(out, z, {0, 2, 0}, {z.dimension(0), z.dimension(1) - 4, z.dimension(2)});
}

template <int C, int N, bool G>
void time_decoder(demucs_model const& m, int layer, CView3 const& in, Tensor3& out, CView3 const& skip,
                  tensor_arena& arena) {
    scratch3 y = sum3(arena, in, skip);
    scratch3 r = conv1d<C, 2 * C, 3, 1, 1, 1>(arena, y, m.tdecoder_rewrite_weight[layer], m.tdecoder_rewrite_bias[layer]);
    y.release();
    y = glu(arena, r, 1);
    r.release();
    apply_dconv(m, arena, y, 1, 1, 3 - layer, kTimeLength[3 - layer]);
    scratch3 z;
    // The last decoder gives the signal itself, which must keep its negative values, so only the
    // others end in a GELU.
    if constexpr (G)
        z = conv1d_tr_fused_gelu<C, N, 8, 4, 0, 1>(arena, y, m.tdecoder_conv_tr_weight[layer],
                                                   m.tdecoder_conv_tr_bias[layer]);
    else
        z = conv1d_tr<C, N, 8, 4, 0, 1>(arena, y, m.tdecoder_conv_tr_weight[layer], m.tdecoder_conv_tr_bias[layer]);
    y.release();
    // Level 3's 1344 samples grow to 1343 x 4 + 8 = 5380; 2 are dropped ahead and 3 behind to
    // reach 5375, the length of the next decoder's skip.
    slice3(out, z, {0, 0, 2}, {z.dimension(0), z.dimension(1), kTimeDecoded[layer]});
}

}  // namespace

void apply_freq_encoder(demucs_model const& model, int layer, CView3 const& in, Tensor3& out, tensor_arena& arena) {
    // layer is 0 to 3; the default case stands for 3.
    switch (layer) {
        case 0:
            return freq_encoder<4, 48>(model, 0, in, out, arena);
        case 1:
            return freq_encoder<48, 96>(model, 1, in, out, arena);
        case 2:
            return freq_encoder<96, 192>(model, 2, in, out, arena);
        default:
            return freq_encoder<192, 384>(model, 3, in, out, arena);
    }
}

void apply_time_encoder(demucs_model const& model, int layer, CView3 const& in, Tensor3& out, tensor_arena& arena) {
    switch (layer) {
        case 0:
            return time_encoder<2, 48>(model, 0, in, out, arena);
        case 1:
            return time_encoder<48, 96>(model, 1, in, out, arena);
        case 2:
            return time_encoder<96, 192>(model, 2, in, out, arena);
        default:
            return time_encoder<192, 384>(model, 3, in, out, arena);
    }
}

void apply_freq_decoder(demucs_model const& model, int layer, CView3 const& in, Tensor3& out, CView3 const& skip,
                        tensor_arena& arena) {
    switch (layer) {
        case 0:
            return freq_decoder<384, 192, true>(model, 0, in, out, skip, arena);
        case 1:
            return freq_decoder<192, 96, true>(model, 1, in, out, skip, arena);
        case 2:
            return freq_decoder<96, 48, true>(model, 2, in, out, skip, arena);
        default:
            // The output channels must match the last decoder's weights: 4 for each source, so 16
            // or 24.
            if (model.four_sources)
                return freq_decoder<48, 16, false>(model, 3, in, out, skip, arena);
            return freq_decoder<48, 24, false>(model, 3, in, out, skip, arena);
    }
}

void apply_time_decoder(demucs_model const& model, int layer, CView3 const& in, Tensor3& out, CView3 const& skip,
                        tensor_arena& arena) {
    switch (layer) {
        case 0:
            return time_decoder<384, 192, true>(model, 0, in, out, skip, arena);
        case 1:
            return time_decoder<192, 96, true>(model, 1, in, out, skip, arena);
        case 2:
            return time_decoder<96, 48, true>(model, 2, in, out, skip, arena);
        default:
            // Two stereo channels for each source: 8 or 12.
            if (model.four_sources)
                return time_decoder<48, 8, false>(model, 3, in, out, skip, arena);
            return time_decoder<48, 12, false>(model, 3, in, out, skip, arena);
    }
}

void apply_freq_encoder(demucs_model const& model, int layer, Tensor3 const& in, Tensor3& out) {
    // Lives for this call only, so no buffer is reused between calls; out owns its storage and
    // stays valid.
    tensor_arena arena;
    apply_freq_encoder(model, layer, cview(in), out, arena);
}

void apply_time_encoder(demucs_model const& model, int layer, Tensor3 const& in, Tensor3& out) {
    tensor_arena arena;
    apply_time_encoder(model, layer, cview(in), out, arena);
}

void apply_freq_decoder(demucs_model const& model, int layer, Tensor3 const& in, Tensor3& out, Tensor3 const& skip) {
    tensor_arena arena;
    apply_freq_decoder(model, layer, cview(in), out, cview(skip), arena);
}

void apply_time_decoder(demucs_model const& model, int layer, Tensor3 const& in, Tensor3& out, Tensor3 const& skip) {
    tensor_arena arena;
    apply_time_decoder(model, layer, cview(in), out, cview(skip), arena);
}

}  // namespace demucs
