#pragma once
// Classic Resampler: a steep eight-pole low-pass (RATE sets its cut-off)
// feeding a sample-and-hold at a reduced rate (DECIM), mixed with the input.
// The held rate is the same in hertz at every host rate.
//
// set and process run on the audio thread and allocate nothing; draw on
// the UI thread reads only the View.

#include <string>

#include "fx/Dsp.h"
#include "fx/stock/ClassicDrive.h"

namespace orvl::fx {

// "18063 Hz": the held rate of DECIM's step (held to 0 .. 100).
std::string fmtDecimHz(int step);
// "44100 Hz / 0": the held rate and RATE's step.
std::string resamplerSummary(float const* values);

class StockResampler : public Dsp {
public:
    enum Param : int { kDryWet, kRate, kDecim, kCount };

    // (1 - 0.004 step)^4: the hold step at 44.1 kHz.
    static float holdShare(int step);

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override { return 0.05; }
    bool hasView() const override { return true; }
    void draw(View& v) override;

private:
    acvdrive::HoldClock clock_;
    float coef_ = 0.05f;
    float mix_ = 1.0f;
    float held_[2]{};
    float y_[2][4]{}, z_[2][4]{};  // per channel and stage
};

}  // namespace orvl::fx
