#pragma once
// The time stretcher and pitch shifter: a phase-locked vocoder. Peaks of the
// spectrum carry their measured frequency forward from frame to frame and the
// bins around each peak keep their phase relation to it, so partials stay
// coherent. Edges of the input (attacks and cut-offs, found from the level of
// short spans) are given to one frame, which starts again from the input's
// own phases and is placed so the edge lands at its stretched time; the other
// frames that see the edge keep only their own side of it, so edges stay
// sharp instead of smearing over the window. Transposition moves each peak's
// region of bins and scales its phase advance.
//
// Streaming: every process call takes n input frames and gives h output
// frames; the time ratio of the call is h / n. Analysis frames are taken at
// the input position that corresponds to each synthesis frame, so a run of
// calls with varying ratios stays aligned. After reset and a seek with the
// first inputLatency() frames, the output of process is the stretched input
// delayed by outputLatency() frames; flush gives the output that follows the
// last process call without further input.
//
// configure allocates; reset, seek, process and flush allocate nothing, take
// no lock and may run on the audio thread. With split computation the work of
// each frame is spread over the interval before it is needed (one interval
// more output latency), so no call pays a whole frame.

#include "engine/dsp/Fft.h"

#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvl {

class Stretch {
public:
    // channels >= 1, block >= 16 (the analysis window), 1 <= interval <= block / 2
    // (the synthesis hop). False when an argument is out of range; the stretcher
    // is then unconfigured and its calls do nothing.
    bool configure(int channels, int block, int interval, bool splitComputation);

    int channels() const { return channels_; }
    int blockSamples() const { return block_; }
    int intervalSamples() const { return interval_; }
    bool splitComputation() const { return split_; }

    // Frequency factor of the transposition (2 is an octave up); out-of-range
    // or non-finite factors count as 1.
    void setTransposeFactor(float factor) noexcept;
    // factor 2^(s / 12), with s / 12 taken in float and the power in double.
    void setTransposeSemitones(float semitones) noexcept;
    float transposeFactor() const { return factor_; }

    int inputLatency() const { return inLatency_; }
    int outputLatency() const { return outLatency_; }

    // Back to the freshly configured state (keeps the transposition).
    void reset() noexcept;

    // Feeds input frames without producing output, the frames just before
    // the next process call's input; the next frame starts from their own
    // phases. playbackRate (input frames per output frame) is the rate a
    // following flush uses until a process call sets its own.
    void seek(float const* const* inputs, int frames, double playbackRate) noexcept;

    // inputs: channels() pointers of inFrames each (null: silence);
    // outputs: channels() pointers of outFrames each.
    void process(float const* const* inputs, int inFrames, float* const* outputs, int outFrames) noexcept;

    // outFrames more output while silence is fed at the last playback rate.
    void flush(float* const* outputs, int outFrames) noexcept;

private:
    void mapBins() noexcept;
    void pushInput(float const* const* inputs, std::int64_t from, std::int64_t to) noexcept;
    void startFrame() noexcept;
    double spanLevel(std::int64_t from) const noexcept;
    double& levelAt(std::int64_t pos) noexcept;
    void measureSpans(bool mayRestart) noexcept;
    void scanAttacks() noexcept;
    void placeGate() noexcept;
    void runStep(int step) noexcept;
    void finishAnalysis(int channel) noexcept;
    void spectralPeaks() noexcept;
    void spectralRotations(int part) noexcept;
    void spectralFill(int channel) noexcept;
    void beginSynthesis(int channel) noexcept;
    void finishSynthesis(int channel) noexcept;
    void run(float const* const* inputs, int inFrames, float* const* outputs, int outFrames) noexcept;
    void normalise(float* const* outputs, int at, int frames) noexcept;
    int stepOffset(int step) const { return split_ ? stepAt_[static_cast<std::size_t>(step)] : 0; }

    int channels_ = 0;
    int block_ = 0;
    int interval_ = 0;
    bool split_ = false;
    int fftSize_ = 0;
    int bins_ = 0;  // fftSize_ / 2 + 1
    int centre_ = 0;
    int inLatency_ = 0;
    int outLatency_ = 0;
    float factor_ = 1.0f;

    RealFft fft_;
    // The windows of one block length, made once and shared by every
    // stretcher of it.
    struct Windows {
        std::vector<float> analysis;   // Hann, block
        std::vector<float> synthesis;  // the same with 1 / transform size
        std::vector<float> sum;        // window product each frame adds to the sum
    };
    static std::shared_ptr<Windows const> windowsFor(int block, int fftSize);
    std::shared_ptr<Windows const> windows_;

    int inMask_ = 0;
    std::vector<std::vector<float>> inRing_;
    std::int64_t inHead_ = 0;  // input frames fed so far

    int outMask_ = 0;
    std::vector<std::vector<float>> outRing_;
    std::vector<float> wsumRing_;
    std::int64_t outPos_ = 0;  // output frames given so far
    float wsumFloor_ = 0.0f;

    // The frame in progress.
    std::vector<std::vector<float>> time_;  // per channel, fftSize_
    std::vector<std::vector<std::complex<float>>> spec_;  // per channel, bins_
    std::vector<std::vector<std::complex<float>>> out_;   // per channel, bins_
    std::vector<std::complex<float>> ref_;       // channel sum of this frame
    std::vector<std::complex<float>> prevRef_;   // channel sum of the previous analysis
    std::vector<std::complex<float>> prevOut_;   // channel sum of the previous output
    std::vector<float> power_;
    std::vector<int> peaks_;
    std::vector<int> regionOf_;
    std::vector<int> regionStart_;  // first bin of each region, then bins_
    std::vector<std::complex<float>> rotation_;  // per peak
    std::vector<int> shift_;                     // per peak
    std::vector<int> srcOf_;                     // per output bin, see mapBins
    std::vector<int> firstOut_;                  // per input bin, see mapBins

    int steps_ = 0;       // steps of one frame (see runStep)
    std::vector<int> stepAt_;  // output frames into the interval where each step runs (split computation)
    bool silentFrame_ = false;
    int peakCount_ = 0;
    int nextStep_ = 0;    // next step of the frame in progress (steps_ = none in progress)
    int untilNext_ = 0;   // output frames until the next frame starts
    std::int64_t frameStart_ = 0;  // output position where the frame in progress started
    std::int64_t frameInEnd_ = 0;  // input position where its window ends
    std::int64_t prevInEnd_ = 0;
    // Edges found in the input (start positions of spans much louder or quieter
    // than the ones before), the last few.
    static constexpr int kAttackSpan = 128;
    std::int64_t scanPos_ = 0;
    std::int64_t levelPos_ = 0;  // spans measured so far
    std::vector<double> spanAhead_;  // levels of the spans measured, by span number
    std::array<std::int64_t, 8> attacks_{};
    std::int64_t attackCount_ = 0;
    std::array<double, 4> spanLevels_{};
    bool lastRise_ = false;
    bool lastFall_ = false;
    bool frameAttack_ = false;  // this frame is the nearest to an attack
    int gateLo_ = 0;            // the part of this frame's window it adds to the output
    int gateHi_ = 0;
    int frameShift_ = 0;        // output frames this frame is moved later (an edge frame)
    int lastShift_ = 0;
    bool fresh_ = true;
    double hopIn_ = 0.0;   // the frame's input and output hops, for both halves of its rotations
    double hopOut_ = 0.0;
    double rate_ = 1.0;  // input frames per output frame, for flush
};

}  // namespace orvl
