#pragma once
// O2 Multi-Chorus: three, four or six voices on the chorus core without its
// fast LFO, each voice's LFO a little off the set rate and evenly spaced in
// phase, spread evenly across the stereo field, with a low cut on the
// signal that enters the line.
//
// prepare sizes the line (a reset at the same rate reuses it); set and
// process run on the audio thread and allocate nothing (the low cut is
// designed only when its cutoff moves); draw on the UI thread reads the
// View and the voices' shown delays, which process publishes as relaxed
// atomics.

#include <atomic>

#include "fx/Dsp.h"
#include "fx/stock/Blocks.h"
#include "fx/stock/O2Chorus.h"

namespace orvl::fx {

class StockMultiChorus : public Dsp {
public:
    enum Param : int { kRate, kDepth, kDelay, kWidth, kLowCut, kVoices, kWave, kMix, kCount };

    // The low cut's frequency, 20 Hz .. 1 kHz, and its text.
    static float cutoffOf(float value);
    static std::string lowCutText(float value);
    // 3, 4 or 6.
    static int voicesOf(float value);

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override { return 0.1; }
    bool hasView() const override { return true; }
    void draw(View& v) override;

    o2::ChorusCore const& core() const { return core_; }
    int lowCutDesigns() const { return designs_; }

private:
    o2::ChorusCore core_;
    stock::Svf lowCut_;
    float rate_ = kDefaultRate;
    float baseTarget_ = 13.0f, depthTarget_ = 265.0f;
    float mix_ = 0.5f;
    float cutoff_ = -1.0f;  // what the low cut was designed for; -1: nothing yet
    int designs_ = 0;
    std::atomic<float> shownDelay_[o2::ChorusCore::kVoices]{};
    std::atomic<int> shownCount_{0};
};

}  // namespace orvl::fx
