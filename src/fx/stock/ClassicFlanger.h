#pragma once
// Classic Flanger, Flanger 2 and Flanger Sync: a short delay line per
// channel with soft-saturated feedback, its delay swept by one sine LFO from
// DELAY up by WIDTH along the square of the LFO. Flanger 2 sweeps the right
// channel half a cycle behind the left; the synced variant follows the song
// position while the transport plays. DELAY and WIDTH glide through the
// engine's own 50 ms followers.
//
// prepare sizes the lines (a reset at the same rate reuses them); set and
// process run on the audio thread and allocate nothing; draw on the UI
// thread reads the View, the rate setting and the right offset.

#include <span>
#include <vector>

#include "fx/DelayLine.h"
#include "fx/Dsp.h"
#include "fx/stock/ClassicMod.h"

namespace orvl::fx {

namespace acvmod {

class Flanger : public LfoEngine {
public:
    enum Param : int { kDryWet, kRate, kFeedback, kDelay, kWidth, kCount };
    static std::vector<ParamDef> params(RateSpec const& rateSpec);

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override { return tail_; }
    void draw(View& v) override;

    std::size_t lineSize() const { return line_[0].size(); }
    std::span<float const> line(int ch) const { return line_[ch].samples(); }

protected:
    float rightOffset_ = 0.0f;  // cycles added to the right channel's LFO phase

private:
    DelayLine line_[2];
    Follower delay_, width_;
    float delayTarget_ = 4.0f, widthTarget_ = 0.0f;
    float feedback_ = 0.0f, mix_ = 1.0f;
    float tail_ = 0.1f;
};

}  // namespace acvmod

class StockFlanger2 : public acvmod::Flanger {
public:
    static constexpr acvmod::RateSpec kRate = acvmod::freeRate(10.0f);
    StockFlanger2() {
        lfo_.rateSpec = kRate;
        rightOffset_ = 0.5f;
    }
};

class StockFlangerClassic : public acvmod::Flanger {
public:
    static constexpr acvmod::RateSpec kRate = acvmod::freeRate(10.0f);
    StockFlangerClassic() { lfo_.rateSpec = kRate; }
};

class StockFlangerSync : public acvmod::Flanger {
public:
    static constexpr acvmod::RateSpec kRate = acvmod::syncedRate(1, 14);
    StockFlangerSync() { lfo_.rateSpec = kRate; }
};

}  // namespace orvl::fx
