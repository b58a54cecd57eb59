#pragma once
// O2 Flanger: one delay per channel, swept exponentially by a free sine LFO
// from 0.25 ms up to forty times that, with positive feedback through a
// soft saturator whose level HEADROOM sets, and a linear dry/wet crossfade.
// Both channels share one sweep. DEPTH glides through the engine's own
// 50 ms follower.
//
// prepare sizes the lines (a reset at the same rate reuses them); set and
// process run on the audio thread and allocate nothing, and the frame loop
// calls no library function; draw on the UI thread reads the View and the
// shown LFO phase, a relaxed atomic.

#include <atomic>
#include <span>

#include "fx/DelayLine.h"
#include "fx/Dsp.h"
#include "fx/stock/ClassicMod.h"

namespace orvl::fx {

class StockFlanger : public Dsp {
public:
    enum Param : int { kRate, kDepth, kFeedback, kHeadroom, kMix, kCount };

    // 0.016 Hz x 625^v.
    static float rateOf(float value);
    static std::string rateText(float value);
    // 2^e by a cubic of the fraction and the exponent bits, e in -60 .. 60.
    static float pow2(float e);
    // The LFO's swing, 0 .. 1: 0.5 at phase 0, 1 at 0.25.
    static float swing(float phase);

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override { return tail_; }
    bool hasView() const override { return true; }
    void draw(View& v) override;

    std::size_t lineSize() const { return line_[0].size(); }
    std::span<float const> line(int ch) const { return line_[ch].samples(); }

private:
    DelayLine line_[2];
    acvmod::Follower depth_;  // octaves
    float rate_ = kDefaultRate;
    float base_ = 11.0f;  // samples
    float increment_ = 0.0f, phase_ = 0.0f;
    float depthTarget_ = 0.0f;
    float feedback_ = 0.0f;
    float headroom_ = 1.0f, inverseHeadroom_ = 1.0f;
    float mix_ = 0.5f;
    float tail_ = 0.25f;
    std::atomic<float> shownPhase_{0.0f};
};

}  // namespace orvl::fx
