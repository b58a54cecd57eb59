#pragma once
// "Orvelin Delay" (with its page), "Orvelin Chorus" and "Orvelin Flanger".
//
// prepare sizes the lines, which allocates only at a rate they have not had:
// a reset at the same rate only clears them. Everything else but draw runs
// on the audio thread.

#include <atomic>

#include "fx/DelayLine.h"
#include "fx/Dsp.h"
#include "fx/DspKit.h"

namespace orvl::fx {

class Delay : public Dsp {
public:
    DelayLine left, right;
    float target = 11025.0f;  // frames
    float feedback = 0.35f;
    float mix = 0.3f;
    float rate = kDefaultRate;
    kit::Biquad damp;
    kit::BiquadState dampL, dampR;
    double current = -1.0;  // frames; negative until the first set after prepare
    double glide = 0.0005;
    std::atomic<double> tempo{120.0};  // of the last set, for the page

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override;
    bool hasView() const override { return true; }
    void draw(View& v) override;
};

// Quarter notes of one of the delay's twelve note values (index truncated, 0 .. 11).
double delayBeats(float noteIndex);

class ModDelay : public Dsp {
public:
    explicit ModDelay(bool flanger) : flanger(flanger) {}

    bool flanger;
    DelayLine left, right;
    float rate = 1.0f;  // Hz
    float depth = 0.5f;
    float mix = 0.5f;
    float phase = 0.0f;  // radians

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
};

}  // namespace orvl::fx
