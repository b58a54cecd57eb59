#pragma once
// "O2 Soft Clipper": a drive into one of three saturating curves (tanh,
// sine, parabola), with first-order antiderivative anti-aliasing, a
// stereo-linked gain, a release that slows the clipping gain's recovery, a
// true-peak ceiling at -0.3 dBFS, the mix and two output levels; input,
// output and reduction meters for its page, which shows them beside the
// values, four switches and the curve with its operating point.
//
// set and process run on the audio thread and allocate nothing; draw on the
// UI thread reads the View's values and the meters' shown copies, and moves
// only the strip's peak holds.

#include <string>

#include "fx/Dsp.h"
#include "fx/stock/Meters.h"

namespace orvl::fx {

// The curves, in double precision: 0 tanh (rational to x^7 / x^6, +-1
// beyond +-5), 1 the sine series to x^13 (+-1 from +-pi/2), 2 the parabola
// x (1 - |x| / 4) (+-1 from +-2); and their antiderivatives.
double shapeCurve(int shape, double x);
double shapeIntegral(int shape, double x);

// DRIVE: "%.1f%%" of 10000^v.
std::string fmtDrivePct(float v);
// RELEASE TIME: 99.9 v^2 + 0.1 ms.
std::string fmtReleaseMs(float v);
// POST LEVEL and OUT LEVEL are stock::fmtSquareDb with offsets 0 and 12.

class StockSoftClipper : public Dsp {
public:
    enum Param : int {
        kDrive, kShape, kPostLevel, kMix, kOutLevel, kAntiAlias, kStereoLink, kReleaseMode, kReleaseTime, kTruePeak,
        kCount
    };
    // -0.30 dBFS.
    static constexpr float kCeiling = 0.9661f;

    // The values as set and the page read them.
    struct Gains {
        float drive = 1.0f, post = 1.0f, mix = 1.0f, out = 1.0f;
        int shape = 0;
    };
    static Gains gainsOf(float const* values);
    // The static curve: out (x + mix (post shapeCurve(drive x) - x)).
    static float transfer(Gains const& g, float x);

    dyn::Meters meters;

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override;
    bool hasView() const override { return true; }
    void draw(View& v) override;

    // A switch cell: "good" while on, the cursor's accent, two centred lines.
    static void drawSwitchCell(View const& v, int param, char const* line1, char const* line2, float x, float y);

private:
    struct Memory {
        double input = 0.0, integral = 0.0;
    };
    // One channel's driven sample through the curve with anti-aliasing.
    double antialiased(Memory& m, double d) const;
    // The clipping gain of a driven sample: curve / sample (1 near 0).
    float ratioOf(float d) const;
    static float released(float gain, float target, float coefficient);

    Memory memory_[2];
    Gains gains_;
    float releaseCoefficient_ = 0.0f;
    float releaseGain_[2] = {1.0f, 1.0f};
    float releaseMs_ = 10.0f;
    float ceilingGain_ = 1.0f;
    float ceilingCoefficient_ = 0.0f;
    float history_[4]{};  // last output left, right; second-last left, right
    int integralShape_ = 0;
    bool antiAlias_ = false, stereoLink_ = false, releaseMode_ = false, truePeak_ = false;
};

}  // namespace orvl::fx
