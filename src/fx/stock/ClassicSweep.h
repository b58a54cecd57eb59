#pragma once
// The Classic filter sweeps: a resonant high- or low-pass whose cutoff an
// LFO moves between LOW FREQ and HI FREQ on a log scale, mixed with the
// input by DRY/WET. A Sweep's RATE is a free rate; a Sync's a note value,
// locked to the song position while the transport plays. One engine serves
// all four; two flags fixed at construction choose the variant.
//
// set, process and tail run on the audio thread and allocate nothing; draw
// on the UI thread reads the View and the live sweep frequency (a relaxed
// atomic process publishes once per call).

#include <atomic>
#include <vector>

#include "fx/Dsp.h"
#include "fx/EffectDef.h"
#include "fx/stock/FilterKit.h"

namespace orvl::fx {

namespace acvfilt {

class Sweep : public Dsp {
public:
    enum Param : int { kDryWet, kLowFreq, kHiFreq, kRes, kRate, kCount };

    static std::vector<ParamDef> params(float lowDefault, float resDefault, float mixDefault, bool synced);
    // The one page "Sweep" and the cursor over every parameter in order.
    static void layout(EffectDef& def);
    // The frequency of LOW FREQ's or HI FREQ's whole number: 20 x 1000^(n / 100).
    static float endHz(int n);

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override { return tail_; }
    bool hasView() const override { return true; }
    void draw(View& v) override;

    float liveHz() const { return live_.load(std::memory_order_relaxed); }
    double phase() const { return phase_; }

protected:
    Sweep(bool lowPass, bool synced) : lowPass_(lowPass), synced_(synced) {}

private:
    // The sweep's frequency at `phase`: 0 at LOW FREQ, 0.5 at HI FREQ.
    float hzAt(double phase) const;

    std::atomic<float> live_{0.0f};
    static_assert(std::atomic<float>::is_always_lock_free);
    bool lowPass_ = false, synced_ = false;
    GlidingSvf filter_;
    float rate_ = kDefaultRate;
    float wet_ = 0.8f;
    float log2Low_ = 4.3f, log2High_ = 14.3f;
    float invQ_ = 1.4142f;
    double tail_ = 0.1;
    double phase_ = 0.0;
    double increment_ = 0.0;
    double tempo_ = -1.0;
    double quarters_ = 0.0;  // per cycle; 0: never locks
    int cached_[4] = {-1, -1, -1, -1};  // LOW FREQ, HI FREQ, RES, RATE
};

}  // namespace acvfilt

class StockHpSweep : public acvfilt::Sweep {
public:
    StockHpSweep() : Sweep(false, false) {}
};
class StockHpSync : public acvfilt::Sweep {
public:
    StockHpSync() : Sweep(false, true) {}
};
class StockLpSweep : public acvfilt::Sweep {
public:
    StockLpSweep() : Sweep(true, false) {}
};
class StockLpSync : public acvfilt::Sweep {
public:
    StockLpSync() : Sweep(true, true) {}
};

}  // namespace orvl::fx
