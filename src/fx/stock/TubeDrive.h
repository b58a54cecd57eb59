#pragma once
// "O2 Tube Drive": an asymmetric rational saturator at twice the rate (the
// Classic half-band pair around it), a 10 Hz DC blocker and an output
// level; a lower headroom drives the shaper harder and the output gives the
// level back. Its page shows the four values and the static curve.
//
// set and process run on the audio thread and allocate nothing; draw on the
// UI thread reads only the View.

#include <string>

#include "fx/Dsp.h"
#include "fx/stock/ClassicDrive.h"

namespace orvl::fx {

// The shaper: padeTanh of x from 0 up; below 0 padeTanh(a x) / a, so the
// negative half bends earlier and limits at -1 / a.
float tubeShape(float x, float a);
// HEADROOM's text: 30 v - 30 dB; OUTPUT's: 40 v - 20 dB.
std::string fmtHeadroomDb(float v);
std::string fmtOutputDb(float v);
// The slot text: DRIVE as a percentage.
std::string tubeSummary(float const* values);

class StockTubeDrive : public Dsp {
public:
    enum Param : int { kDrive, kHeadroom, kSaturation, kOutput, kCount };

    // The gains of a value list, as set and the page read them.
    struct Gains {
        float drive = 1.0f;      // into the shaper: the drive gain over the headroom
        float headroom = 1.0f;
        float asymmetry = 1.0f;  // a
        float output = 1.0f;     // the output gain times the headroom
    };
    static Gains gainsOf(float const* values);

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override { return 0.05; }
    bool hasView() const override { return true; }
    void draw(View& v) override;

    float dcCoefficient() const { return dc_.r; }

private:
    acvdrive::Oversampler2x over_[2];
    acvdrive::DcBlocker dc_;
    Gains gains_;
};

}  // namespace orvl::fx
