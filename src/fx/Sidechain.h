#pragma once
// The side-chain pair: "Orvelin Side Chain" sends a slot's sound to a bus,
// "Orvelin Ducker" lowers its own sound while a bus plays.

#include <atomic>
#include <string>

#include "fx/Dsp.h"

namespace orvl::fx {

// Passes the sound on; the host sends it to the bus BUS names.
class SideChainTap : public Dsp {
public:
    void set(float const*, Ctx const&) override {}
    void process(float*, float*, int, Ctx const&) override {}
};

class Ducker : public Dsp {
public:
    static constexpr int kHistory = 128;  // 20 ms steps: 2.56 s

    float threshold = -30.0f;
    float amount = 12.0f;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
    float reduction = 0.0f;  // dB, positive
    float rate = kDefaultRate;
    float releaseTime = 0.15f;
    // Written by process only, read by the page without a lock.
    std::atomic<float> levelHistory[kHistory] = {};
    std::atomic<float> reductionHistory[kHistory] = {};
    std::atomic<int> writeIndex{0};
    float stepPeak = 0.0f;
    float stepReduction = 0.0f;
    int framesToNext = 0;

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override;
    bool hasView() const override { return true; }
    void draw(View& v) override;
};

// A reduction as "-12.0 dB" with a true minus sign, or "0.0 dB": the minus
// from above 0.05 dB, or from 0.05 dB itself when minusFromTenth.
std::string reductionText(float db, bool minusFromTenth);

}  // namespace orvl::fx
