#pragma once
// O2 Stereo Width: the side signal split at 200 Hz and 2 kHz into three
// bands, each with its own width under an overall WIDTH, the right channel
// delayed by up to 8 ms, then a level trim of up to +12 dB and a balance.
//
// prepare sizes the delay line (reused when it is large enough); set and
// process run on the audio thread and allocate nothing. draw on the UI
// thread reads only the View.

#include <cstddef>

#include "fx/DelayLine.h"
#include "fx/Dsp.h"
#include "fx/EffectDef.h"
#include "fx/stock/Blocks.h"

namespace orvl::fx {

class StockStereoWidth : public Dsp {
public:
    enum Param : int { kWidth, kLow, kMid, kHigh, kDelay, kLevel, kPan, kCount };

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override { return static_cast<double>(delaySamples_ / rate_) + 0.1; }
    bool hasView() const override { return true; }
    void draw(View& v) override;

    std::size_t lineSize() const { return line_.size(); }
    float const* lineData() const { return line_.samples().data(); }

private:
    float rate_ = kDefaultRate;
    stock::Biquad lowSplit_, midSplit_;
    DelayLine line_;  // the right channel's
    float width_ = 1.0f, lowGain_ = 1.0f, midGain_ = 1.0f, highGain_ = 1.0f;
    float delaySamples_ = 0.0f;
    float gainL_ = 1.0f, gainR_ = 1.0f;
};

}  // namespace orvl::fx
