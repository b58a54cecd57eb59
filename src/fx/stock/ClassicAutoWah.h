#pragma once
// Classic Auto Wah: an envelope follower on the louder channel sweeps a
// resonant band-pass up from CENTER by up to six octaves, mixed with the
// input by DRY/WET. The filter's g glides across 16-frame sub-blocks.
//
// set, process and tail run on the audio thread and allocate nothing; draw
// on the UI thread reads the View and the live sweep frequency, the one
// value process publishes (a relaxed atomic).

#include <atomic>

#include "fx/Dsp.h"
#include "fx/EffectDef.h"
#include "fx/stock/FilterKit.h"

namespace orvl::fx {

namespace acvfilt {

class AutoWah : public Dsp {
public:
    enum Param : int { kDryWet, kRes, kAttack, kRelease, kCenter, kSens, kCount };

    // The one page "Wah" and the cursor over every parameter in order.
    static void layout(EffectDef& def);

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override;
    bool hasView() const override { return true; }
    void draw(View& v) override;

    // Where the sweep stood after the last call; 0 before the first.
    float liveHz() const { return live_.load(std::memory_order_relaxed); }

private:
    // 2^(min(envelope x sensitivity, 6) + log2 centre).
    float sweepHz() const;

    std::atomic<float> live_{0.0f};
    static_assert(std::atomic<float>::is_always_lock_free);
    GlidingSvf filter_;
    float envelope_ = 0.0f;
    float attack_ = 1.0f, release_ = 0.01f;
    float rate_ = kDefaultRate;
    float wet_ = 1.0f;
    float log2Centre_ = 9.0f;
    float invQ_ = 0.2f;
    float sensitivity_ = 5.0f;
    float ring_ = 0.2f;
    float releaseTime_ = 0.1f;
    int cached_[4] = {-1, -1, -1, -1};  // ATTACK, RELEASE, CENTER, RES
};

}  // namespace acvfilt

class StockAutoWah : public acvfilt::AutoWah {};

}  // namespace orvl::fx
