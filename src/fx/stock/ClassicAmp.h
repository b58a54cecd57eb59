#pragma once
// Classic Distortion Amp: a 90 Hz low-cut, a drive that eases off as the
// output grows (DYNAMICS), an asymmetric soft clipper at twice the rate, a
// tone low-pass and a fixed treble cut, on the Classic drive chain.
//
// set and process run on the audio thread and allocate nothing; draw on
// the UI thread reads only the View.

#include "fx/Dsp.h"
#include "fx/stock/ClassicDrive.h"

namespace orvl::fx {

class StockDistAmp : public acvdrive::Distortion {
public:
    enum Param : int { kDryWet, kDrive, kTone, kDynamics, kOutput, kCount };

    // The clipper: padeTanh above 0, 0.625 padeTanh(1.6 y) below.
    static float shape(float y);

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override { return 1.2500000417232513; }
    void draw(View& v) override;

private:
    acvdrive::Biquad tone_, treble_;
    acvdrive::Controls<kCount> steps_;
    float lowCut_ = 0.0f;
    float cut_[2]{};  // the low-cut's one-pole states
    float drive_ = 1.0f, dynamics_ = 0.0f, output_ = 1.0f, mix_ = 1.0f;
    float envelope_ = 0.0f, attack_ = 0.0f, release_ = 0.0f;
};

}  // namespace orvl::fx
