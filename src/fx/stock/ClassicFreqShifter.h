#pragma once
// Classic Frequency Shifter: a single-sideband shifter on each input
// channel on the O2 shifter's analytic-signal network, shifted F + W/2 Hz
// (left, shifter A) and F - W/2 Hz (right, shifter B), each panned and
// levelled into the stereo output. A negative frequency shifts down.
//
// draw on the UI thread (it reads only the View); prepare on either (it
// also serves the wrapper's reset); prepare, set, process and tail
// allocation-free, the oscillators rotors turned once a frame.

#include "fx/Dsp.h"
#include "fx/DspKit.h"
#include "fx/stock/O2FreqShift.h"

namespace orvl::fx {

class StockFreqShifterClassic : public Dsp {
public:
    enum Param : int { kDryWet, kFrequency, kAsync, kPanA, kPanB, kGainA, kGainB, kCount };

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override { return 0.3; }
    bool hasView() const override { return true; }
    void draw(View& v) override;

private:
    struct Shifter {
        o2::Analytic net;
        kit::Phasor rotor;
        float toLeft = 1.0f, toRight = 0.0f;
    };
    void route(Shifter& s, int pan, int gain) const;

    float rate_ = kDefaultRate;
    float mix_ = 1.0f;
    Shifter a_, b_;
};

}  // namespace orvl::fx
