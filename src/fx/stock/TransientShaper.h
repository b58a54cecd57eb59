#pragma once
// "Classic Transient Shaper": the O2 Transient's detector with its own time
// constants, a gain of 1/4 .. 4 on the fast logarithm and power of two, a
// DRYWET and an OUTPUT folded into one factor per sample, the soft ceiling
// above 4 and one signed gain meter. Four whole numbers 0 .. 100.
//
// set and process run on the audio thread and allocate nothing; draw on the
// UI thread reads only the published gain meter and the View's values.

#include <atomic>
#include <cstdint>
#include <vector>

#include "fx/Dsp.h"
#include "fx/stock/Transient.h"

namespace orvl::fx {

namespace shaper {
enum Param : int { kDryWet, kAttack, kRelease, kOutput, kCount };
}

class StockTransientShaper : public Dsp {
public:
    // 0.3 ms attacks (15 ms for the slow one), releases of 60 ms (fast and
    // slow), 20 ms and 300 ms.
    dyn::Followers env;
    dyn::FollowerCoefs k;
    float attackAmt = 0.0f, releaseAmt = 0.0f;
    float outGain = 1.0f;
    float mix = 1.0f;
    float gain = 1.0f;
    float gainStep = 0.0f;
    std::int32_t countdown = 0;
    float rate = kDefaultRate;
    float blockMax = 1.0f, blockMin = 1.0f;  // the block's highest and lowest gain target
    float gainDb = 0.0f;                     // the meter: + boost, - cut
    std::atomic<float> gainDbShown{0.0f};

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override { return 4.85; }
    bool hasView() const override { return true; }
    void draw(View& v) override;

    // The page's preview at these values: the dry and the shaped columns of a
    // synthetic hit, as x, y pairs of 140 points each.
    static void preview(float const* values, std::vector<float>& dry, std::vector<float>& shaped);
};

}  // namespace orvl::fx
