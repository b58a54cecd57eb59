#pragma once
// "O2 Diode Clip": clipped harmonics added to the dry signal. The input is
// high-passed and divided by its own envelope, so the clipper (an
// asymmetric diode-like curve, at twice the rate through the Classic
// half-band pair when OVERSAMPLING is on) always sees the same level, then
// multiplied back, band-limited, scaled by LEVEL and added to the dry
// signal, which waits for the oversampler. SOLO outputs the added signal
// alone; WIDE inverts it on the right.
//
// set and process run on the audio thread and allocate nothing (set
// redesigns the three filters every time); draw on the UI thread reads only
// the View.

#include "fx/Dsp.h"
#include "fx/stock/Blocks.h"
#include "fx/stock/ClassicDrive.h"

namespace orvl::fx {

class StockDiodeClip : public Dsp {
public:
    enum Param : int { kInputHp, kEnvSpeed, kOutputHp, kOutputLp, kWide, kSolo, kOversampling, kLevel, kCount };

    // x / (1 + x) from 0 up, x / (1 - 0.6 x) below: slope 1 at 0, towards
    // +1 and -1 / 0.6.
    static float clip(float x);
    // The three corners in Hz.
    static float inputHz(float v) { return std::fma(600.0f, v, 200.0f); }
    static float outputHpHz(float v) { return std::fma(3000.0f, v, 1000.0f); }
    static float outputLpHz(float v) { return std::fma(11000.0f, v, 1000.0f); }
    // What the page plots: the output band designed for 44.1 kHz, in dB at
    // a frequency, plus LEVEL.
    struct Response {
        stock::Biquad highPass, lowPass;
        double levelDb = 0.0;
        float db(float hz) const;
    };
    static Response responseOf(float const* values);

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override { return 10.0 * static_cast<double>(envSeconds_) + 0.1; }
    bool hasView() const override { return true; }
    void draw(View& v) override;

    float attack() const { return attack_; }
    float release() const { return release_; }
    float levelGain() const { return level_; }

private:
    acvdrive::Oversampler2x over_[2];
    acvdrive::DryDelay dry_;
    stock::Biquad inputHp_, outputHp_, outputLp_;
    float env_[2]{};
    float attack_ = 0.1f, release_ = 0.01f;
    float level_ = 1.0f, polarity_ = 1.0f, envSeconds_ = 0.03f;
    bool solo_ = false, oversampling_ = true;
};

}  // namespace orvl::fx
