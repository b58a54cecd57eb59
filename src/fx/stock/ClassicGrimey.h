#pragma once
// Classic Distortion Grimey: a resonant band (a high-pass and a low-pass
// around CENTER, WIDTH octaves apart) driven 6 to 48 dB into a soft clipper
// whose bias GRIME moves from one side through symmetric to the other, at
// twice the rate, on the Classic drive chain.
//
// set and process run on the audio thread and allocate nothing; draw on
// the UI thread reads only the View.

#include <array>

#include "fx/Dsp.h"
#include "fx/stock/ClassicDrive.h"

namespace orvl::fx {

class StockDistGrimey : public acvdrive::Distortion {
public:
    enum Param : int { kDryWet, kDrive, kGrime, kCenter, kWidth, kRes, kOutput, kCount };
    static std::array<acvdrive::Range, kCount> const kRanges;

    // The band's edges and Q of the CENTER, WIDTH and RES steps.
    struct Band {
        float lowHz = 0, highHz = 0, q = 0;
    };
    static Band bandOf(int center, int width, int res);
    // GRIME's bias.
    static float biasOf(int grime);
    // padeTanh(x + bias) - offset, with offset padeTanh(bias).
    static float shape(float x, float bias, float offset);

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    void draw(View& v) override;

private:
    acvdrive::Biquad highPass_, lowPass_;
    acvdrive::Controls<kCount> steps_;
    float drive_ = 1.0f, output_ = 1.0f, mix_ = 1.0f;
    float bias_ = 0.0f, offset_ = 0.0f;
};

}  // namespace orvl::fx
