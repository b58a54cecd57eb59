#pragma once
// Classic Distortion Overdrive: only what lies above 720 Hz is boosted into
// a symmetric soft clipper at twice the rate, then a tone low-pass, on the
// Classic drive chain.
//
// set and process run on the audio thread and allocate nothing; draw on
// the UI thread reads only the View.

#include "fx/Dsp.h"
#include "fx/stock/ClassicDrive.h"

namespace orvl::fx {

class StockDistOverdrive : public acvdrive::Distortion {
public:
    enum Param : int { kDryWet, kDrive, kTone, kOutput, kCount };

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    void draw(View& v) override;

private:
    acvdrive::Biquad tone_;
    acvdrive::Controls<kCount> steps_;
    float emphasis_ = 0.0f;  // the 720 Hz one-pole's coefficient
    float low_[2]{};         // and its states
    float boost_ = 1.0f, output_ = 1.0f, mix_ = 1.0f;
};

}  // namespace orvl::fx
