#pragma once
// A whole stereo signal at 44.1 kHz through the v3 network: normalised once,
// shifted by a random offset inside zero margins, cut into 343,980-sample
// segments every 257,985 samples, each run through the forward pass on the
// calling thread, and blended back with triangular weights. No cancel: the
// run goes to its end. Nothing in the program selects this model kind; its
// users are its tests and its benchmark.

#include <functional>
#include <string>

#include <Eigen/Core>
#include <unsupported/Eigen/CXX11/Tensor>

#include "stems/DemucsStft.h"
#include "stems/DemucsV3Buffers.h"
#include "stems/DemucsV3Model.h"

namespace demucs_v3 {

// audio 2 x N -> (4, 2, N) in the model's source order. The shift is
// rand() % 22050 (seed it with srand for a repeatable run), written as
// "1., apply model w/ shift, offset: <offset>" to standard output; every
// segment writes "2., apply model w/ split, offset: <m>, chunk shape: (2,
// <C>)". Progress runs from 0 to 1; an empty callback throws
// std::bad_function_call. A silent or constant signal (or a single sample)
// is normalised with a deviation of 1, so its result stays finite.
Eigen::Tensor<float, 3> demucs_v3_inference(demucs_v3_model const& model, Eigen::MatrixXf const& audio,
                                            std::function<void(float, std::string const&)> progress);

// The segment loop of the driver: signal 2 x L -> (4, 2, L). Every segment
// start below L is run.
Eigen::Tensor<float, 3> apply_model_split(demucs_v3_model const& model, Eigen::MatrixXf const& signal,
                                          std::function<void(float, std::string const&)> progress);

namespace detail {

// A seam for tests: the forward pass each segment runs, model_v3_inference
// unless replaced. Set it while no run is in flight.
using v3_segment_pass = std::function<void(demucs_v3_model const&, demucs_v3_segment_buffers&,
                                           demucs::stft_buffers&,
                                           std::function<void(float, std::string const&)>, float, float)>;
v3_segment_pass& forward_pass_seam();

}  // namespace detail

}  // namespace demucs_v3
