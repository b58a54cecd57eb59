#pragma once
// "Orvelin Phaser": four swept first-order allpasses per channel with feedback.

#include "fx/Dsp.h"

namespace orvl::fx {

class Phaser : public Dsp {
public:
    float rate = 0.5f;  // Hz
    float depth = 0.7f;
    float mix = 0.5f;
    float phase = 0.0f;  // radians
    float stageL[4] = {}, stageR[4] = {};
    float feedbackL = 0.0f, feedbackR = 0.0f;
    float coefL = 0.0f, coefR = 0.0f;
    bool snap = true;  // the next block starts the coefficients where the sweep stands

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
};

}  // namespace orvl::fx
