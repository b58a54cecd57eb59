#pragma once
// O2 Spring Reverb: the mono sum through the LOW CUT high-pass and a
// pre-delay feeds two recirculating springs, loops of 37.3 and 41.9 ms each
// with sixteen first-order all-passes (their dispersion, DIFFUSION) and a
// fixed 4.5 kHz damping low-pass, their loop gains set from the decay time
// TIME. The springs' outputs become left and right as far as WIDTH allows.
//
// prepare sizes the lines (a second prepare at the same rate clears them in
// place); set and process run on the audio thread and allocate nothing;
// draw on the UI thread reads only the View.

#include <cstddef>

#include "fx/Dsp.h"
#include "fx/stock/Blocks.h"
#include "fx/stock/DelayLines.h"

namespace orvl::fx {

class StockSpring : public Dsp {
public:
    enum Param : int { kPreDelay, kTime, kLowCut, kDiffusion, kWidth, kMix, kCount };
    // The springs' lengths in ms.
    static constexpr float kTankMs[2] = {37.3f, 41.9f};

    // TIME's decay time in seconds, 1 to 10.
    static float decaySeconds(float time);

    void prepare(float rate) override;
    void set(float const* values, Ctx const& ctx) override;
    void process(float* left, float* right, int frames, Ctx const& ctx) override;
    double tail() const override { return tail_; }
    bool hasView() const override { return true; }
    void draw(View& view) override;

    float loopGain(int spring) const { return tankGain_[spring]; }
    float loopLength(int spring) const { return tankLen_[spring]; }
    std::size_t preSize() const { return pre_.size(); }
    std::size_t springSize(int spring) const { return tank_[spring].size(); }

private:
    float rate_ = kDefaultRate;
    DelayLine pre_;
    DelayLine tank_[2];
    float allpass_[2][16]{};
    stock::Biquad cut_;
    stock::Biquad damp_;
    float preDelay_ = 0.0f;
    float tankLen_[2]{};
    float tankGain_[2]{};
    float apCoef_ = -0.6f;
    float mix_ = 0.5f;
    float width_ = 0.0f;
    float tail_ = 0.3f;
};

}  // namespace orvl::fx
