#pragma once
// The short-time Fourier transform of the Demucs frequency branch and its
// inverse: 4096-point frames at hop 1024 under a periodic Hann window, 2048
// samples mirrored at each end (the edge sample repeated), 2049 bins per
// frame scaled by 1/64. istft after stft gives the signal back to single
// precision at every sample. Both work in place on buffers built once for a
// signal length; calls on different buffers may run at the same time.

#include <complex>
#include <vector>

#include <Eigen/Core>
#include <unsupported/Eigen/CXX11/Tensor>

namespace demucs {

struct stft_buffers {
    explicit stft_buffers(int n);
    ~stft_buffers();

    int frame_count;  // n / 1024 + 1
    int bin_count;    // 2049
    int half_window;  // 2048 mirrored samples at each end

    Eigen::MatrixXf signal;              // 2 x n: input of stft, output of istft
    std::vector<float> window;           // 4096: 0.5 (1 - cos(2 pi k / 4096)), exactly 0 at k = 0
    std::vector<float> window_envelope;  // (n / 1024) 1024 + 4096: the frames' squared windows summed
    std::vector<float> pad_head;         // 2048, scratch
    std::vector<float> pad_tail;         // 2048, scratch
    std::vector<float> padded_in;        // n + 4096: one channel with its mirrored ends
    std::vector<float> padded_out;       // n + 4096: one channel's overlap-add
    std::vector<float> frame;            // 4096: one windowed frame
    std::vector<float> frame_out;        // frame_count x 4096: the inverse's weighted frames
    std::vector<std::vector<std::complex<float>>> frame_spectra;  // frame_count x 2049
    Eigen::Tensor<std::complex<float>, 3> spectrogram;             // (2, 2049, frame_count): channel, bin, frame
};

// signal -> spectrogram.
void stft(stft_buffers& buffers);
// spectrogram -> signal.
void istft(stft_buffers& buffers);

}  // namespace demucs
