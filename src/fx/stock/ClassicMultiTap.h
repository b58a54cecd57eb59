#pragma once
// Classic Delay Multi-Tap: one mono line fed by the mono sum and by the
// longest tap, read by three taps with their own time, pan and gain; the
// feedback passes a 3 kHz one-pole blended in by DAMPING and the Classic
// saturator.
//
// prepare sizes the line (a second prepare at the same rate clears it in
// place); set and process run on the audio thread and allocate nothing;
// draw on the UI thread reads only the View.

#include <cstddef>

#include "fx/Dsp.h"
#include "fx/stock/DelayLines.h"

namespace orvl::fx {

class StockDelayMultiTap : public Dsp {
public:
    enum Param : int {
        kDryWet,
        kTime1,
        kTime2,
        kTime3,
        kFeedback,
        kPan1,
        kPan2,
        kPan3,
        kDamping,
        kGain1,
        kGain2,
        kGain3,
        kCount
    };

    void prepare(float rate) override;
    void set(float const* values, Ctx const& ctx) override;
    void process(float* left, float* right, int frames, Ctx const& ctx) override;
    double tail() const override;
    bool hasView() const override { return true; }
    void draw(View& view) override;

    // The tap (0, 1, 2) that feeds back.
    int feedbackTap() const { return feedbackTap_; }
    double currentDelay(int tap) const { return tap_[tap].current; }
    std::size_t lineSize() const { return line_.size(); }

private:
    DelayLine line_;
    stock::Glide tap_[3];
    float rate_ = kDefaultRate;
    float mix_ = 0.5f;
    float feedback_ = 0.25f;
    float damping_ = 1.0f;
    float lowCoef_ = 0.35f;
    float lowState_ = 0.0f;
    float gainL_[3]{}, gainR_[3]{};
    int feedbackTap_ = 0;
};

}  // namespace orvl::fx
