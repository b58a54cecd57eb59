/*
 * Separates a stereo signal into four stereo sources by running the network on overlapping pieces
 * of fixed size. demucs_v3_inference normalises the signal, pads and shifts it, hands the shifted
 * view to apply_model_split, then cuts the margin off and undoes the normalisation.
 * apply_model_split shares one set of buffers between its segments, so they run one after another:
 * each fills buffers.mix, runs the forward pass and adds sources_out to a weighted sum, which is
 * divided by the summed weights at the end.
 */
#include "stems/DemucsV3Inference.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "stems/DemucsInference.h"
#include "stems/DemucsV3Forward.h"

namespace demucs_v3 {

namespace {

constexpr int kSegment = 343980;  // 7.8 s
constexpr int kStride = 257985;   // three quarters of a segment
constexpr int kPad = 22050;       // zeros on each side; the shift's range
constexpr int kPeak = 171990;     // half a segment: the triangle's top

}  // namespace

namespace detail {

// The function-local static starts out empty, and while it is empty apply_model_split runs
// model_v3_inference.
v3_segment_pass& forward_pass_seam() {
    static v3_segment_pass pass;
    return pass;
}

}  // namespace detail

Eigen::Tensor<float, 3> apply_model_split(demucs_v3_model const& model, Eigen::MatrixXf const& signal,
                                          std::function<void(float, std::string const&)> progress) {
    long const length = signal.cols();
    demucs_v3_segment_buffers buffers(2, kSegment, 4);
    demucs::stft_buffers stft(buffers.padded_length);

    Eigen::Tensor<float, 3> out(4, 2, length);
    out.setZero();
    std::vector<float> sum_weight(static_cast<std::size_t>(length), 0.0f);
    std::vector<float> weight(kSegment);
    // Weights climb from 1 / 171990 at k = 0 to 1 at k = 171989 and 171990, then fall back to 1 /
    // 171990. None is zero, so sum_weight is a positive divisor even where a single segment covers
    // a sample.
    for (int k = 0; k < kSegment; ++k)
        weight[static_cast<std::size_t>(k)] =
            static_cast<float>(std::min(k + 1, kSegment - k)) / static_cast<float>(kPeak);

    // Serves the progress share alone. 600,000 samples give ceil(2.33) = 3, matching starts 0,
    // 257985 and 515970 with chunks of 343980, 342015 and 84030; max avoids a division by zero
    // when length is 0.
    int const segments = static_cast<int>(std::ceil(static_cast<float>(length) / static_cast<float>(kStride)));
    float const step = 1.0f / static_cast<float>(std::max(1, segments));
    float base = 0.0f;
    detail::v3_segment_pass const& seam = detail::forward_pass_seam();
    for (long m = 0; m < length; m += kStride) {
        int const chunk = static_cast<int>(std::min<long>(length - m, kSegment));
        std::cout << "2., apply model w/ split, offset: " << m << ", chunk shape: (2, " << chunk << ")" << std::endl;
        // left is where the chunk begins inside the padded segment; reading sources_out from left
        // + t leaves the padding out again.
        int const left = demucs::center_zero_pad(buffers.mix, signal.middleCols(m, chunk), kSegment - chunk).second;
        if (seam)
            seam(model, buffers, stft, progress, base, step);
        else
            model_v3_inference(model, buffers, stft, progress, base, step);
        for (int t = 0; t < chunk; ++t) {
            float const w = weight[static_cast<std::size_t>(t)];
            for (int c = 0; c < 2; ++c)
                for (int s = 0; s < 4; ++s) {
                    float& acc = out(s, c, m + t);
                    acc = std::fma(w, buffers.sources_out(s, c, left + t), acc);
                }
            sum_weight[static_cast<std::size_t>(m + t)] += w;
        }
        base += step;
    }
    for (long t = 0; t < length; ++t)
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 4; ++s)
                out(s, c, t) /= sum_weight[static_cast<std::size_t>(t)];
    return out;
}

Eigen::Tensor<float, 3> demucs_v3_inference(demucs_v3_model const& model, Eigen::MatrixXf const& audio,
                                            std::function<void(float, std::string const&)> progress) {
    long const n = audio.cols();
    long const rows = audio.rows();
    // The mean over the channels, its mean and deviation (divisor n - 1), in single precision.
    std::vector<float> ref(static_cast<std::size_t>(n));
    float sum = 0.0f;
    for (long t = 0; t < n; ++t) {
        float r = 0.0f;
        for (long c = 0; c < rows; ++c)
            r += audio(c, t);
        ref[static_cast<std::size_t>(t)] = r / static_cast<float>(rows);
        sum += ref[static_cast<std::size_t>(t)];
    }
    float const mean = n > 0 ? sum / static_cast<float>(n) : 0.0f;
    float ssd = 0.0f;
    for (float r : ref)
        ssd += (r - mean) * (r - mean);
    float deviation = n > 1 ? std::sqrt(ssd / static_cast<float>(n - 1)) : 0.0f;
    // Silence, a constant or a single sample has no deviation to divide by:
    // leave the scale alone, so silence stays silent instead of turning into NaN.
    if (!(deviation > 0.0f) || !std::isfinite(deviation))
        deviation = 1.0f;
    Eigen::MatrixXf const work = (audio.topRows(2).array() - mean) / deviation;

    Eigen::MatrixXf padded(2, n + 2 * kPad);
    demucs::center_zero_pad(padded, work, 2 * kPad);
    int const offset = std::rand() % kPad;
    std::cout << "1., apply model w/ shift, offset: " << offset << std::endl;
    // The signal starts at kPad in padded, so this view runs from offset to the signal's last
    // sample, without the right margin. With offset 1000 it holds 21,050 zeros and then the
    // signal, which is why the copy below reads from kPad - offset.
    long const length = n + kPad - offset;
    Eigen::Tensor<float, 3> const result = apply_model_split(model, padded.middleCols(offset, length), progress);

    Eigen::Tensor<float, 3> out(4, 2, n);
    for (long t = 0; t < n; ++t)
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 4; ++s)
                out(s, c, t) = result(s, c, kPad - offset + t) * deviation + mean;
    return out;
}

}  // namespace demucs_v3
