#pragma once
// O2 Non-Lin Reverb: a gated or reversed reverb made as a sparse
// convolution. The mono sum, band-limited and smeared by a four-stage
// all-pass diffuser, is written into a long ring; each output channel sums
// 64 taps of it, spread at fixed pseudo-random places over the reverb time
// after the pre-delay, their gains shaped "Gated" (nearly flat, ending
// abruptly) or "Reverse" (rising to the end). Moved taps are crossfaded
// over 10 ms; the dry signal can be delayed by up to 1.5 s.
//
// prepare sizes the buffers (a second prepare at the same rate clears them
// in place, as the wrapper's reset does on the audio thread); set and
// process run on the audio thread and allocate nothing; draw on the UI
// thread reads only the View.

#include <cstdint>

#include "fx/Dsp.h"
#include "fx/stock/Blocks.h"
#include "fx/stock/DelayLines.h"

namespace orvl::fx {

class StockNonlinReverb : public Dsp {
public:
    enum Param : int { kDryDelay, kPreDelay, kTime, kDiffusion, kLowCut, kHighCut, kWidth, kShape, kMix, kCount };
    enum Shape : int { kGated = 0, kReverse = 1 };
    static constexpr int kTaps = 64;

    void prepare(float rate) override;
    void set(float const* values, Ctx const& ctx) override;
    void process(float* left, float* right, int frames, Ctx const& ctx) override;
    double tail() const override { return tail_; }
    bool hasView() const override { return true; }
    void draw(View& view) override;

    float position(int channel, int tap) const { return position_[channel][tap]; }
    float gain(int shape, int channel, int tap) const { return gain_[shape][channel][tap]; }
    std::int32_t currentTap(int channel, int tap) const { return current_[channel][tap]; }
    std::int32_t crossfadeLeft() const { return counter_; }
    std::int32_t crossfadeLength() const { return fadeLength_; }
    std::size_t ringSize() const { return ring_.size(); }
    std::size_t drySize() const { return dry_[0].size(); }

private:
    float rate_ = kDefaultRate;
    DelayLine ring_;
    DelayLine dry_[2];
    DelayLine diffuser_[4];
    stock::Biquad lowCut_, highCut_;
    float position_[2][kTaps]{};
    float gain_[2][2][kTaps]{};  // shape, channel, tap
    std::int32_t current_[2][kTaps]{}, old_[2][kTaps]{}, new_[2][kTaps]{};
    bool pending_ = false;
    bool first_ = true;
    std::int32_t fadeLength_ = 480;
    std::int32_t counter_ = 0;
    float dryNow_ = 0.0f, dryTarget_ = 0.0f, dryCoef_ = 1.0f;
    float diffusion_ = 0.7f;
    float width_ = 0.5f;
    float mix_ = 0.5f;
    float tail_ = 0.7f;
    std::int32_t shape_ = kGated;
};

}  // namespace orvl::fx
