#pragma once
// Every learned parameter of the Hybrid Transformer Demucs (v4) network: a
// plain record of float tensors, each allocated at its final shape by the
// constructor, filled by load_demucs_model and only read afterwards (by any
// number of threads at once). Tensors are Eigen's, column-major, first index
// fastest. Every value starts at zero, so a field no record filled never
// holds leftover memory.

#include <memory>

#include <Eigen/Core>
#include <unsupported/Eigen/CXX11/Tensor>

namespace demucs {

// The cross-domain transformer's weights. Self-attention arrays hold six
// layers, index branch * 3 + k for transformer layers 0, 2, 4 (k = 0, 1, 2);
// cross-attention arrays four, index branch * 2 + k for layers 1, 3. Branch 0
// is the frequency branch, 1 the time branch. Matrices are output x input.
struct crosstransformer_base {
    // width C, in-projection width 3C, feed-forward width F.
    crosstransformer_base(int width, int qkv_width, int ffn_width);
    virtual ~crosstransformer_base();
    crosstransformer_base(crosstransformer_base const&) = delete;
    crosstransformer_base& operator=(crosstransformer_base const&) = delete;

    Eigen::Tensor<float, 1> norm_in_weight;
    Eigen::Tensor<float, 1> norm_in_bias;
    Eigen::Tensor<float, 1> norm_in_t_weight;
    Eigen::Tensor<float, 1> norm_in_t_bias;

    Eigen::MatrixXf sa_in_proj_weight[6];  // 3C x C: queries, keys, values by thirds of the rows
    Eigen::VectorXf sa_in_proj_bias[6];
    Eigen::MatrixXf sa_out_proj_weight[6];
    Eigen::VectorXf sa_out_proj_bias[6];
    Eigen::MatrixXf sa_linear1_weight[6];  // F x C
    Eigen::VectorXf sa_linear1_bias[6];
    Eigen::MatrixXf sa_linear2_weight[6];  // C x F
    Eigen::VectorXf sa_linear2_bias[6];
    Eigen::Tensor<float, 1> sa_norm1_weight[6];
    Eigen::Tensor<float, 1> sa_norm1_bias[6];
    Eigen::Tensor<float, 1> sa_norm2_weight[6];  // before the feed-forward block
    Eigen::Tensor<float, 1> sa_norm2_bias[6];
    Eigen::Tensor<float, 1> sa_norm_out_weight[6];
    Eigen::Tensor<float, 1> sa_norm_out_bias[6];
    Eigen::VectorXf sa_gamma_1_scale[6];
    Eigen::VectorXf sa_gamma_2_scale[6];

    Eigen::MatrixXf ca_in_proj_weight[4];
    Eigen::VectorXf ca_in_proj_bias[4];
    Eigen::MatrixXf ca_out_proj_weight[4];
    Eigen::VectorXf ca_out_proj_bias[4];
    Eigen::MatrixXf ca_linear1_weight[4];
    Eigen::VectorXf ca_linear1_bias[4];
    Eigen::MatrixXf ca_linear2_weight[4];
    Eigen::VectorXf ca_linear2_bias[4];
    Eigen::Tensor<float, 1> ca_norm1_weight[4];  // the queries' branch
    Eigen::Tensor<float, 1> ca_norm1_bias[4];
    Eigen::Tensor<float, 1> ca_norm2_weight[4];  // the attended branch
    Eigen::Tensor<float, 1> ca_norm2_bias[4];
    Eigen::Tensor<float, 1> ca_norm3_weight[4];  // before the feed-forward block
    Eigen::Tensor<float, 1> ca_norm3_bias[4];
    Eigen::Tensor<float, 1> ca_norm_out_weight[4];
    Eigen::Tensor<float, 1> ca_norm_out_bias[4];
    Eigen::VectorXf ca_gamma_1_scale[4];
    Eigen::VectorXf ca_gamma_2_scale[4];
};

// The 4-source transformer (width 512) and the 384 <-> 512 channel
// convolutions around it; the names without _t serve the frequency branch.
struct demucs_crosstransformer_4s final : crosstransformer_base {
    demucs_crosstransformer_4s();
    ~demucs_crosstransformer_4s() override;

    Eigen::Tensor<float, 3> channel_upsampler_weight;  // (512, 384, 1)
    Eigen::Tensor<float, 1> channel_upsampler_bias;
    Eigen::Tensor<float, 3> channel_downsampler_weight;  // (384, 512, 1)
    Eigen::Tensor<float, 1> channel_downsampler_bias;
    Eigen::Tensor<float, 3> channel_upsampler_t_weight;
    Eigen::Tensor<float, 1> channel_upsampler_t_bias;
    Eigen::Tensor<float, 3> channel_downsampler_t_weight;
    Eigen::Tensor<float, 1> channel_downsampler_t_bias;
};

// The 6-source transformer (width 384), which the stem separator never runs.
struct demucs_crosstransformer_6s final : crosstransformer_base {
    demucs_crosstransformer_6s();
    ~demucs_crosstransformer_6s() override;
};

namespace detail {

// Tensors of the given shape, every value zero.
Eigen::Tensor<float, 1> zeros1(long n);
Eigen::Tensor<float, 3> zeros3(long a, long b, long c);
Eigen::Tensor<float, 4> zeros4(long a, long b, long c, long d);

}  // namespace detail

// Source counts and their file magics.
inline constexpr unsigned kDemucs4sMagic = 0x646D6334u;
inline constexpr unsigned kDemucs6sMagic = 0x646D6336u;

// Levels 0 to 3 have 48, 96, 192, 384 channels; encoder i works at level i,
// decoder i at level 3 - i. DConv arrays are [branch][side][level][sub-block]:
// branch 0 frequency, 1 time; side 0 encoder, 1 decoder.
struct demucs_model {
    // Every tensor at its 4-source shape, zero; no transformer object.
    demucs_model();
    ~demucs_model();
    demucs_model(demucs_model const&) = delete;
    demucs_model& operator=(demucs_model const&) = delete;

    bool four_sources = false;  // set by the loader from the file's magic

    Eigen::Tensor<float, 3> encoder_conv_weight[4];  // (C, C_in, 8)
    Eigen::Tensor<float, 1> encoder_conv_bias[4];
    Eigen::Tensor<float, 3> encoder_rewrite_weight[4];  // (2C, C, 1)
    Eigen::Tensor<float, 1> encoder_rewrite_bias[4];
    Eigen::Tensor<float, 3> tencoder_conv_weight[4];
    Eigen::Tensor<float, 1> tencoder_conv_bias[4];
    Eigen::Tensor<float, 3> tencoder_rewrite_weight[4];
    Eigen::Tensor<float, 1> tencoder_rewrite_bias[4];
    Eigen::Tensor<float, 4> decoder_conv_tr_weight[4];  // (C, C/2 or 4 per source, 8, 1)
    Eigen::Tensor<float, 1> decoder_conv_tr_bias[4];
    Eigen::Tensor<float, 4> decoder_rewrite_weight[4];  // (2C, C, 3, 3)
    Eigen::Tensor<float, 1> decoder_rewrite_bias[4];
    Eigen::Tensor<float, 3> tdecoder_conv_tr_weight[4];  // (C, C/2 or 2 per source, 8)
    Eigen::Tensor<float, 1> tdecoder_conv_tr_bias[4];
    Eigen::Tensor<float, 3> tdecoder_rewrite_weight[4];  // (2C, C, 3)
    Eigen::Tensor<float, 1> tdecoder_rewrite_bias[4];

    Eigen::Tensor<float, 3> dconv_conv1_weight[2][2][4][2];  // (C/8, C, 3)
    Eigen::Tensor<float, 1> dconv_conv1_bias[2][2][4][2];
    Eigen::Tensor<float, 1> dconv_norm1_weight[2][2][4][2];
    Eigen::Tensor<float, 1> dconv_norm1_bias[2][2][4][2];
    Eigen::Tensor<float, 3> dconv_conv2_weight[2][2][4][2];  // (2C, C/8, 1)
    Eigen::Tensor<float, 1> dconv_conv2_bias[2][2][4][2];
    Eigen::Tensor<float, 1> dconv_norm2_weight[2][2][4][2];
    Eigen::Tensor<float, 1> dconv_norm2_bias[2][2][4][2];
    Eigen::Tensor<float, 1> dconv_scale[2][2][4][2];

    Eigen::MatrixXf freq_emb_weight;  // 512 frequency rows x 48 channels

    // Destroyed first, as the last member.
    std::unique_ptr<crosstransformer_base> crosstransformer;
};

}  // namespace demucs
