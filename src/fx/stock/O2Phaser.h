#pragma once
// O2 Phaser: per channel four or six first-order all-pass stages whose
// break frequencies one LFO sweeps around a centre, the chain's output fed
// back into its input and crossfaded with the dry signal. Four models fix
// the stages, the sweep range, the LFO's shape and the stages' spread; the
// right LFO keeps a phase offset to the left one or runs at its own rate.
// The coefficients are worked out once per sub-block of up to 16 frames and
// glide linearly between.
//
// set and process run on the audio thread and allocate nothing; draw on the
// UI thread reads the View, the shown phases and the shown sample rate,
// relaxed atomics that process and prepare store.

#include <atomic>

#include "fx/Dsp.h"

namespace orvl::fx {

class StockPhaser : public Dsp {
public:
    enum Param : int { kRate, kDepth, kFeedback, kOffset, kOffsetType, kModel, kMix, kCount };

    struct Model {
        int stages;
        float lowHz, highHz;
        float multiplier[6];
        int shape;  // 0 sine, 1 triangle, 2 sine squared
    };
    static Model const kModels[4];

    static int modelOf(float value);
    // The LFO's value 0 .. 1 at `phase` in the model's shape.
    static float lfoOf(int shape, float phase);
    // The all-pass coefficient of a stage at `hz` (held to 20 Hz .. 0.45 x rate).
    static float coefficientOf(float hz, float rate);
    // The level in dB at `hz` with the stages swept to `swept` Hz, feedback
    // 0 .. 0.9 and the dry/wet crossfade `mix`: the page's curve.
    static float levelDb(int model, float swept, float feedback, float mix, float hz, float rate);

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override { return tail_; }
    bool hasView() const override { return true; }
    void draw(View& v) override;

    // The LFO phases the page shows, left (0) and right (1).
    float shownPhase(int ch) const { return (ch == 0 ? shownL_ : shownR_).load(std::memory_order_relaxed); }

private:
    struct Channel {
        float coef[6]{}, step[6]{}, memory[6]{};
        float feedbackMemory = 0.0f;
    };
    void glide(Channel& ch, float phase, int n);
    void runChannel(Channel& ch, float* x, int n) const;

    float rate_ = kDefaultRate;
    float phaseL_ = 0.0f, phaseR_ = 0.0f;
    float rateL_ = 0.0f, rateR_ = 0.0f;
    float offset_ = 0.0f;
    float octaves_ = 0.0f;
    float centre_ = 600.0f;
    float feedback_ = 0.0f;
    float mix_ = 0.5f;
    float tail_ = 0.25f;
    bool rateType_ = false;
    int model_ = 2;
    Channel ch_[2];
    bool first_ = true;
    std::atomic<float> shownL_{0.0f}, shownR_{0.0f};
    std::atomic<float> shownRate_{0.0f};
};

}  // namespace orvl::fx
