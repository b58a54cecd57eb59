/*
 * Gives each weight tensor its final shape and fills it with zeros, so that loading only has to
 * write values into storage of the right size. The shapes follow from a few widths: the channel
 * counts of the four levels for the convolutions, and the widths C, 3C and F that the two
 * transformer classes hand to their common base. The model's constructor builds the convolution
 * weights and the frequency embedding but leaves the transformer pointer null, so one of those two
 * classes must be created and stored there before its weights can be filled.
 */
#include "stems/DemucsModel.h"

namespace demucs {

namespace detail {

Eigen::Tensor<float, 1> zeros1(long n) {
    Eigen::Tensor<float, 1> t(n);
    // Eigen's sized constructor leaves the elements uninitialised, so this call is what makes the
    // zeros true.
    t.setZero();
    return t;
}

Eigen::Tensor<float, 3> zeros3(long a, long b, long c) {
    Eigen::Tensor<float, 3> t(a, b, c);
    t.setZero();
    return t;
}

Eigen::Tensor<float, 4> zeros4(long a, long b, long c, long d) {
    Eigen::Tensor<float, 4> t(a, b, c, d);
    t.setZero();
    return t;
}

}  // namespace detail

namespace {

using detail::zeros1;
using detail::zeros3;
using detail::zeros4;

// Each count is a multiple of 8, so the c / 8 used for the DConv shapes is exact: 6, 12, 24 and
// 48.
constexpr int kChannels[4] = {48, 96, 192, 384};

}  // namespace

crosstransformer_base::crosstransformer_base(int width, int qkv_width, int ffn_width)
    : norm_in_weight(zeros1(width)),
      norm_in_bias(zeros1(width)),
      norm_in_t_weight(zeros1(width)),
      norm_in_t_bias(zeros1(width)) {
    // q must be three times c, because queries, keys and values are stacked by rows: 512 goes with
    // 1536, 384 with 1152.
    long const c = width, q = qkv_width, f = ffn_width;
    // Three layers for each of two branches; the time branch's layer 4 is at 1 * 3 + 2 = 5.
    for (int i = 0; i < 6; ++i) {
        sa_in_proj_weight[i] = Eigen::MatrixXf::Zero(q, c);
        sa_in_proj_bias[i] = Eigen::VectorXf::Zero(q);
        sa_out_proj_weight[i] = Eigen::MatrixXf::Zero(c, c);
        sa_out_proj_bias[i] = Eigen::VectorXf::Zero(c);
        sa_linear1_weight[i] = Eigen::MatrixXf::Zero(f, c);
        sa_linear1_bias[i] = Eigen::VectorXf::Zero(f);
        sa_linear2_weight[i] = Eigen::MatrixXf::Zero(c, f);
        sa_linear2_bias[i] = Eigen::VectorXf::Zero(c);
        sa_norm1_weight[i] = zeros1(c);
        sa_norm1_bias[i] = zeros1(c);
        sa_norm2_weight[i] = zeros1(c);
        sa_norm2_bias[i] = zeros1(c);
        sa_norm_out_weight[i] = zeros1(c);
        sa_norm_out_bias[i] = zeros1(c);
        sa_gamma_1_scale[i] = Eigen::VectorXf::Zero(c);
        sa_gamma_2_scale[i] = Eigen::VectorXf::Zero(c);
    }
    // Two layers for each of two branches; the time branch's layer 3 is at 1 * 2 + 1 = 3. There is
    // one more norm than in self-attention because the two inputs are normalised separately.
    for (int i = 0; i < 4; ++i) {
        ca_in_proj_weight[i] = Eigen::MatrixXf::Zero(q, c);
        ca_in_proj_bias[i] = Eigen::VectorXf::Zero(q);
        ca_out_proj_weight[i] = Eigen::MatrixXf::Zero(c, c);
        ca_out_proj_bias[i] = Eigen::VectorXf::Zero(c);
        ca_linear1_weight[i] = Eigen::MatrixXf::Zero(f, c);
        ca_linear1_bias[i] = Eigen::VectorXf::Zero(f);
        ca_linear2_weight[i] = Eigen::MatrixXf::Zero(c, f);
        ca_linear2_bias[i] = Eigen::VectorXf::Zero(c);
        ca_norm1_weight[i] = zeros1(c);
        ca_norm1_bias[i] = zeros1(c);
        ca_norm2_weight[i] = zeros1(c);
        ca_norm2_bias[i] = zeros1(c);
        ca_norm3_weight[i] = zeros1(c);
        ca_norm3_bias[i] = zeros1(c);
        ca_norm_out_weight[i] = zeros1(c);
        ca_norm_out_bias[i] = zeros1(c);
        ca_gamma_1_scale[i] = Eigen::VectorXf::Zero(c);
        ca_gamma_2_scale[i] = Eigen::VectorXf::Zero(c);
    }
}

crosstransformer_base::~crosstransformer_base() = default;

// The convolution shapes are (output, input, kernel), so the upsamplers turn 384 channels into 512
// and the downsamplers reverse it.
demucs_crosstransformer_4s::demucs_crosstransformer_4s()
    : crosstransformer_base(512, 1536, 2048),
      channel_upsampler_weight(zeros3(512, 384, 1)),
      channel_upsampler_bias(zeros1(512)),
      channel_downsampler_weight(zeros3(384, 512, 1)),
      channel_downsampler_bias(zeros1(384)),
      channel_upsampler_t_weight(zeros3(512, 384, 1)),
      channel_upsampler_t_bias(zeros1(512)),
      channel_downsampler_t_weight(zeros3(384, 512, 1)),
      channel_downsampler_t_bias(zeros1(384)) {}

demucs_crosstransformer_4s::~demucs_crosstransformer_4s() = default;

// Width 384 equals the deepest level's channel count, so no channel convolutions are needed around
// this transformer.
demucs_crosstransformer_6s::demucs_crosstransformer_6s() : crosstransformer_base(384, 1152, 1536) {}

demucs_crosstransformer_6s::~demucs_crosstransformer_6s() = default;

demucs_model::demucs_model() {
    for (int i = 0; i < 4; ++i) {
        long const c = kChannels[i];
        // Past the first level the input is the level above's output, half as wide: level 2 takes
        // 96 channels and gives 192.
        long const in_f = i == 0 ? 4 : c / 2;
        long const in_t = i == 0 ? 2 : c / 2;
        encoder_conv_weight[i] = zeros3(c, in_f, 8);
        encoder_conv_bias[i] = zeros1(c);
        // Twice c outputs, because a gated linear unit afterwards folds two halves into one.
        encoder_rewrite_weight[i] = zeros3(2 * c, c, 1);
        encoder_rewrite_bias[i] = zeros1(2 * c);
        tencoder_conv_weight[i] = zeros3(c, in_t, 8);
        tencoder_conv_bias[i] = zeros1(c);
        tencoder_rewrite_weight[i] = zeros3(2 * c, c, 1);
        tencoder_rewrite_bias[i] = zeros1(2 * c);

        // Decoder i works at level 3 - i; the last one gives 4 (frequency) or 2 (time) channels per source.
        long const d = kChannels[3 - i];
        // The last decoder's widths are for 4 sources: 4 * 4 = 16 here and 4 * 2 = 8 for time.
        // Decoder 0 has d = 384 and gives 192.
        long const out_f = i == 3 ? 16 : d / 2;
        long const out_t = i == 3 ? 8 : d / 2;
        decoder_conv_tr_weight[i] = zeros4(d, out_f, 8, 1);
        decoder_conv_tr_bias[i] = zeros1(out_f);
        decoder_rewrite_weight[i] = zeros4(2 * d, d, 3, 3);
        decoder_rewrite_bias[i] = zeros1(2 * d);
        tdecoder_conv_tr_weight[i] = zeros3(d, out_t, 8);
        tdecoder_conv_tr_bias[i] = zeros1(out_t);
        tdecoder_rewrite_weight[i] = zeros3(2 * d, d, 3);
        tdecoder_rewrite_bias[i] = zeros1(2 * d);
    }
    for (int branch = 0; branch < 2; ++branch)
        for (int side = 0; side < 2; ++side)
            for (int level = 0; level < 4; ++level)
                for (int j = 0; j < 2; ++j) {
                    long const c = kChannels[level];
                    // A bottleneck: at c = 384 the channels go 384, 48, then 768, which a gated
                    // linear unit halves to the 384 that dconv_scale covers.
                    dconv_conv1_weight[branch][side][level][j] = zeros3(c / 8, c, 3);
                    dconv_conv1_bias[branch][side][level][j] = zeros1(c / 8);
                    dconv_norm1_weight[branch][side][level][j] = zeros1(c / 8);
                    dconv_norm1_bias[branch][side][level][j] = zeros1(c / 8);
                    dconv_conv2_weight[branch][side][level][j] = zeros3(2 * c, c / 8, 1);
                    dconv_conv2_bias[branch][side][level][j] = zeros1(2 * c);
                    dconv_norm2_weight[branch][side][level][j] = zeros1(2 * c);
                    dconv_norm2_bias[branch][side][level][j] = zeros1(2 * c);
                    dconv_scale[branch][side][level][j] = zeros1(c);
                }
    freq_emb_weight = Eigen::MatrixXf::Zero(512, 48);
}

demucs_model::~demucs_model() = default;

}  // namespace demucs
