#include "stems/DemucsLayers.h"

#include "stems/DemucsDConv.h"
#include "stems/DemucsNorms.h"
#include "stems/kernels/Conv1d.h"
#include "stems/kernels/Conv2dBlocked.h"
#include "stems/kernels/Conv2dTransposed.h"
#include "stems/kernels/Permute.h"

namespace demucscpp {

namespace {

using Tensor3 = Eigen::Tensor<float, 3>;

// Time-branch lengths of a 343,980-sample segment at levels 0 to 3.
constexpr int kTimeLength[4] = {85995, 21499, 5375, 1344};
// Output lengths of time decoders 0 to 3.
constexpr int kTimeDecoded[4] = {5375, 21499, 85995, 343980};

template <int I, int O>
void freq_encoder(demucs_model const& m, int layer, Tensor3 const& in, Tensor3& out) {
    // Each step's input goes as soon as its output is made: the first layer's
    // activations are the largest of the segment and set its peak memory. The
    // output's old storage goes first: the result takes its place.
    out = Tensor3();
    Tensor3 c;
    {
        // Frames as the batch, frequency as the convolved axis.
        Tensor3 const b = conv1d_fused_gelu<I, O, 8, 4, 2, 1>(permute3(in, {2, 0, 1}), m.encoder_conv_weight[layer],
                                                              m.encoder_conv_bias[layer]);
        // Frequency rows as the batch, time as the axis of the residual branch.
        c = permute3(b, {2, 1, 0});
    }
    apply_dconv(m, c, 0, 0, layer, static_cast<int>(c.dimension(2)));
    Tensor3 e = permute3(c, {2, 1, 0});
    c = Tensor3();
    e = conv1d<O, 2 * O, 1, 1, 0, 1>(e, m.encoder_rewrite_weight[layer], m.encoder_rewrite_bias[layer]);
    // The gate halves the channels before the permutation moves them.
    e = glu(e, 1);
    out = permute3(e, {1, 2, 0});
}

template <int I, int O>
void time_encoder(demucs_model const& m, int layer, Tensor3 const& in, Tensor3& out) {
    out = Tensor3();
    Tensor3 a = conv1d_fused_gelu<I, O, 8, 4, 2, 1>(in, m.tencoder_conv_weight[layer], m.tencoder_conv_bias[layer]);
    apply_dconv(m, a, 1, 0, layer, kTimeLength[layer]);
    out = glu(conv1d<O, 2 * O, 1, 1, 0, 1>(a, m.tencoder_rewrite_weight[layer], m.tencoder_rewrite_bias[layer]), 1);
}

template <int C, int N, bool G>
void freq_decoder(demucs_model const& m, int layer, Tensor3 const& in, Tensor3& out, Tensor3 const& skip) {
    // As in the encoder, each step's input goes once its output is made.
    Tensor3 y = sum3(in, skip);
    y = conv2d_blocked<C, 2 * C, 3, 3, 1, 1, 1, 1, 1, 1, false>(y, m.decoder_rewrite_weight[layer],
                                                                m.decoder_rewrite_bias[layer]);
    y = glu(y, 0);
    y = permute3(y, {1, 0, 2});
    apply_dconv(m, y, 0, 1, 3 - layer, static_cast<int>(y.dimension(2)));
    y = permute3(y, {1, 0, 2});
    Tensor3 const z =
        conv2d_tr_col2im<C, N, 8, 1, 4, 1, 0, 0, 1, 1, G>(y, m.decoder_conv_tr_weight[layer], m.decoder_conv_tr_bias[layer]);
    y = Tensor3();
    // Two rows dropped at each end.
    slice3(out, z, {0, 2, 0}, {z.dimension(0), z.dimension(1) - 4, z.dimension(2)});
}

template <int C, int N, bool G>
void time_decoder(demucs_model const& m, int layer, Tensor3 const& in, Tensor3& out, Tensor3 const& skip) {
    Tensor3 y = sum3(in, skip);
    y = glu(conv1d<C, 2 * C, 3, 1, 1, 1>(y, m.tdecoder_rewrite_weight[layer], m.tdecoder_rewrite_bias[layer]), 1);
    apply_dconv(m, y, 1, 1, 3 - layer, kTimeLength[3 - layer]);
    Tensor3 z;
    if constexpr (G)
        z = conv1d_tr_fused_gelu<C, N, 8, 4, 0, 1>(y, m.tdecoder_conv_tr_weight[layer], m.tdecoder_conv_tr_bias[layer]);
    else
        z = conv1d_tr<C, N, 8, 4, 0, 1>(y, m.tdecoder_conv_tr_weight[layer], m.tdecoder_conv_tr_bias[layer]);
    y = Tensor3();
    slice3(out, z, {0, 0, 2}, {z.dimension(0), z.dimension(1), kTimeDecoded[layer]});
}

}  // namespace

void apply_freq_encoder(demucs_model const& model, int layer, Tensor3 const& in, Tensor3& out) {
    switch (layer) {
        case 0:
            return freq_encoder<4, 48>(model, 0, in, out);
        case 1:
            return freq_encoder<48, 96>(model, 1, in, out);
        case 2:
            return freq_encoder<96, 192>(model, 2, in, out);
        default:
            return freq_encoder<192, 384>(model, 3, in, out);
    }
}

void apply_time_encoder(demucs_model const& model, int layer, Tensor3 const& in, Tensor3& out) {
    switch (layer) {
        case 0:
            return time_encoder<2, 48>(model, 0, in, out);
        case 1:
            return time_encoder<48, 96>(model, 1, in, out);
        case 2:
            return time_encoder<96, 192>(model, 2, in, out);
        default:
            return time_encoder<192, 384>(model, 3, in, out);
    }
}

void apply_freq_decoder(demucs_model const& model, int layer, Tensor3 const& in, Tensor3& out, Tensor3 const& skip) {
    switch (layer) {
        case 0:
            return freq_decoder<384, 192, true>(model, 0, in, out, skip);
        case 1:
            return freq_decoder<192, 96, true>(model, 1, in, out, skip);
        case 2:
            return freq_decoder<96, 48, true>(model, 2, in, out, skip);
        default:
            if (model.four_sources)
                return freq_decoder<48, 16, false>(model, 3, in, out, skip);
            return freq_decoder<48, 24, false>(model, 3, in, out, skip);
    }
}

void apply_time_decoder(demucs_model const& model, int layer, Tensor3 const& in, Tensor3& out, Tensor3 const& skip) {
    switch (layer) {
        case 0:
            return time_decoder<384, 192, true>(model, 0, in, out, skip);
        case 1:
            return time_decoder<192, 96, true>(model, 1, in, out, skip);
        case 2:
            return time_decoder<96, 48, true>(model, 2, in, out, skip);
        default:
            if (model.four_sources)
                return time_decoder<48, 8, false>(model, 3, in, out, skip);
            return time_decoder<48, 12, false>(model, 3, in, out, skip);
    }
}

}  // namespace demucscpp
