#pragma once
// Classic HP Filter and Classic LP Filter: a resonant 12 dB/octave
// high-pass, or a 24 dB/octave low-pass of two sections (Butterworth until
// RES raises the second section's Q), at FREQ's code. The mode and the
// lowest code are fixed when the object is made.
//
// set and process run on the audio thread and allocate nothing; set
// redesigns only when the cutoff or the resonance number changed. draw on
// the UI thread reads the View and the two construction values.

#include <vector>

#include "fx/Dsp.h"
#include "fx/EffectDef.h"
#include "fx/stock/Blocks.h"

namespace orvl::fx {

namespace stock {

class AcvFilter : public Dsp {
public:
    enum Param : int { kFreq, kRes, kCount };
    // The highest code FREQ reaches.
    static constexpr int kTopCode = 65075;

    // FREQ over the codes lowest .. 65075 and RES 0 .. 100.
    static std::vector<ParamDef> params(int lowest, float freqDefault);

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    bool hasView() const override { return true; }
    void draw(View& v) override;

protected:
    AcvFilter(bool lowPass, int lowest) : lowPass_(lowPass), lowest_(lowest) {}

private:
    // The sections for a cutoff and resonance number at `rate` (the second
    // only in the low-pass mode).
    void design(float hz, int res, float rate, Biquad& first, Biquad& second) const;

    bool lowPass_ = false;
    int lowest_ = 29272;
    float rate_ = kDefaultRate;
    float cachedHz_ = -1.0f;
    float cachedRes_ = -1.0f;
    Biquad first_, second_;
};

}  // namespace stock

class StockHpf : public stock::AcvFilter {
public:
    StockHpf() : AcvFilter(false, 29272) {}
};

class StockLpf : public stock::AcvFilter {
public:
    StockLpf() : AcvFilter(true, 32986) {}
};

}  // namespace orvl::fx
