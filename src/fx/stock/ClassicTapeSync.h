#pragma once
// Classic Delay Tape Sync: a tape loop recorded with the mono sum and the
// saturated feedback, through a 60 Hz DC blocker and the TONE low-pass, and
// read by four heads at one to four times the synced delay. The delay
// glides at the RAMP rate, so a new TIME or tempo bends the pitch; wow
// (0.6 Hz) and flutter (6 Hz) move all heads together; SPREAD pans the
// heads alternately left and right.
//
// prepare sizes the tape (a second prepare at the same rate clears it in
// place); set and process run on the audio thread and allocate nothing;
// draw on the UI thread reads only the View.

#include <cstddef>
#include <cstdint>

#include "fx/Dsp.h"
#include "fx/stock/Blocks.h"
#include "fx/stock/DelayLines.h"

namespace orvl::fx {

class StockDelayTapeSync : public Dsp {
public:
    enum Param : int {
        kDryWet,
        kTime,
        kFeedback,
        kRamp,
        kHead1,
        kHead2,
        kHead3,
        kHead4,
        kTone,
        kSpread,
        kWowFlutter,
        kCount
    };

    void prepare(float rate) override;
    void set(float const* values, Ctx const& ctx) override;
    void process(float* left, float* right, int frames, Ctx const& ctx) override;
    double tail() const override;
    bool hasView() const override { return true; }
    void draw(View& view) override;

    std::size_t tapeSize() const { return tape_.size(); }
    double currentDelay() const { return delay_.current; }
    double targetDelay() const { return delay_.target; }
    // The wow oscillator's phasor length after the last block.
    float wowRadius() const;

private:
    // A unit phasor turned by a fixed angle per sample.
    struct Rotor {
        float cos = 1.0f, sin = 0.0f, stepCos = 1.0f, stepSin = 0.0f;
        void start(float radiansPerSample);
        float turn();
        void renormalise();
    };

    DelayLine tape_;
    stock::Glide delay_;
    stock::Biquad tone_;
    Rotor wow_, flutter_;
    float rate_ = kDefaultRate;
    float mix_ = 0.5f;
    float feedback_ = 0.5f;
    float level_[4]{};
    float fbNorm_ = 1.0f;
    float gainL_[4]{}, gainR_[4]{};
    float wowDepth_ = 0.0f, flutterDepth_ = 0.0f;
    float dcCoef_ = 0.0f, dcState_ = 0.0f;
    std::int32_t rampStep_ = -1, toneStep_ = -1;
    std::int32_t headsInUse_ = 1;
};

}  // namespace orvl::fx
