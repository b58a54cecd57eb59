#pragma once
// Every learned parameter of the Demucs v3 hybrid network: a frequency and a
// time U-Net that merge at the two deepest encoder levels (encoder 4 of the
// frequency branch takes the time branch's level 4 in, encoder 5 is shared),
// with a bidirectional LSTM and a local attention inside those two levels'
// residual branches, and no transformer. Nothing in the program selects this
// model kind: the stem separator loads v4 files only.
//
// A plain record of float tensors, each allocated at its final shape and zero
// by the constructor, filled by load_demucs_v3_model and only read afterwards.
// Channel widths C: 48, 96, 192, 384 at levels 0 to 3, 768 at 4, 1536 at 5;
// the residual branches' hidden width H is C / 4. Deep level l is encoder 4 + l.

#include <Eigen/Core>
#include <unsupported/Eigen/CXX11/Tensor>

namespace demucs_v3 {

inline constexpr unsigned kDemucsV3Magic = 0x646D6333u;

struct demucs_v3_model {
    // Every field at its shape, zero.
    demucs_v3_model();
    ~demucs_v3_model();
    demucs_v3_model(demucs_v3_model const&) = delete;
    demucs_v3_model& operator=(demucs_v3_model const&) = delete;

    // Levels 0 to 3 of both encoder branches.
    Eigen::Tensor<float, 3> encoder_conv_weight[4];  // (C, C_in, 8)
    Eigen::Tensor<float, 1> encoder_conv_bias[4];
    Eigen::Tensor<float, 3> encoder_rewrite_weight[4];  // (2C, C, 1)
    Eigen::Tensor<float, 1> encoder_rewrite_bias[4];
    Eigen::Tensor<float, 3> tencoder_conv_weight[4];
    Eigen::Tensor<float, 1> tencoder_conv_bias[4];
    Eigen::Tensor<float, 3> tencoder_rewrite_weight[4];
    Eigen::Tensor<float, 1> tencoder_rewrite_bias[4];
    // [branch][level][sub-block]; branch 0 frequency, 1 time.
    Eigen::Tensor<float, 3> dconv_conv1_weight[2][4][2];  // (H, C, 3)
    Eigen::Tensor<float, 1> dconv_conv1_bias[2][4][2];
    Eigen::Tensor<float, 1> dconv_norm1_weight[2][4][2];
    Eigen::Tensor<float, 1> dconv_norm1_bias[2][4][2];
    Eigen::Tensor<float, 3> dconv_conv2_weight[2][4][2];  // (2C, H, 1)
    Eigen::Tensor<float, 1> dconv_conv2_bias[2][4][2];
    Eigen::Tensor<float, 1> dconv_norm2_weight[2][4][2];
    Eigen::Tensor<float, 1> dconv_norm2_bias[2][4][2];
    Eigen::Tensor<float, 1> dconv_scale[2][4][2];

    // The deepest encoder levels; [l] is the deep level.
    Eigen::Tensor<float, 3> tencoder_4_conv_weight;  // (768, 384, 8)
    Eigen::Tensor<float, 1> tencoder_4_conv_bias;
    Eigen::Tensor<float, 4> encoder_4_conv_weight;  // (768, 384, 8, 1)
    Eigen::Tensor<float, 3> encoder_5_conv_weight;  // (1536, 768, 4)
    Eigen::Tensor<float, 1> encoder_4_5_conv_bias[2];
    Eigen::Tensor<float, 1> encoder_4_5_norm1_weight[2];
    Eigen::Tensor<float, 1> encoder_4_5_norm1_bias[2];
    Eigen::Tensor<float, 3> encoder_4_5_rewrite_weight[2];  // (2C, C, 1)
    Eigen::Tensor<float, 1> encoder_4_5_rewrite_bias[2];
    Eigen::Tensor<float, 1> encoder_4_5_norm2_weight[2];
    Eigen::Tensor<float, 1> encoder_4_5_norm2_bias[2];

    // Residual branches of the deep levels, [l][sub-block]; the LSTM's
    // [l][sub-block][layer][direction], direction 0 forward, 1 backward. The
    // LSTM's rows hold the gates input, forget, cell, output, H rows each.
    Eigen::Tensor<float, 3> deep_dconv_conv1_weight[2][2];  // (H, C, 3)
    Eigen::Tensor<float, 1> deep_dconv_conv1_bias[2][2];
    Eigen::Tensor<float, 1> deep_dconv_norm1_weight[2][2];
    Eigen::Tensor<float, 1> deep_dconv_norm1_bias[2][2];
    Eigen::MatrixXf deep_lstm_weight_ih[2][2][2][2];  // 4H x H (layer 0), 4H x 2H (layer 1)
    Eigen::MatrixXf deep_lstm_bias_ih[2][2][2][2];    // 4H x 1
    Eigen::MatrixXf deep_lstm_weight_hh[2][2][2][2];  // 4H x H
    Eigen::MatrixXf deep_lstm_bias_hh[2][2][2][2];    // 4H x 1
    Eigen::MatrixXf deep_lstm_linear_weight[2][2];    // H x 2H
    Eigen::VectorXf deep_lstm_linear_bias[2][2];      // H
    Eigen::Tensor<float, 3> deep_attn_content_weight[2][2];  // (H, H, 1)
    Eigen::Tensor<float, 1> deep_attn_content_bias[2][2];
    Eigen::Tensor<float, 3> deep_attn_query_weight[2][2];
    Eigen::Tensor<float, 1> deep_attn_query_bias[2][2];
    Eigen::Tensor<float, 3> deep_attn_key_weight[2][2];
    Eigen::Tensor<float, 1> deep_attn_key_bias[2][2];
    Eigen::Tensor<float, 3> deep_attn_query_decay_weight[2][2];  // (16, H, 1)
    Eigen::Tensor<float, 1> deep_attn_query_decay_bias[2][2];
    Eigen::Tensor<float, 3> deep_attn_proj_weight[2][2];
    Eigen::Tensor<float, 1> deep_attn_proj_bias[2][2];
    Eigen::Tensor<float, 3> deep_dconv_conv2_weight[2][2];  // (2C, H, 1)
    Eigen::Tensor<float, 1> deep_dconv_conv2_bias[2][2];
    Eigen::Tensor<float, 1> deep_dconv_norm2_weight[2][2];
    Eigen::Tensor<float, 1> deep_dconv_norm2_bias[2][2];
    Eigen::Tensor<float, 1> deep_dconv_scale[2][2];

    // Decoders: frequency decoders 2 to 5 at [i - 2], time decoders 1 to 4 at [i - 1].
    Eigen::Tensor<float, 4> decoder_conv_tr_weight[4];  // (C, C / 2 or 16, 8, 1)
    Eigen::Tensor<float, 3> tdecoder_conv_tr_weight[4];  // (C, C / 2 or 8, 8)
    Eigen::Tensor<float, 1> decoder_conv_tr_bias[4];
    Eigen::Tensor<float, 1> tdecoder_conv_tr_bias[4];
    Eigen::Tensor<float, 4> decoder_rewrite_weight[4];  // (2C, C, 3, 3)
    Eigen::Tensor<float, 3> tdecoder_rewrite_weight[4];  // (2C, C, 3)
    Eigen::Tensor<float, 1> decoder_rewrite_bias[4];
    Eigen::Tensor<float, 1> tdecoder_rewrite_bias[4];
    // The shared decoder 0 and frequency decoder 1, [i] for decoder i.
    Eigen::Tensor<float, 3> decoder_0_conv_tr_weight;  // (1536, 768, 4)
    Eigen::Tensor<float, 4> decoder_1_conv_tr_weight;  // (768, 384, 8, 1)
    Eigen::Tensor<float, 1> decoder_0_1_conv_tr_bias[2];
    Eigen::Tensor<float, 1> decoder_0_1_norm2_weight[2];
    Eigen::Tensor<float, 1> decoder_0_1_norm2_bias[2];
    Eigen::Tensor<float, 3> decoder_0_rewrite_weight;  // (3072, 1536, 3)
    Eigen::Tensor<float, 4> decoder_1_rewrite_weight;  // (1536, 768, 3, 3)
    Eigen::Tensor<float, 1> decoder_0_1_rewrite_bias[2];
    Eigen::Tensor<float, 1> decoder_0_1_norm1_weight[2];
    Eigen::Tensor<float, 1> decoder_0_1_norm1_bias[2];
    // Time decoder 0: its transposed convolution and the norm after it.
    Eigen::Tensor<float, 3> tdecoder_0_conv_tr_weight;  // (768, 384, 8)
    Eigen::Tensor<float, 1> tdecoder_0_conv_tr_bias;
    Eigen::Tensor<float, 1> tdecoder_0_norm2_weight;
    Eigen::Tensor<float, 1> tdecoder_0_norm2_bias;

    Eigen::MatrixXf freq_emb_weight;  // 512 frequency rows x 48 channels
};

}  // namespace demucs_v3
