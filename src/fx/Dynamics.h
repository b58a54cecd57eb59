#pragma once
// "Orvelin Compressor" (with its page) and "Orvelin Limiter".

#include <atomic>
#include <cstdint>

#include "fx/Dsp.h"

namespace orvl::fx {

class Compressor : public Dsp {
public:
    float threshold = -18.0f;  // dB
    float ratio = 4.0f;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
    float makeup = 1.0f;
    float reduction = 0.0f;  // dB, positive
    float rate = kDefaultRate;
    float releaseTime = 0.12f;  // s
    float peakLevel = 0.0f;
    // Read by the page on the UI thread; a block old is fine.
    std::atomic<float> shownLevel{0.0f};
    std::atomic<float> blockReduction{0.0f};

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override;
    bool hasView() const override { return true; }
    void draw(View& v) override;
};

// The static reduction in dB of a level `over` dB above the threshold, with
// a 6 dB soft knee.
float kneeReduction(float over, float ratio);

class Limiter : public Dsp {
public:
    static constexpr int kLookahead = 64;

    float ceiling = 1.0f;
    float releaseCoef = 0.0f;
    float gain = 1.0f;
    float rate = kDefaultRate;
    float releaseTime = 0.05f;
    float delayL[kLookahead] = {};
    float delayR[kLookahead] = {};
    std::uint32_t pos = 0;

    // The running minimum of the gains needed by the last kLookahead + 1
    // frames: a deque of gains rising from front to back, each with the frame
    // it came in on. A power of two above the window, so indices wrap by mask.
    static constexpr std::uint32_t kMinCap = 128;
    static_assert(kMinCap > kLookahead && (kMinCap & (kMinCap - 1)) == 0);
    float minGain[kMinCap] = {};
    std::uint32_t minFrame[kMinCap] = {};
    std::uint32_t minFront = 0, minBack = 0;  // back is one past the last
    std::uint32_t frame = 0;

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override;
};

}  // namespace orvl::fx
