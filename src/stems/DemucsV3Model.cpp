/*
 * Gives every parameter of the v3 network its final shape, filled with zeros, so that the loader
 * only has to fill in values. One loop covers the four outer levels, building encoder, residual
 * and decoder shapes together; a second covers the two deep levels, and the rest sets the
 * innermost decoders and the frequency embedding. Nearly all sizes follow from a level's channel
 * width. The loader checks each record's size against its field, so a wrong dimension here makes
 * it refuse the file.
 */
#include "stems/DemucsV3Model.h"

#include "stems/DemucsModel.h"

namespace demucs_v3 {

namespace {

using demucs::detail::zeros1;
using demucs::detail::zeros3;
using demucs::detail::zeros4;

// Each width doubles the one before, so c / 2 below is also the width of the next shallower level.
constexpr long kChannels[4] = {48, 96, 192, 384};

}  // namespace

demucs_v3_model::demucs_v3_model() {
    for (int i = 0; i < 4; ++i) {
        long const c = kChannels[i];
        // Halving fails only at level 0, where 48 / 2 = 24 is no level's width: the network's own
        // input has 4 or 2 channels. Level 2 takes 192 / 2 = 96.
        long const in_f = i == 0 ? 4 : c / 2;
        long const in_t = i == 0 ? 2 : c / 2;
        encoder_conv_weight[i] = zeros3(c, in_f, 8);
        encoder_conv_bias[i] = zeros1(c);
        encoder_rewrite_weight[i] = zeros3(2 * c, c, 1);
        encoder_rewrite_bias[i] = zeros1(2 * c);
        tencoder_conv_weight[i] = zeros3(c, in_t, 8);
        tencoder_conv_bias[i] = zeros1(c);
        tencoder_rewrite_weight[i] = zeros3(2 * c, c, 1);
        tencoder_rewrite_bias[i] = zeros1(2 * c);
        for (int branch = 0; branch < 2; ++branch)
            for (int j = 0; j < 2; ++j) {
                // The first convolution narrows c to h (48 to 12 at level 0) and the second widens
                // h to 2c; each norm has the width of the convolution it is numbered with.
                long const h = c / 4;
                dconv_conv1_weight[branch][i][j] = zeros3(h, c, 3);
                dconv_conv1_bias[branch][i][j] = zeros1(h);
                dconv_norm1_weight[branch][i][j] = zeros1(h);
                dconv_norm1_bias[branch][i][j] = zeros1(h);
                dconv_conv2_weight[branch][i][j] = zeros3(2 * c, h, 1);
                dconv_conv2_bias[branch][i][j] = zeros1(2 * c);
                dconv_norm2_weight[branch][i][j] = zeros1(2 * c);
                dconv_norm2_bias[branch][i][j] = zeros1(2 * c);
                dconv_scale[branch][i][j] = zeros1(c);
            }

        // Decoder index d works from level 3 - d up; the last gives 4 (frequency) or 2 (time) channels per source.
        long const d = kChannels[3 - i];
        long const out_f = i == 3 ? 16 : d / 2;
        long const out_t = i == 3 ? 8 : d / 2;
        // Transposed kernels put input channels first, the reverse of the encoder kernels, so the
        // bias length matches the second dimension.
        decoder_conv_tr_weight[i] = zeros4(d, out_f, 8, 1);
        tdecoder_conv_tr_weight[i] = zeros3(d, out_t, 8);
        decoder_conv_tr_bias[i] = zeros1(out_f);
        tdecoder_conv_tr_bias[i] = zeros1(out_t);
        decoder_rewrite_weight[i] = zeros4(2 * d, d, 3, 3);
        tdecoder_rewrite_weight[i] = zeros3(2 * d, d, 3);
        decoder_rewrite_bias[i] = zeros1(2 * d);
        tdecoder_rewrite_bias[i] = zeros1(2 * d);
    }

    tencoder_4_conv_weight = zeros3(768, 384, 8);
    tencoder_4_conv_bias = zeros1(768);
    // The kernels of encoders 4 and 5 differ in rank and need separate fields; their other
    // parameters differ only in width and share arrays indexed by l.
    encoder_4_conv_weight = zeros4(768, 384, 8, 1);
    encoder_5_conv_weight = zeros3(1536, 768, 4);
    for (int l = 0; l < 2; ++l) {
        long const c = l == 0 ? 768 : 1536;
        long const h = c / 4;
        encoder_4_5_conv_bias[l] = zeros1(c);
        encoder_4_5_norm1_weight[l] = zeros1(c);
        encoder_4_5_norm1_bias[l] = zeros1(c);
        encoder_4_5_rewrite_weight[l] = zeros3(2 * c, c, 1);
        encoder_4_5_rewrite_bias[l] = zeros1(2 * c);
        encoder_4_5_norm2_weight[l] = zeros1(2 * c);
        encoder_4_5_norm2_bias[l] = zeros1(2 * c);
        for (int j = 0; j < 2; ++j) {
            deep_dconv_conv1_weight[l][j] = zeros3(h, c, 3);
            deep_dconv_conv1_bias[l][j] = zeros1(h);
            deep_dconv_norm1_weight[l][j] = zeros1(h);
            deep_dconv_norm1_bias[l][j] = zeros1(h);
            for (int k = 0; k < 2; ++k)
                for (int r = 0; r < 2; ++r) {
                    // Layer 1 reads both directions of layer 0 joined, hence 2h inputs: at l = 0,
                    // h is 192 and the shapes are 768 x 192, then 768 x 384.
                    deep_lstm_weight_ih[l][j][k][r] = Eigen::MatrixXf::Zero(4 * h, k == 0 ? h : 2 * h);
                    deep_lstm_bias_ih[l][j][k][r] = Eigen::MatrixXf::Zero(4 * h, 1);
                    deep_lstm_weight_hh[l][j][k][r] = Eigen::MatrixXf::Zero(4 * h, h);
                    deep_lstm_bias_hh[l][j][k][r] = Eigen::MatrixXf::Zero(4 * h, 1);
                }
            // Brings the two directions' 2h values back to h, the width the attention kernels
            // take.
            deep_lstm_linear_weight[l][j] = Eigen::MatrixXf::Zero(h, 2 * h);
            deep_lstm_linear_bias[l][j] = Eigen::VectorXf::Zero(h);
            deep_attn_content_weight[l][j] = zeros3(h, h, 1);
            deep_attn_content_bias[l][j] = zeros1(h);
            deep_attn_query_weight[l][j] = zeros3(h, h, 1);
            deep_attn_query_bias[l][j] = zeros1(h);
            deep_attn_key_weight[l][j] = zeros3(h, h, 1);
            deep_attn_key_bias[l][j] = zeros1(h);
            // The 16 outputs are fixed and do not grow with h, so both deep levels share that
            // size.
            deep_attn_query_decay_weight[l][j] = zeros3(16, h, 1);
            deep_attn_query_decay_bias[l][j] = zeros1(16);
            deep_attn_proj_weight[l][j] = zeros3(h, h, 1);
            deep_attn_proj_bias[l][j] = zeros1(h);
            deep_dconv_conv2_weight[l][j] = zeros3(2 * c, h, 1);
            deep_dconv_conv2_bias[l][j] = zeros1(2 * c);
            deep_dconv_norm2_weight[l][j] = zeros1(2 * c);
            deep_dconv_norm2_bias[l][j] = zeros1(2 * c);
            deep_dconv_scale[l][j] = zeros1(c);
        }
    }

    decoder_0_conv_tr_weight = zeros3(1536, 768, 4);
    decoder_1_conv_tr_weight = zeros4(768, 384, 8, 1);
    decoder_0_rewrite_weight = zeros3(3072, 1536, 3);
    decoder_1_rewrite_weight = zeros4(1536, 768, 3, 3);
    for (int i = 0; i < 2; ++i) {
        // The transposed convolution's output width. The rewrite yields 4 * o, which must equal
        // the first dimension of the rewrite kernels above: 3072 for decoder 0, 1536 for decoder
        // 1.
        long const o = i == 0 ? 768 : 384;
        decoder_0_1_conv_tr_bias[i] = zeros1(o);
        decoder_0_1_norm2_weight[i] = zeros1(o);
        decoder_0_1_norm2_bias[i] = zeros1(o);
        decoder_0_1_rewrite_bias[i] = zeros1(4 * o);
        decoder_0_1_norm1_weight[i] = zeros1(4 * o);
        decoder_0_1_norm1_bias[i] = zeros1(4 * o);
    }
    tdecoder_0_conv_tr_weight = zeros3(768, 384, 8);
    tdecoder_0_conv_tr_bias = zeros1(384);
    tdecoder_0_norm2_weight = zeros1(384);
    tdecoder_0_norm2_bias = zeros1(384);
    // The 48 columns equal the level 0 width but are written out, so a change to kChannels must be
    // repeated here.
    freq_emb_weight = Eigen::MatrixXf::Zero(512, 48);
}

demucs_v3_model::~demucs_v3_model() = default;

}  // namespace demucs_v3
