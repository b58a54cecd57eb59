#pragma once
// O2 Ensemble: a three-voice chorus on the chorus core. The stereo input
// summed to mono feeds one line; three taps at a third of a cycle apart,
// each blended with the fast shimmer LFO, spread left, centre and right.
//
// prepare sizes the line (a reset at the same rate reuses it); set and
// process run on the audio thread and allocate nothing; draw on the UI
// thread reads the View and the two shown phases, which process publishes
// as relaxed atomics.

#include <atomic>

#include "fx/Dsp.h"
#include "fx/stock/O2Chorus.h"

namespace orvl::fx {

class StockEnsemble : public Dsp {
public:
    enum Param : int { kRate, kDepth, kDelay, kShimmer, kWidth, kMix, kCount };

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override { return 0.1; }
    bool hasView() const override { return true; }
    void draw(View& v) override;

    o2::ChorusCore const& core() const { return core_; }

private:
    o2::ChorusCore core_;
    float rate_ = kDefaultRate;
    float baseTarget_ = 22.0f, depthTarget_ = 265.0f;
    float mix_ = 0.75f;
    std::atomic<float> shownSlow_{0.0f}, shownFast_{0.0f};
};

}  // namespace orvl::fx
