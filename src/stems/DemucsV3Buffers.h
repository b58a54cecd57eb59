#pragma once
// Every tensor of one segment's pass through the v3 network, built once per
// call of the driver and reused for each segment. The branch tensors have the
// shapes of a 343,980-sample segment (336 frames); the encoders replace the
// contents and shape of what they write, each decoder cuts its result to the
// length its output already holds along its branch's axis.

#include <complex>

#include <Eigen/Core>
#include <unsupported/Eigen/CXX11/Tensor>

#include "stems/kernels/Arena.h"

namespace demucs_v3 {

struct demucs_v3_segment_buffers {
    // The v3 path passes (2, 343980, 4).
    demucs_v3_segment_buffers(int nb_channels, int segment_length, int nb_sources);

    int segment_length;  // S
    int spec_frames;     // ceil(S / 1024) in single precision: 336
    int pad_left;        // 1536 mirrored columns before the segment
    int pad_right;       // spec_frames 1024 - S + 1536: 1620
    int padded_length;   // spec_frames 1024 + 3072: the STFT buffers' length
    int stft_frames;     // S / 1024 + 1: 336
    int stft_bins;       // 2049

    Eigen::MatrixXf mix;                       // 2 x S: the input
    Eigen::Tensor<float, 3> sources_out;       // (4, 2, S): the result
    Eigen::MatrixXf mix_padded;                // 2 x padded_length
    Eigen::Tensor<std::complex<float>, 3> z;  // (2, 2049, 336)
    Eigen::Tensor<float, 3> x;                 // (4, 2048, 336): real, imaginary of channel 0, then of channel 1
    Eigen::Tensor<float, 3> freq_out;          // (16, 2048, 336)
    Eigen::Tensor<float, 3> freq_0, freq_1, freq_2, freq_3, freq_4;
    Eigen::Tensor<float, 3> shared_5;  // (1, 1536, 168)
    Eigen::Tensor<float, 3> time_in;   // (1, 2, S)
    Eigen::Tensor<float, 3> time_out;  // (1, 8, S)
    Eigen::Tensor<float, 3> time_0, time_1, time_2, time_3, time_4;
    Eigen::Tensor<float, 3> freq_skip_0, freq_skip_1, freq_skip_2, freq_skip_3, freq_skip_4;
    Eigen::Tensor<float, 3> time_skip_0, time_skip_1, time_skip_2, time_skip_3;

    // The deep residual branches' LSTM state, [deep level][sub-block][LSTM
    // layer][direction] (lstm_out without the direction); deep level 0 has H
    // = 192 and T = 336, level 1 H = 384 and T = 168. Zero whenever a deep
    // sub-block starts: its end zeroes them again.
    Eigen::MatrixXf lstm_dir_out[2][2][2][2];  // T x H
    Eigen::MatrixXf lstm_hidden[2][2][2][2];   // H x 1
    Eigen::MatrixXf lstm_cell[2][2][2][2];     // H x 1
    Eigen::MatrixXf lstm_out[2][2][2];         // T x 2H: forward, then backward

    // The local attention's tables.
    Eigen::VectorXi attn_offsets;             // 0 ... 335
    Eigen::MatrixXi attn_offset_diff;         // (i, j) = i - j
    Eigen::VectorXf attn_decay_rates;         // 1, 2, 3, 4
    Eigen::Tensor<float, 2> attn_decay_kernel;  // (4, 336): (f, d) = -(f + 1) d / 2

    // The intermediates of encoders and decoders 0 to 3, kept from segment to segment.
    demucs::tensor_arena arena;
};

}  // namespace demucs_v3
