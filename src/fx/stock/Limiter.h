#pragma once
// "O2 Limiter" and "O2 Maximizer": stereo look-ahead peak limiters with an
// input gain, an output ceiling, up to 20 ms of look-ahead, a release and an
// "LF MONO" stage that folds the image to mono below its frequency. One
// engine: the Maximizer names its first value THRESHOLD and adds a soft
// KNEE above half of full scale.
//
// prepare sizes the five rings for the rate and, at the rate they have,
// only clears them, so a reset on the audio thread allocates nothing. set,
// process and tail run on the audio thread; draw on the UI thread reads only
// the meters' shown copies and the View's values.

#include <cstdint>
#include <vector>

#include "fx/Dsp.h"
#include "fx/stock/Blocks.h"
#include "fx/stock/Meters.h"

namespace orvl::fx {

class StockLimiter : public Dsp {
public:
    enum Param : int { kGain, kCeiling, kLookahead, kRelease, kLimiterLfMono, kMaximizerKnee = 4, kMaximizerLfMono };

    std::vector<float> delayL, delayR;  // after the input gain
    std::vector<float> avgRing;         // the windowed minimum, for the running average
    std::vector<float> minVal;          // the monotonic minimum queue
    std::vector<std::int64_t> minPos;
    std::int64_t mask = 0;
    std::int64_t minHead = 0, minTail = 0;
    std::int64_t pos = 0;
    std::int32_t window = 1;  // look-ahead samples + 1
    double avgSum = 1.0;      // the last `window` entries of avgRing
    float rate = kDefaultRate;
    float env = 1.0f;  // the released target gain
    float inGain = 1.0f;
    float ceiling = 1.0f;
    float relCoef = 0.0f;
    float invWindow = 1.0f;
    float knee = 0.0f;  // 0 hard, 0.5 soft
    float release = 0.1f;
    stock::Biquad lf;    // the LF MONO high-pass of the side signal (its first channel)
    float lfHz = -1.0f;  // what the LF MONO filter was made for
    float blockMin = 1.0f;
    dyn::Meters meters;

    StockLimiter() = default;

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override;
    bool hasView() const override { return true; }
    void draw(View& v) override;

protected:
    explicit StockLimiter(bool maximizer) : maximizer_(maximizer) {}

private:
    bool maximizer_ = false;
};

class StockMaximizer : public StockLimiter {
public:
    StockMaximizer() : StockLimiter(true) {}
};

}  // namespace orvl::fx
