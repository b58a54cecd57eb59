/*
 * Runs a stereo stretcher over buffers sized once in the constructor, so later calls only pass
 * pointers to them. A voice fills the seek buffers and calls start, then repeatedly fills the
 * inputs and calls process, which sets the stretch by the ratio of output to input frames. When
 * the sample runs out, drainFrames tells how much output is still to be fetched.
 */
#include "engine/WarpStretch.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace orvl {

WarpStretch::WarpStretch(double rate) {
    int const block = static_cast<int>(rate * kBlockSec);
    int const interval = static_cast<int>(rate * kIntervalSec);
    bool const ok = stretch.configure(2, block, interval, true);
    assert(ok && "rate too low for the stretcher");
    (void)ok;
    auto const seek = static_cast<std::size_t>(std::max(stretch.inputLatency(), 0) + 2);
    for (int c = 0; c < 2; ++c) {
        inputs[static_cast<std::size_t>(c)].assign(kInputFrames, 0.0f);
        outputs[static_cast<std::size_t>(c)].assign(kOutputFrames, 0.0f);
        seekInputs[static_cast<std::size_t>(c)].assign(seek, 0.0f);
    }
}

void WarpStretch::start(float transposeFactor, double warpRatio, int frames) noexcept {
    stretch.setTransposeFactor(transposeFactor);
    // Units are reused, so the previous voice's audio must be gone before the seek feeds in the
    // new one's.
    stretch.reset();
    float const* in[2] = {seekInputs[0].data(), seekInputs[1].data()};
    int const n = std::clamp(frames, 0, static_cast<int>(seekInputs[0].size()));
    // The seek wants input frames per output frame, the inverse of the warp ratio: 2 becomes 0.5.
    stretch.seek(in, n, warpRatio > 0.0 ? 1.0 / warpRatio : 1.0);
}

int WarpStretch::drainFrames(double warpRatio) const noexcept {
    // One interval more than the latencies: an edge of the input can land up
    // to an interval late, and the drain must not cut the last frames off.
    double const held = stretch.outputLatency() + stretch.inputLatency() * warpRatio + stretch.intervalSamples();
    return static_cast<int>(std::ceil(held));
}

void WarpStretch::process(int n, int h) noexcept {
    assert(n >= 0 && n <= kInputFrames && h >= 0 && h <= kOutputFrames);
    n = std::clamp(n, 0, kInputFrames);
    h = std::clamp(h, 0, kOutputFrames);
    float const* in[2] = {inputs[0].data(), inputs[1].data()};
    float* out[2] = {outputs[0].data(), outputs[1].data()};
    stretch.process(in, n, out, h);
}

}  // namespace orvl
