#pragma once
// Classic Distortion Fuzz: 12 to 48 dB into a soft clipper biased off
// centre (the positive half clips at about half the negative one) at twice
// the rate, then a four-band EQ, on the Classic drive chain.
//
// set and process run on the audio thread and allocate nothing; draw on
// the UI thread reads only the View.

#include "fx/Dsp.h"
#include "fx/stock/ClassicDrive.h"

namespace orvl::fx {

class StockDistFuzz : public acvdrive::Distortion {
public:
    enum Param : int { kDryWet, kDrive, kOutput, kLow, kLoMid, kHighMid, kHigh, kCount };

    // The EQ bands LOW, LO-MID, HIGH-MID and HIGH.
    static constexpr float kHz[4] = {120.0f, 400.0f, 1800.0f, 5000.0f};
    static constexpr int kKind[4] = {acvdrive::kLowShelf, acvdrive::kPeak, acvdrive::kPeak, acvdrive::kHighShelf};
    static constexpr float kQ[4] = {0.7071f, 0.9f, 0.9f, 0.7071f};

    // padeTanh(x + 0.35) - offset, with offset padeTanh(0.35) so that 0
    // stays 0.
    static float shape(float x, float offset);
    static float offset();

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    void draw(View& v) override;

private:
    acvdrive::Biquad eq_[4];
    acvdrive::Controls<kCount> steps_;
    float drive_ = 1.0f, output_ = 1.0f, mix_ = 1.0f;
    float offset_ = 0.0f;
};

}  // namespace orvl::fx
