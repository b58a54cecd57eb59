#pragma once
// Classic Chorus 2-voice and 4-voice: one delay line per input channel, read
// by two or four voices whose delays follow one sine LFO at fixed phase
// offsets, with feedback, the voices spread across the stereo field, and a
// linear dry/wet crossfade. DELAY and AMOUNT glide through the engine's own
// 50 ms followers.
//
// prepare sizes the lines (a reset at the same rate reuses them); set and
// process run on the audio thread and allocate nothing; draw on the UI
// thread reads only the voice count and the View.

#include <vector>

#include "fx/DelayLine.h"
#include "fx/Dsp.h"
#include "fx/stock/ClassicMod.h"

namespace orvl::fx {

namespace acvmod {

class Chorus : public Dsp {
public:
    enum Param : int { kDryWet, kDelay, kAmount, kWidth, kFeedback, kRate, kCount };
    // The voices' LFO phase offsets, in cycles.
    static constexpr float kOffs[4] = {0.0f, 0.5f, 0.25f, 0.75f};
    static std::vector<ParamDef> params();

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override { return tail_; }
    bool hasView() const override { return true; }
    void draw(View& v) override;

    std::size_t lineSize() const { return line_[0].size(); }

protected:
    int voices_ = 2;

private:
    DelayLine line_[2];
    Follower base_, depth_;
    float phase_ = 0.0f, increment_ = 0.0f;
    float rate_ = kDefaultRate;
    float baseTarget_ = 22.0f, depthTarget_ = 0.0f;
    float mix_ = 1.0f, feedback_ = 0.0f;
    float tail_ = 0.1f;
    float gainL_[4]{}, gainR_[4]{};
};

}  // namespace acvmod

class StockChorus2 : public acvmod::Chorus {
public:
    StockChorus2() { voices_ = 2; }
};

class StockChorus4 : public acvmod::Chorus {
public:
    StockChorus4() { voices_ = 4; }
};

}  // namespace orvl::fx
