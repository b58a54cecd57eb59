#pragma once
// One 343,980-sample stereo segment through the v4 network: the spectrogram
// and the waveform of the segment, each normalised, go down four encoders per
// branch, through the channel samplers and the cross-transformer, and up four
// decoders with the encoders' skips; the frequency output becomes a waveform
// again by the inverse transform and is added to the time output, source by
// source. Every step reports progress, where a run can be cancelled.

#include <functional>
#include <string>

#include <Eigen/Core>
#include <unsupported/Eigen/CXX11/Tensor>

#include "stems/DemucsModel.h"
#include "stems/DemucsStft.h"
#include "stems/kernels/Arena.h"

namespace demucs {

// Every tensor of one segment's pass, built once per segment worker and
// reused (about 277 MiB for 4 sources, and the arena's buffers, about 126
// MiB). The network's shapes are fixed; only the mix, the result and the
// padded lengths follow the segment length.
struct demucs_segment_buffers {
    demucs_segment_buffers(int segment_length, int sources);

    int segment_length;  // S
    int spec_frames;     // ceil(S / 1024): 336
    int pad_left;        // 1536 mirrored columns before the segment
    int pad_right;       // spec_frames 1024 - S + 1536: 1620
    int padded_length;   // spec_frames 1024 + 3072: the STFT buffers' length
    int stft_frames;     // S / 1024 + 1: 336 frames kept
    int stft_bins;       // 2049

    Eigen::MatrixXf mix;                 // 2 x S: the input
    Eigen::Tensor<float, 3> sources_out;  // (J, 2, S): the result
    Eigen::MatrixXf mix_padded;          // 2 x padded_length
    Eigen::Tensor<std::complex<float>, 3> z;  // (2, 2049, 336)
    Eigen::Tensor<float, 3> x;         // (4, 2048, 336): real, imaginary of channel 0, then of channel 1
    Eigen::Tensor<float, 3> freq_out;  // (4J, 2048, 336)
    Eigen::Tensor<float, 3> freq_0, freq_1, freq_2, freq_3;  // encoder outputs, later the decoders'
    Eigen::Tensor<float, 3> freq_3_wide;                     // the bottleneck at 512 channels
    Eigen::Tensor<float, 3> time_in;                         // (1, 2, S)
    Eigen::Tensor<float, 3> time_out;                        // (1, 2J, S)
    Eigen::Tensor<float, 3> time_0, time_1, time_2, time_3;
    Eigen::Tensor<float, 3> time_3_wide;
    Eigen::Tensor<float, 3> freq_skip_0, freq_skip_1, freq_skip_2, freq_skip_3;
    Eigen::Tensor<float, 3> time_skip_0, time_skip_1, time_skip_2, time_skip_3;
    // Every intermediate of the layers: made during the first segment, lent
    // again to every later one.
    tensor_arena arena;
};

// Reads buffers.mix and fills buffers.sources_out; everything else in buffers
// and stft (built for buffers.padded_length) is scratch. progress gets
// offset + span k / 26 and the stage's text (29 own reports for 4 sources,
// the transformer's 13 among them); what it throws leaves at once.
void model_inference(demucs_model const& model, demucs_segment_buffers& buffers, stft_buffers& stft,
                     std::function<void(float, std::string const&)> progress, float offset, float span);

// The steps of a segment's pass that both model kinds share. The spectrogram
// of mix mirrored by pad_left and pad_right columns (through mix_padded and
// stft) into z, frames 2 to 2 + z's frames - 1.
void segment_spectrogram(Eigen::MatrixXf const& mix, Eigen::MatrixXf& mix_padded, int pad_left, int pad_right,
                         stft_buffers& stft, Eigen::Tensor<std::complex<float>, 3>& z);
// x (2c, f, t) = the real part of z (c, f, t), x (2c + 1, f, t) the imaginary
// part, for the bins x holds (the top bin of z dropped).
void spectrogram_channels(Eigen::Tensor<std::complex<float>, 3> const& z, Eigen::Tensor<float, 3>& x);
// x = (x - mean) / (deviation + 1e-5) in place, the deviation's squares over
// the count less one; mean and deviation are returned for the way back.
void normalise_input(Eigen::Tensor<float, 3>& x, float& mean, float& deviation);
// freq (48, 512, T) gets twice the embedding (512 rows x 48 channels) on every frame.
void add_frequency_embedding(Eigen::Tensor<float, 3>& freq, Eigen::MatrixXf const& embedding);

// dst (2 x (left + m + right), already sized) = src (2 x m) with left and
// right columns mirrored around it, the edge column repeated. left and right
// are at most m.
void mirror_pad(Eigen::MatrixXf& dst, Eigen::MatrixXf const& src, int left, int right);

}  // namespace demucs
