#pragma once
// The small distortion family: "Orvelin Bit Crusher", "Orvelin Decimator",
// "Orvelin Distortion", and the "Orvelin Stereo to Mono" utility.

#include "fx/Dsp.h"
#include "fx/DspKit.h"

namespace orvl::fx {

class BitCrusher : public Dsp {
public:
    float scale = 128.0f;  // steps per unit amplitude
    float mix = 1.0f;

    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
};

class Decimator : public Dsp {
public:
    float targetRate = 11025.0f;
    float mix = 1.0f;
    float phase = 1.0f;
    float heldL = 0.0f, heldR = 0.0f;

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
};

class Distortion : public Dsp {
public:
    float drive = 4.0f;
    float makeup = 1.0f;
    float mix = 1.0f;
    float cachedTone = -1.0f;
    kit::Biquad tone;
    kit::BiquadState left, right;

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
};

class StereoToMono : public Dsp {
public:
    int source = 0;  // 0 both, 1 left, 2 right

    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
};

}  // namespace orvl::fx
