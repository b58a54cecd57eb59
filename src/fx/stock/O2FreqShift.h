#pragma once
// O2 Freq Shift: every frequency of the input moved up or down by a fixed
// number of hertz (single-sideband modulation), with soft-saturated
// feedback of the shifted signal. The analytic-signal network it runs on
// (two chains of four all-pass sections, 90 degrees apart over the audio
// band) is the Classic frequency shifter's too.
//
// draw on the UI thread (it reads only the View); prepare on either (it
// also serves the wrapper's reset); prepare, set, process and tail
// allocation-free, with no sine or cosine per sample: the oscillator is a
// rotor turned by one complex multiplication a frame and renormalised once
// a call.

#include "fx/Dsp.h"
#include "fx/DspKit.h"

namespace orvl::fx {

namespace o2 {

// One channel's analytic signal: re is the chain A output one frame late,
// im the chain B output of this frame.
class Analytic {
public:
    void run(float x, float& re, float& im);
    void clear();

private:
    struct Section {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
        float run(float c, float x) {
            float const y = c * (x + y2) - x2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };
    Section a_[4], b_[4];
    float delayedA_ = 0.0f;
};

// The rotor's (cos, sin) step for `hz` at `rate`.
void tuneRotor(kit::Phasor& rotor, float hz, float rate);

}  // namespace o2

class StockFreqShift : public Dsp {
public:
    enum Param : int { kMode, kFreq, kFeedback, kMix, kCount };
    enum Mode : int { kUp, kDown, kBoth, kStereo };

    // 0.01 Hz x 1000000^v, and its text.
    static float shiftOf(float value);
    static std::string shiftText(float value);
    static int modeOf(float value);

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override { return 0.25 + 2.0 * static_cast<double>(feedback_); }
    bool hasView() const override { return true; }
    void draw(View& v) override;

    // The rotor's length, held at 1.
    float rotorLength() const;

private:
    float rate_ = kDefaultRate;
    float feedback_ = 0.0f;
    float mix_ = 1.0f;
    kit::Phasor rotor_;
    int mode_ = kUp;
    o2::Analytic net_[2];
    float lastOut_[2]{};
};

}  // namespace orvl::fx
