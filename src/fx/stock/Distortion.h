#pragma once
// "O2 Distortion": a tilt before the shaper, a drive into one of three
// curves (hard clip, soft saturation, a triangle fold) over a threshold,
// an asymmetry that the right channel may mirror, then a DC blocker, a
// high cut, the output level and the mix. The curve is alias-reduced by
// first-order antiderivatives in double precision rather than
// oversampling. Its page shows the values and the live transfer curves.
//
// set and process run on the audio thread and allocate nothing; draw on the
// UI thread reads only the View.

#include "fx/Dsp.h"
#include "fx/stock/Blocks.h"
#include "fx/stock/ClassicDrive.h"

namespace orvl::fx {

class StockDistortion : public Dsp {
public:
    enum Param : int { kMode, kPreShape, kDrive, kThreshold, kEdge, kHighCut, kOutput, kStereo, kMix, kCount };
    enum Mode : int { kHard, kSoft, kWrap };

    // The curve of a mode and its antiderivative.
    static double curve(int mode, double u);
    static double antiderivative(int mode, double u);

    // What set and the page derive from the values alike.
    struct Shaping {
        int mode = kHard;
        float threshold = 1.0f;
        float drive = 1.0f;  // the drive gain over the threshold
        float bias[2]{};     // left, right
        double shapedBias[2]{};
        float output = 1.0f;  // OUTPUT times the threshold
        float mix = 1.0f;
    };
    static Shaping shapingOf(float const* values);
    // The static curve of one channel: x + mix (output (curve(drive x +
    // bias) - shaped bias) - x).
    static float transfer(Shaping const& s, int channel, float x);

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override { return 0.1; }
    bool hasView() const override { return true; }
    void draw(View& v) override;

    float highCutHz() const { return highCutHz_; }

private:
    stock::Biquad shelf_, highCut_;
    acvdrive::DcBlocker dc_;
    double lastInput_[2]{};     // the shaper's input of the last sample
    double lastIntegral_[2]{};  // and its antiderivative
    float rate_ = kDefaultRate;
    float compensation_ = 1.0f;
    float highCutHz_ = 20000.0f;
    Shaping shaping_;
    int modeInUse_ = kHard;  // the mode the antiderivatives were taken with; -1 after prepare
};

}  // namespace orvl::fx
