#pragma once
// "O2 Noise Gate": a stereo-linked gate with 6 dB of hysteresis, a linear
// attack, a hold, a release to the floor DEPTH sets, and DENOISE, which
// fades towards a 1.5 kHz low-pass of the signal while it is quiet.
//
// set and process run on the audio thread and allocate nothing; draw on the
// UI thread reads only the meters' shown copies and the View's values.

#include "fx/Dsp.h"
#include "fx/stock/Meters.h"
#include "fx/stock/O2Dynamics.h"

namespace orvl::fx {

class StockNoiseGate : public Dsp {
public:
    o2::Gate gate;
    dyn::Meters meters;

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override { return gate.tailSec; }
    bool hasView() const override { return true; }
    void draw(View& v) override;
};

}  // namespace orvl::fx
