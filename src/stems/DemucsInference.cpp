/*
 * Runs a stereo signal through a network that takes one fixed length at a time. The calling thread
 * normalises and pads the signal, lists the segment starts and sizes the shared sums in a
 * run_state; each worker then draws segment numbers from one counter, runs the forward pass in
 * buffers of its own and adds the weighted output to the sums under a mutex. Errors and
 * cancellation leave the forward pass as exceptions, the first of which is stored and raised again
 * on the calling thread. Otherwise the sums are divided by their weights and scaled back.
 */
#include "stems/DemucsInference.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>

#include "stems/kernels/ThreadPool.h"

namespace demucs {

namespace {

constexpr int kSegment = 343980;  // 7.8 s
constexpr int kStride = 257985;   // three quarters of a segment
constexpr int kPad = 22050;       // zeros on each side of the normalised signal
constexpr int kShift = 4033;      // the first padded column the segments see
constexpr int kPeak = 171990;     // half a segment: the triangle's rise

// What the segment workers of one call share.
struct run_state {
    int source_count = 4;
    std::atomic<bool> abort_flag{false};
    // References to the caller's parameters, so this object must not outlive the call that made
    // it.
    std::function<bool()> const& cancel;
    std::function<void(float, std::string const&)> const& progress;
    // Guards worker_fraction and is held while progress runs, which keeps the callback to one call
    // at a time.
    std::mutex progress_mutex;
    std::vector<float> worker_fraction;
    std::atomic<int> segments_done{0};
    int segment_count = 0;
    std::atomic<int> next_segment{0};
    std::vector<int> segment_offsets;
    int shifted_length = 0;
    Eigen::MatrixXf shifted;
    demucs_model const& model;
    // Guards accumulator, weight_sums and first_error; shifted, segment_offsets and blend_weights
    // need no lock, as the workers only read them.
    std::mutex output_mutex;
    Eigen::Tensor<float, 3> accumulator;
    std::vector<float> blend_weights;
    std::vector<float> weight_sums;
    std::exception_ptr first_error;

    run_state(demucs_model const& m, std::function<bool()> const& c,
              std::function<void(float, std::string const&)> const& p)
        : cancel(c), progress(p), model(m) {}

    // The whole call's fraction, under progress_mutex.
    float overall() const {
        // A finished segment counts 1 and a running one its own fraction: with 4 segments, 1 done
        // and two workers at 0.5, the result is (1 + 0.5 + 0.5) / 4 = 0.5.
        float sum = static_cast<float>(segments_done.load(std::memory_order_acquire));
        for (float f : worker_fraction)
            sum += f;
        // Between the count of a finished segment and the reset of its worker's fraction another
        // worker can report, and the segment then counts twice; the limit keeps the total from
        // passing 1.
        return std::min(1.0f, sum / static_cast<float>(segment_count));
    }
};

void segment_worker(run_state& run, int index) {
    try {
        demucs_segment_buffers buffers(kSegment, run.source_count);
        stft_buffers stft(buffers.padded_length);
        std::function<void(float, std::string const&)> const segment_progress = [&run, index](
                                                                                    float fraction,
                                                                                    std::string const& text) {
            if (run.abort_flag.load(std::memory_order_acquire))
                throw Cancelled{};
            // Called outside progress_mutex, so several workers can be in the cancel test at once.
            if (run.cancel && run.cancel())
                throw Cancelled{};
            float const v = std::clamp(fraction, 0.0f, 1.0f);
            std::lock_guard<std::mutex> lock(run.progress_mutex);
            run.worker_fraction[static_cast<std::size_t>(index)] = v;
            if (run.progress)
                run.progress(run.overall(), text);
        };
        detail::segment_pass const& seam = detail::forward_pass_seam();
        for (;;) {
            if (run.abort_flag.load(std::memory_order_acquire))
                break;
            // Each number goes to one worker; the counter runs past the last segment, which is
            // what ends the loop.
            int const idx = run.next_segment.fetch_add(1);
            if (idx >= run.segment_count)
                break;
            int const offset = run.segment_offsets[static_cast<std::size_t>(idx)];
            // Only a segment that reaches past the end is shorter: over 400,000 columns the second
            // starts at 257,985 and holds 142,015, so 201,965 zeros are put around it, 100,982 of
            // them ahead.
            int const chunk = std::min(run.shifted_length - offset, kSegment);
            Eigen::MatrixXf const part = run.shifted.middleCols(offset, chunk);
            int const left = center_zero_pad(buffers.mix, part, kSegment - chunk).second;
            if (seam)
                seam(run.model, buffers, stft, segment_progress, 0.0f, 1.0f);
            else
                model_inference(run.model, buffers, stft, segment_progress, 0.0f, 1.0f);
            {
                std::lock_guard<std::mutex> lock(run.output_mutex);
                // The weights count from the chunk's first column, while the network's output is
                // read from left on, past the zeros put ahead of it.
                for (int l = 0; l < chunk; ++l) {
                    float const w = run.blend_weights[static_cast<std::size_t>(l)];
                    for (int c = 0; c < 2; ++c)
                        for (int s = 0; s < run.source_count; ++s) {
                            float& acc = run.accumulator(s, c, offset + l);
                            acc = std::fma(w, buffers.sources_out(s, c, left + l), acc);
                        }
                    run.weight_sums[static_cast<std::size_t>(offset + l)] += w;
                }
            }
            run.segments_done.fetch_add(1);
            std::lock_guard<std::mutex> lock(run.progress_mutex);
            run.worker_fraction[static_cast<std::size_t>(index)] = 0.0f;
            if (run.progress)
                run.progress(run.overall(), "Blend");
        }
    } catch (...) {
        // The error is stored before the flag is raised: a worker that sees
        // the flag stops with Cancelled, which must not take the place of
        // the fault that stopped the run.
        {
            std::lock_guard<std::mutex> lock(run.output_mutex);
            if (!run.first_error)
                run.first_error = std::current_exception();
        }
        run.abort_flag.store(true, std::memory_order_release);
    }
}

}  // namespace

std::pair<int, int> center_zero_pad(Eigen::MatrixXf& dst, Eigen::MatrixXf const& src, int extra) {
    // An odd extra puts the spare zero after the signal: 5 gives 2 ahead and 3 behind.
    int const before = static_cast<int>(std::floor(static_cast<float>(extra) * 0.5f));
    int const after = extra - before;
    long const n = src.cols();
    dst.topRows(2).leftCols(before).setZero();
    dst.topRows(2).middleCols(before, n) = src.topRows(2);
    dst.topRows(2).middleCols(before + n, after).setZero();
    return {after, before};
}

namespace detail {

std::vector<int> segment_offsets(int shifted_length, bool every_segment) {
    std::vector<int> offsets;
    // The test for empty gives even a length of 0 one segment.
    for (long o = 0; o < shifted_length || offsets.empty(); o += kStride)
        offsets.push_back(static_cast<int>(o));
    // Over 300,000 columns the starts are 0 and 257,985, but the first segment reaches 343,980, so
    // the second goes.
    if (!every_segment)
        while (offsets.size() >= 2 &&
               static_cast<long>(offsets[offsets.size() - 2]) + kSegment >= shifted_length)
            offsets.pop_back();
    return offsets;
}

segment_pass& forward_pass_seam() {
    static segment_pass pass;
    return pass;
}

}  // namespace detail

Eigen::Tensor<float, 3> demucs_inference_mt(demucs_model const& model, Eigen::MatrixXf const& audio,
                                            std::function<void(float, std::string const&)> progress, int threads,
                                            std::function<bool()> cancel, std::function<void()> thread_init) {
    long const n = audio.cols();
    run_state run(model, cancel, progress);
    run.source_count = model.four_sources ? 4 : 6;

    // The mono mix's mean and deviation (divisor n - 1); sums in double.
    double sum = 0.0;
    for (long t = 0; t < n; ++t)
        sum += static_cast<double>((audio(0, t) + audio(1, t)) / 2.0f);
    double const mean = n > 0 ? sum / static_cast<double>(n) : 0.0;
    double ssd = 0.0;
    for (long t = 0; t < n; ++t) {
        double const d = static_cast<double>((audio(0, t) + audio(1, t)) / 2.0f) - mean;
        ssd += d * d;
    }
    double deviation = n > 1 ? std::sqrt(ssd / static_cast<double>(n - 1)) : 0.0;
    // Silence, a constant or a single sample has no deviation to divide by:
    // leave the scale alone, so silence stays silent instead of turning into NaN.
    if (!(deviation > 0.0))
        deviation = 1.0;
    float const mean_f = static_cast<float>(mean);
    float const dev_f = static_cast<float>(deviation);
    {
        // The normalised and the padded signal are only steps to the shifted
        // one: gone before the segments' buffers are made.
        Eigen::MatrixXf const work = (audio.topRows(2).array() - mean_f) / dev_f;
        Eigen::MatrixXf padded(2, n + 2 * kPad);
        center_zero_pad(padded, work, 2 * kPad);
        // The window starts 4,033 columns into the padding and ends with the signal's last column,
        // so 18,017 zeros stay ahead and none behind: 100,000 samples give 118,017 columns.
        run.shifted_length = static_cast<int>(n) + kPad - kShift;
        run.shifted = padded.middleCols(kShift, run.shifted_length);
    }

    run.blend_weights.resize(kSegment);
    // Rises from 1 / 171,990 to 1 and falls the same way, with both middle entries 1. No weight is
    // 0, so every covered column has a sum that can be divided by.
    for (int i = 0; i < kPeak; ++i) {
        float const w = static_cast<float>(i + 1) / static_cast<float>(kPeak);
        run.blend_weights[static_cast<std::size_t>(i)] = w;
        run.blend_weights[static_cast<std::size_t>(kSegment - 1 - i)] = w;
    }

    run.segment_offsets = detail::segment_offsets(run.shifted_length, std::getenv("DEMUCS_EVERY_SEGMENT") != nullptr);
    run.segment_count = static_cast<int>(run.segment_offsets.size());
    // More workers than segments would build buffers for nothing; 8 threads and 3 segments give 3
    // workers.
    int const workers = std::max(1, std::min(threads, run.segment_count));
    run.worker_fraction.assign(static_cast<std::size_t>(workers), 0.0f);
    run.accumulator = Eigen::Tensor<float, 3>(run.source_count, 2, run.shifted_length);
    run.accumulator.setZero();
    run.weight_sums.assign(static_cast<std::size_t>(run.shifted_length), 0.0f);

    if (workers == 1) {
        segment_worker(run, 0);
    } else {
        // The workers are the pieces of one pool job, the first on this
        // thread; a piece that stands for several runs one, which takes
        // segments until none is left.
        auto const caller = std::this_thread::get_id();
        ThreadPool::get().run(workers, [&](int first, int) {
            if (thread_init && std::this_thread::get_id() != caller)
                thread_init();
            segment_worker(run, first);
        });
    }
    // Checked only after the workers have returned, since they write to run until then.
    if (run.first_error)
        std::rethrow_exception(run.first_error);

    int const sources = run.source_count;
    Eigen::Tensor<float, 3> result(sources, 2, n);
    int const skip = kPad - kShift;  // the zero columns ahead of the signal
    for (long t = 0; t < n; ++t) {
        // Column t of the signal is column t + 18,017 of the sums. The stride is shorter than a
        // segment and only covered trailing segments are dropped, so w is above 0 for each t.
        float const w = run.weight_sums[static_cast<std::size_t>(t + skip)];
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < sources; ++s)
                result(s, c, t) = (run.accumulator(s, c, t + skip) / w) * dev_f + mean_f;
    }
    return result;
}

Eigen::Tensor<float, 3> demucs_inference(demucs_model const& model, Eigen::MatrixXf const& audio,
                                         std::function<void(float, std::string const&)> progress) {
    return demucs_inference_mt(model, audio, std::move(progress), 1, {}, {});
}

}  // namespace demucs
