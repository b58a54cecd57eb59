#pragma once
// "O2 Amp Sim": a treble boost into a drive stage at twice the rate (the
// Classic half-band pair around a clipper that blends hard into soft, with
// a bias), a 10 Hz DC blocker, a three-band tone stack with a sweepable
// mid, one of ten cabinets (or none) that crossfade over 10 ms when the
// model changes, the output level and a mono or stereo mode. Its page shows
// the values and the tone and cabinet response.
//
// set and process run on the audio thread and allocate nothing (set
// redesigns every filter); draw on the UI thread reads only the View.

#include <string>

#include "fx/Dsp.h"
#include "fx/stock/Blocks.h"
#include "fx/stock/ClassicDrive.h"

namespace orvl::fx {

class StockAmpSim : public Dsp {
public:
    enum Param : int {
        kDrive, kSoftClip, kTopBoost, kBias, kBass, kMid, kMidFreq, kTreble, kOutput, kCabModel, kMode, kCount
    };

    // A cabinet: high-pass, two low-passes (a fourth-order Butterworth) and
    // a peak; "D.I." (model 0) is none.
    struct Cabinet {
        stock::Biquad hp, lp1, lp2, peak;
        bool active = false;

        float run(float x, int ch) { return peak.run(lp2.run(lp1.run(hp.run(x, ch), ch), ch), ch); }
        void clear();
        // The filters of model 1 .. 10 at the rate; any other model is none.
        void design(int model, float rate);
    };
    // The tone stack: TOP BOOST (before the drive), BASS, MID and TREBLE.
    struct Tone {
        stock::Biquad top, bass, mid, treble;

        void design(float const* values, float rate);
        void clear();
    };

    // The clipper: hard (held to +-1) blended into the rational tanh by s.
    static float shape(float x, float soft);
    // CAB MODEL's model: the integer part of 10 v + 0.5, held to 0 .. 10.
    static int modelOf(float v);
    // The drive in dB, 0 .. 45.
    static float driveDb(float v);
    // What the page plots: the tone stack and the chosen cabinet designed
    // for 44.1 kHz, their levels in dB summed at a frequency.
    struct Response {
        Tone tone;
        Cabinet cabinet;
        float db(float hz) const;
    };
    static Response responseOf(float const* values);

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override { return 0.2; }
    bool hasView() const override { return true; }
    void draw(View& v) override;

    // The cabinet switch as tests watch it.
    int model() const { return current_; }
    int pendingModel() const { return pending_; }
    int fadeLeft() const { return fade_; }
    int fadeLength() const { return fadeLength_; }
    float outputGain() const { return output_; }

private:
    // Puts model m in now; a fade from the model in use when there was one.
    void switchTo(int m);
    float channel(float x, int ch, float c);

    float rate_ = kDefaultRate;
    acvdrive::Oversampler2x over_[2];
    acvdrive::DcBlocker dc_;
    Tone tone_;
    Cabinet cabinet_, outgoing_;
    int current_ = -1, fade_ = 0, fadeLength_ = 441, pending_ = -1;
    float drive_ = 1.0f, soft_ = 0.0f, bias_ = 0.0f, offset_ = 0.0f, output_ = 1.0f;
    bool stereo_ = true;
};

}  // namespace orvl::fx
