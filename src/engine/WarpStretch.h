#pragma once
// One time-stretch unit of the engine's pool, lent to a warping voice. It is
// built with the engine (it allocates then) and never allocates afterwards:
// the voice fills `inputs` with readIn, runs the stretcher into `outputs` and
// primes a fresh start through `seekInputs`. Everything here runs on the
// engine's rendering thread; `inUse` is plain state of that thread.

#include "engine/Stretch.h"

#include <array>
#include <vector>

namespace orvl {

struct WarpStretch {
    static constexpr double kBlockSec = 0.12;
    static constexpr double kIntervalSec = 0.03;
    static constexpr int kInputFrames = 2050;  // bounds one chunk's input: 256 frames at ratio 1/8
    static constexpr int kOutputFrames = 256;  // one chunk of output

    // Stereo, block and interval from the rate, split computation on.
    explicit WarpStretch(double rate);

    // Starts a voice: its transpose factor, a reset, and the seek with the
    // first `frames` input frames (at most seekFrames()) read into seekInputs.
    void start(float transposeFactor, double warpRatio, int frames) noexcept;
    // The frames the seek takes.
    int seekFrames() const { return stretch.inputLatency(); }
    // Output frames the stretcher still holds when its input stops (a voice
    // drains this many after its sample ran out).
    int drainFrames(double warpRatio) const noexcept;
    // n frames of inputs into h frames of outputs (n <= kInputFrames, h <= kOutputFrames).
    void process(int n, int h) noexcept;

    Stretch stretch;
    std::array<std::vector<float>, 2> inputs;
    std::array<std::vector<float>, 2> outputs;
    std::array<std::vector<float>, 2> seekInputs;  // seekFrames() + 2
    bool inUse = false;
};

}  // namespace orvl
