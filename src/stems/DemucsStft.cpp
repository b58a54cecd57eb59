/*
 * Turns a two-channel signal into a complex spectrogram and back, using buffers sized once for the
 * signal length. The forward pass mirrors the ends, windows each frame and transforms it; the
 * inverse transforms each frame back, weights it, and then sums the overlapping frames per sample.
 * The channels go one after the other because they share the padded and per-frame buffers, while
 * the frames of one channel are spread over the thread pool. Within a pass, each piece writes just
 * its own frames or its own range of samples, so no locking is needed.
 */
#include "stems/DemucsStft.h"

#include <algorithm>
#include <cmath>

#include <unsupported/Eigen/FFT>

#include "stems/kernels/ThreadPool.h"

namespace {

constexpr int kFft = 4096;
constexpr int kHop = 1024;

// Mirrors the two ends of padded_in around the signal copied into its middle.
void pad_signal(demucs::stft_buffers& b) {
    // The signal must have at least 2048 samples, or the mirrored ranges would reach past it. Its
    // first sample, at index 2048, is mirrored to 2047, and the one at 4095 to 0.
    int const pad = b.half_window;
    std::size_t const len = b.padded_in.size();
    std::copy(b.padded_in.begin() + pad, b.padded_in.begin() + 2 * pad, b.pad_head.begin());
    std::copy(b.padded_in.end() - 2 * pad, b.padded_in.end() - pad, b.pad_tail.begin());
    std::reverse(b.pad_head.begin(), b.pad_head.end());
    std::reverse(b.pad_tail.begin(), b.pad_tail.end());
    std::copy(b.pad_head.begin(), b.pad_head.end(), b.padded_in.begin());
    std::copy(b.pad_tail.begin(), b.pad_tail.end(), b.padded_in.begin() + static_cast<long>(len) - pad);
}

// Unscaled leaves the division by 4096 to istft, and HalfSpectrum keeps the 2049 bins that
// determine a real frame. Each piece builds its own object, since Eigen's FFT keeps plans and work
// buffers that a transform changes.
Eigen::FFT<float> get_fft_cfg() {
    Eigen::FFT<float> fft;
    fft.SetFlag(Eigen::FFT<float>::Unscaled);
    fft.SetFlag(Eigen::FFT<float>::HalfSpectrum);
    fft.SetFlag(Eigen::FFT<float>::Speedy);
    return fft;
}

}  // namespace

namespace demucs {

// For n = 10000 there are 9 + 1 = 10 frames, the last covering 9216 to 13311, so the envelope has
// 13312 entries while the padded buffers have 14096. The signal ends at 12048, inside the covered
// part. frame_count and bin_count are declared first because later members take their sizes from
// them.
stft_buffers::stft_buffers(int n)
    : frame_count(n / kHop + 1),
      bin_count(kFft / 2 + 1),
      half_window(kFft / 2),
      signal(2, n),
      window(kFft),
      window_envelope(static_cast<std::size_t>(n / kHop) * kHop + kFft, 0.0f),
      pad_head(kFft / 2, 0.0f),
      pad_tail(kFft / 2, 0.0f),
      padded_in(static_cast<std::size_t>(n) + kFft, 0.0f),
      padded_out(static_cast<std::size_t>(n) + kFft, 0.0f),
      frame(kFft, 0.0f),
      frame_out(static_cast<std::size_t>(frame_count) * kFft, 0.0f),
      frame_spectra(static_cast<std::size_t>(frame_count),
                    std::vector<std::complex<float>>(static_cast<std::size_t>(bin_count))),
      spectrogram(2, bin_count, frame_count) {
    window[0] = 0.0f;
    for (int i = 1; i < kFft; ++i)
        window[static_cast<std::size_t>(i)] =
            (1.0f - std::cos(static_cast<float>(i) * 6.2831855f * (1.0f / 4096.0f))) * 0.5f;
    // The window is squared because it is applied twice, once in stft and once in istft. Where
    // four frames overlap the sum is 1.5.
    for (int k = 0; k < frame_count; ++k)
        for (int j = 0; j < kFft; ++j) {
            std::size_t const t = static_cast<std::size_t>(kHop) * static_cast<std::size_t>(k) + static_cast<std::size_t>(j);
            if (t < window_envelope.size()) {
                float const w = window[static_cast<std::size_t>(j)];
                window_envelope[t] = std::fma(w, w, window_envelope[t]);
            }
        }
}

stft_buffers::~stft_buffers() = default;

// The frames are independent: they run in pieces on the pool, each piece with
// its own transform and scratch, and give the values they give one by one.
// The overlap-add sums each sample's frames in frame order, as one pass would.

void stft(stft_buffers& b) {
    long const n = b.signal.cols();
    ThreadPool& pool = ThreadPool::get();
    for (int c = 0; c < 2; ++c) {
        // Eigen stores the matrix by column, so a channel is strided; the copy makes it
        // contiguous.
        Eigen::VectorXf const row = b.signal.row(c).transpose();
        std::copy(row.data(), row.data() + n, b.padded_in.begin() + b.half_window);
        pad_signal(b);
        pool.run(b.frame_count, [&](int f0, int f1) {
            Eigen::FFT<float> fft = get_fft_cfg();
            std::vector<float> frame(kFft);
            for (int f = f0; f < f1; ++f) {
                float const* in = b.padded_in.data() + static_cast<std::size_t>(kHop) * static_cast<std::size_t>(f);
                for (int k = 0; k < kFft; ++k)
                    frame[static_cast<std::size_t>(k)] = in[k] * b.window[static_cast<std::size_t>(k)];
                auto& spectrum = b.frame_spectra[static_cast<std::size_t>(f)];
                fft.fwd(spectrum, frame);
                spectrum.resize(static_cast<std::size_t>(b.bin_count));
                // 1/64 is 1 / sqrt(4096), which keeps the transform's energy scale; istft
                // multiplies by 64 to undo it.
                for (int k = 0; k < b.bin_count; ++k)
                    b.spectrogram(c, k, f) = spectrum[static_cast<std::size_t>(k)] * (1.0f / 64.0f);
            }
        });
    }
}

void istft(stft_buffers& b) {
    long const n = b.signal.cols();
    ThreadPool& pool = ThreadPool::get();
    long const out_length = static_cast<long>(b.padded_out.size());
    for (int c = 0; c < 2; ++c) {
        // Each frame goes to its own stretch of frame_out instead of being added at once, since
        // neighbouring frames share samples and may run on different threads.
        pool.run(b.frame_count, [&](int f0, int f1) {
            Eigen::FFT<float> fft = get_fft_cfg();
            std::vector<float> frame(kFft);
            for (int f = f0; f < f1; ++f) {
                auto& spectrum = b.frame_spectra[static_cast<std::size_t>(f)];
                spectrum.resize(static_cast<std::size_t>(b.bin_count));
                for (int k = 0; k < b.bin_count; ++k)
                    spectrum[static_cast<std::size_t>(k)] = b.spectrogram(c, k, f) * 64.0f;
                fft.inv(frame, spectrum);
                frame.resize(kFft);
                std::size_t const at = static_cast<std::size_t>(kHop) * static_cast<std::size_t>(f);
                float* out = b.frame_out.data() + static_cast<std::size_t>(kFft) * static_cast<std::size_t>(f);
                for (int j = 0; j < kFft; ++j) {
                    std::size_t const t = at + static_cast<std::size_t>(j);
                    // Applies the window a second time, undoes the unscaled transform and divides
                    // by the summed squared windows. The small constant matters at padded sample
                    // 0, where just frame 0 reaches and its window is 0.
                    out[j] = (frame[static_cast<std::size_t>(j)] * b.window[static_cast<std::size_t>(j)] *
                              (1.0f / 4096.0f)) /
                             (b.window_envelope[t] + 1e-8f);
                }
            }
        });
        // Sample t takes frames (t - 4096) / 1024 + 1 to t / 1024, the lower ones first.
        int const blocks = static_cast<int>((out_length + kHop - 1) / kHop);
        pool.run(blocks, [&](int h0, int h1) {
            for (long t = static_cast<long>(h0) * kHop, end = std::min(out_length, static_cast<long>(h1) * kHop);
                 t < end; ++t) {
                // Sample 5000 takes frames 1 to 4. The test for t below 4096 is needed because
                // integer division rounds towards zero: t = 4000 would give 1 and lose frame 0.
                // Past the last frame's end first exceeds last, and the sample stays 0.
                long const first = t < kFft ? 0 : (t - kFft) / kHop + 1;
                long const last = std::min<long>(b.frame_count - 1, t / kHop);
                float v = 0.0f;
                for (long f = first; f <= last; ++f)
                    v += b.frame_out[static_cast<std::size_t>(kFft * f + (t - kHop * f))];
                b.padded_out[static_cast<std::size_t>(t)] = v;
            }
        });
        // Drops the mirrored samples at both ends.
        for (long t = 0; t < n; ++t)
            b.signal(c, t) = b.padded_out[static_cast<std::size_t>(b.half_window + t)];
    }
}

}  // namespace demucs
