#pragma once
// A whole stereo signal at 44.1 kHz through the v4 network: normalised once,
// padded, cut into overlapping 343,980-sample segments (a stride of 257,985),
// each run through the forward pass, and blended back with triangular weights
// into one stereo signal per source, as long as the input. Progress is the
// fraction of the whole call with the stage's text ("Blend" after each
// blended segment); a cancel test polled at every stage report stops the run.
//
// DEMUCS_EVERY_SEGMENT (any value): run every segment start, also trailing
// ones the segment before already covers.

#include <functional>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <unsupported/Eigen/CXX11/Tensor>

#include "stems/DemucsForward.h"
#include "stems/DemucsModel.h"

namespace demucs {

// Thrown by value when a run is to stop; no base class, so it passes every
// handler of std::exception.
struct Cancelled {};

// audio: 2 x N (N >= 1) at 44100 Hz. Result (J, 2, N), source index fastest;
// for 4 sources: drums, bass, other, vocals. threads: the most segment
// workers (below 1: one, on the calling thread; more are the pieces of one
// job of the kernels' pool, as many as it has threads, the first on the
// calling thread, each other calling thread_init first, and the kernels of
// each segment run on its worker's thread alone). progress is called one call
// at a time. Throws Cancelled, std::bad_alloc, or the first exception a forward
// pass threw. A silent or constant signal (or a single sample) is normalised
// with a deviation of 1, so it gives finite sources (zero for silence).
Eigen::Tensor<float, 3> demucs_inference_mt(demucs_model const& model, Eigen::MatrixXf const& audio,
                                            std::function<void(float, std::string const&)> progress, int threads,
                                            std::function<bool()> cancel, std::function<void()> thread_init);

// One worker, no cancel test, no thread hook.
Eigen::Tensor<float, 3> demucs_inference(demucs_model const& model, Eigen::MatrixXf const& audio,
                                         std::function<void(float, std::string const&)> progress);

// dst (2 x (n + extra), already sized) = floor(extra / 2) zero columns, src
// (2 x n), the rest zero. Returns {zeros after, zeros before}.
std::pair<int, int> center_zero_pad(Eigen::MatrixXf& dst, Eigen::MatrixXf const& src, int extra);

namespace detail {

// First columns of the segments over a padded signal of shifted_length
// columns; without every_segment, trailing segments the one before already
// covers are dropped.
std::vector<int> segment_offsets(int shifted_length, bool every_segment);

// A seam for tests: the forward pass each segment runs, model_inference
// unless replaced. Set it while no run is in flight.
using segment_pass = std::function<void(demucs_model const&, demucs_segment_buffers&, stft_buffers&,
                                        std::function<void(float, std::string const&)>, float, float)>;
segment_pass& forward_pass_seam();

}  // namespace detail

}  // namespace demucs
