// The Demucs spectrogram transform against a direct DFT of its mirrored,
// windowed frames, and back; the padding helpers of the forward pass.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "stems/DemucsForward.h"
#include "stems/DemucsInference.h"
#include "stems/DemucsStft.h"
#include "stems/kernels/PoolProbe.h"
#include "stems/kernels/TestData.h"

namespace demucs {
namespace {

TEST(DemucsStft, BuffersForALength) {
    struct Case {
        int n, frames;
    } const cases[] = {{1024 * 5, 6}, {1024 * 5 + 1023, 6}, {4096, 5}, {336 * 1024 + 3072, 340}};
    for (Case const& c : cases) {
        stft_buffers b(c.n);
        // The count is n / 1024 rounded down, plus 1: 6143 samples still give 6 frames, and 336 *
        // 1024 + 3072 = 339 * 1024 gives 340.
        EXPECT_EQ(b.frame_count, c.frames) << c.n;
        EXPECT_EQ(b.padded_in.size(), static_cast<std::size_t>(c.n) + 4096) << c.n;
        EXPECT_EQ(b.padded_out.size(), static_cast<std::size_t>(c.n) + 4096) << c.n;
        // The envelope stops where the last frame does, at (frames - 1) * 1024 + 4096. For n =
        // 6143 that is 9216, short of the 10239 padded samples.
        EXPECT_EQ(b.window_envelope.size(), static_cast<std::size_t>(c.n / 1024 * 1024 + 4096)) << c.n;
        EXPECT_EQ(b.spectrogram.dimensions(), (Eigen::array<long, 3>{2, 2049, c.frames})) << c.n;
    }
    // Nine frames start at 0, 1024, ..., 8192. Position 3072 is the first that four of them cover,
    // so the sums below begin there.
    stft_buffers b(8192);
    EXPECT_EQ(b.window[0], 0.0f);
    EXPECT_EQ(b.window[2048], 1.0f);
    EXPECT_FLOAT_EQ(b.window[1024], 0.5f);
    // Four squared periodic Hann windows at hop 1024 add up to 1.5.
    for (std::size_t t : {3072u, 4000u, 5000u, 8191u})
        EXPECT_NEAR(b.window_envelope[t], 1.5f, 1e-6f) << t;
}

TEST(DemucsStft, TheEndsAreMirroredWithTheEdgeSampleRepeated) {
    int const n = 5000;
    stft_buffers b(n);
    // Sample t holds t + 1, so a value found in the padding names the sample it was copied from.
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t < n; ++t)
            b.signal(c, t) = static_cast<float>(t + 1);
    stft(b);
    // padded_in holds channel 1 now: ..., 3, 2, 1, 1, 2, 3, ... and ..., n - 1, n, n, n - 1, ...
    std::vector<float> const head(b.padded_in.begin() + 2045, b.padded_in.begin() + 2051);
    // Position 2048 is sample 0, so the six values run from sample -3, mirrored to sample 2, up to
    // sample 2.
    EXPECT_EQ(head, (std::vector<float>{3, 2, 1, 1, 2, 3}));
    std::vector<float> const tail(b.padded_in.begin() + n + 2046, b.padded_in.begin() + n + 2050);
    EXPECT_EQ(tail, (std::vector<float>{n - 1, n, n, n - 1}));
    // The outermost positions reach 2048 samples inward: position 0 mirrors sample 2047, and
    // position n + 4095 mirrors sample n - 2048. Both hold their sample's number plus 1.
    EXPECT_EQ(b.padded_in[0], 2048.0f);
    EXPECT_EQ(b.padded_in[static_cast<std::size_t>(n) + 4095], static_cast<float>(n - 2047));
}

TEST(DemucsStft, FramesAgainstADirectDft) {
    int const n = 6000;
    stft_buffers b(n);
    test::Random r(37);
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t < n; ++t)
            b.signal(c, t) = r.next();
    Eigen::MatrixXf const signal = b.signal;
    stft(b);
    auto mirrored = [&](int c, long p) {  // the padded channel at position p
        long const t = p - 2048;
        // Sample -1 maps to 0 and sample n to n - 1, so the edge appears twice. With n = 6000, t =
        // 6001 reads sample 5998.
        long const s = t < 0 ? -1 - t : t >= n ? 2 * n - 1 - t : t;
        return static_cast<double>(signal(c, s));
    };
    double worst = 0, peak = 0;
    // Frame 0 starts in the left mirror, frame 2 covers samples 0 to 4095 without any mirroring,
    // and the last of the 6 frames covers samples 3072 to 7167 and so runs into the right mirror.
    for (int c : {0, 1})
        for (int f : {0, 2, b.frame_count - 1})
            for (int k = 0; k < 2049; k += (k < 8 || k > 2040 ? 1 : 61)) {
                std::complex<double> sum = 0;
                for (int j = 0; j < 4096; ++j) {
                    double const w = 0.5 * (1.0 - std::cos(2.0 * M_PI * j / 4096.0));
                    sum += mirrored(c, 1024L * f + j) * w * std::polar(1.0, -2.0 * M_PI * k * j / 4096.0);
                }
                // 64 is the square root of 4096, the orthonormal scaling of a DFT of this length.
                sum /= 64.0;  // every bin, DC and the highest included
                std::complex<float> const ours = b.spectrogram(c, k, f);
                worst = std::max(worst, std::abs(std::complex<double>(ours) - sum));
                peak = std::max(peak, std::abs(sum));
            }
    // The error is taken against the largest bin compared, because a bin near zero would make its
    // own relative error meaningless.
    EXPECT_LE(worst / peak, 1e-5);
}

TEST(DemucsStft, TheInverseGivesTheSignalBack) {
    int const n = 9000;
    stft_buffers b(n);
    test::Random r(41);
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t < n; ++t)
            b.signal(c, t) = r.next();
    // The inverse writes its result into b.signal, so the input has to be kept apart for the
    // comparison.
    Eigen::MatrixXf const signal = b.signal;
    stft(b);
    istft(b);
    EXPECT_LE((b.signal - signal).cwiseAbs().maxCoeff(), 2e-6f) << "every sample, the first and last 2048 included";
    Eigen::MatrixXf const once = b.signal;
    // A second inverse without a new forward pass must give equal values, so istft may neither
    // alter the spectrogram nor add onto what the first call left behind.
    istft(b);
    EXPECT_EQ(b.signal, once) << "the spectrogram is read again each time";

    // The buffers still hold the random signal's results here. Exact zeros show that neither
    // direction carries them over.
    b.signal.setZero();
    stft(b);
    Eigen::Tensor<float, 0> const largest = b.spectrogram.abs().maximum();
    EXPECT_EQ(largest(), 0.0f);
    istft(b);
    EXPECT_EQ(b.signal.cwiseAbs().maxCoeff(), 0.0f);
}

TEST(DemucsStft, EveryPoolSizeGivesTheSameBits) {
    // The frames run in pieces on the pool; the overlap-add keeps the frames' order.
    int const n = 20000;
    test::Random r(43);
    Eigen::MatrixXf signal(2, n);
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t < n; ++t)
            signal(c, t) = r.next();
    Eigen::Tensor<std::complex<float>, 3> first_spectrum;
    Eigen::MatrixXf first_back;
    for (int threads : {1, 3, 4}) {
        SCOPED_TRACE(threads);
        test::use_pool(threads);
        stft_buffers b(n);
        b.signal = signal;
        stft(b);
        // Both stages are compared, so a difference shows whether it arose in the forward or in
        // the inverse transform.
        Eigen::Tensor<std::complex<float>, 3> const spectrum = b.spectrogram;
        istft(b);
        // The single-threaded round comes first and becomes the reference for the other two.
        if (first_back.size() == 0) {
            first_spectrum = spectrum;
            first_back = b.signal;
            continue;
        }
        // The comparison has no tolerance. Float addition depends on its order, so adding frames
        // as threads finish them could change the last bits.
        Eigen::Tensor<bool, 0> const same = (spectrum == first_spectrum).all();
        EXPECT_TRUE(same());
        EXPECT_EQ(b.signal, first_back);
    }
}

TEST(DemucsPadding, MirrorAndZeros) {
    Eigen::MatrixXf src(2, 3);
    src << 1, 2, 3, 4, 5, 6;
    Eigen::MatrixXf dst(2, 7);
    mirror_pad(dst, src, 2, 2);
    Eigen::MatrixXf expected(2, 7);
    expected << 2, 1, 1, 2, 3, 3, 2, 5, 4, 4, 5, 6, 6, 5;
    EXPECT_EQ(dst, expected);

    Eigen::MatrixXf zeros(2, 8);
    // The filler 9 would remain visible in any margin column that the padding failed to write.
    zeros.setConstant(9.0f);
    // Five spare columns split into 2 on the left and 3 on the right; the returned pair has the
    // right-hand count first.
    EXPECT_EQ(center_zero_pad(zeros, src, 5), (std::pair<int, int>{3, 2}));
    Eigen::MatrixXf centred(2, 8);
    centred << 0, 0, 1, 2, 3, 0, 0, 0, 0, 0, 4, 5, 6, 0, 0, 0;
    EXPECT_EQ(zeros, centred);
}

TEST(DemucsPadding, SegmentBuffers) {
    demucs_segment_buffers const b(343980, 4);
    // 343980 / 1024 rounds up to 336 frames. These span 344064 samples, 84 more than the segment,
    // and the right pad takes the 84 on top of 1536: 1620.
    EXPECT_EQ(b.spec_frames, 336);
    EXPECT_EQ(b.pad_left, 1536);
    EXPECT_EQ(b.pad_right, 1620);
    EXPECT_EQ(b.padded_length, 336 * 1024 + 3072);
    // Four fewer than the 340 frames that stft_buffers makes for the same padded length.
    EXPECT_EQ(b.stft_frames, 336);
    EXPECT_EQ(b.sources_out.dimensions(), (Eigen::array<long, 3>{4, 2, 343980}));
    // The first dimension is 4 per source: 16 for four sources, 24 for six.
    EXPECT_EQ(b.freq_out.dimensions(), (Eigen::array<long, 3>{16, 2048, 336}));
    EXPECT_EQ(b.time_out.dimensions(), (Eigen::array<long, 3>{1, 8, 343980}));
    EXPECT_EQ(demucs_segment_buffers(343980, 6).freq_out.dimension(0), 24);
}

}  // namespace
}  // namespace demucs
