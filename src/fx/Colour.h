#pragma once
// The colouring family: "Orvelin Tape", "Orvelin Vintage" and "Orvelin Vinyl".
// None has a dry mix; the whole signal runs through.
//
// Tape's and Vinyl's prepare sizes their wow lines, which allocates only at
// a rate they have not had: a reset at the same rate only clears them and
// the filters. Everything else runs on the audio thread.

#include <cstdint>

#include "fx/DelayLine.h"
#include "fx/Dsp.h"
#include "fx/DspKit.h"

namespace orvl::fx {

class Tape : public Dsp {
public:
    kit::Biquad tone;
    kit::BiquadState toneL, toneR;
    kit::Biquad hissFilter;
    kit::BiquadState hissState;
    float drive = 1.5f;
    float wow = 0.2f;
    float noise = 0.15f;
    float cachedSaturation = -1.0f;
    kit::Noise gen{0x1234567u};
    DelayLine left, right;
    kit::Phasor slow, fast;

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
};

class Vintage : public Dsp {
public:
    int type = -1;  // the machine the settings were made for
    float holdRate = 40000.0f;
    float levels = 2048.0f;
    float drive = 1.1f;
    float phase = 1.0f;
    float heldL = 0.0f, heldR = 0.0f;
    float shapedL = 0.0f, shapedR = 0.0f;
    kit::Biquad out;
    kit::BiquadState outL, outR;
    kit::Biquad ring;
    kit::BiquadState ringL, ringR;
    kit::Biquad shelf;
    kit::BiquadState shelfL, shelfR;
    bool shelfOn = false;
    bool ringOn = false;

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
};

class Vinyl : public Dsp {
public:
    kit::Biquad tone;
    kit::BiquadState toneL, toneR;
    kit::Biquad rumble;
    kit::BiquadState rumbleL, rumbleR;
    float cachedTone = -1.0f;
    float crackle = 0.3f;
    float wow = 0.2f;
    float pop = 0.0f;
    kit::Noise gen{0x1234567u};
    DelayLine left, right;
    kit::Phasor osc;

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
};

}  // namespace orvl::fx
