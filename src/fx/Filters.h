#pragma once
// "Orvelin Low Pass", "High Pass" and "Band Pass": one resonant two-pole filter.

#include "fx/Dsp.h"
#include "fx/DspKit.h"

namespace orvl::fx {

class FilterDsp : public Dsp {
public:
    explicit FilterDsp(int mode) : mode(mode) {}

    int mode;  // 0 low pass, 1 high pass, 2 band pass
    kit::Biquad coef;
    kit::BiquadState left, right;
    float cachedCutoff = -1.0f;
    float cachedQ = -1.0f;

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
};

}  // namespace orvl::fx
