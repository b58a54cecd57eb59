#pragma once
// "Orvelin Reverb": eight damped combs and four allpasses per channel, in
// three room sizes.
//
// prepare sizes every line for the largest room, which allocates only at a
// rate they have not had: a reset at the same rate only clears them. A room
// size change (set, on the audio thread) takes a part of each line and
// allocates nothing.

#include "fx/DelayLine.h"
#include "fx/Dsp.h"

namespace orvl::fx {

class Reverb : public Dsp {
public:
    // Each line is sized for the largest room and uses as much as the room
    // needs; a comb reads its oldest sample through a damping filter.
    DelayLine combL[8], combR[8];
    DelayLine allL[4], allR[4];
    float storeL[8] = {}, storeR[8] = {};  // the combs' damping filters
    int sizeIndex = -1;
    float rate = kDefaultRate;
    float feedback = 0.84f;
    float damp = 0.2f;
    float mix = 0.3f;

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
};

}  // namespace orvl::fx
