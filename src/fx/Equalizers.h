#pragma once
// "Orvelin Parametric EQ" (four peaking bands, with its page) and
// "Orvelin Shelving EQ" (a low and a high shelf).

#include "fx/Dsp.h"
#include "fx/DspKit.h"

namespace orvl::fx {

// One equaliser band: bypassed while its gain is within 0.01 dB of 0.
struct EqBand {
    kit::Biquad coef;
    kit::BiquadState left, right;
    bool active = false;
    float freq = 0.0f, gain = 0.0f, q = 0.0f;  // settings of the coefficients

    void run(float* L, float* R, int n);
};

class ParaEq : public Dsp {
public:
    EqBand bands[4];

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    bool hasView() const override { return true; }
    void draw(View& v) override;
};

class ShelfEq : public Dsp {
public:
    EqBand bands[2];  // low shelf, high shelf

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
};

// The level in dB of a biquad at `hz` for a rate of `sr`.
double biquadDb(kit::Biquad const& b, double hz, double sr);

}  // namespace orvl::fx
