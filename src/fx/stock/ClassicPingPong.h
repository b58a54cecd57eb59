#pragma once
// Classic Delay Ping Pong: two lines in a loop. The mono sum enters the
// left line (TIME L), whose output is the left echo and the whole input of
// the right line (TIME R); the right line's output is the right echo and,
// through a damping one-pole, FEEDBACK and the Classic saturator, goes back
// into the left line.
//
// prepare sizes the lines (a second prepare at the same rate clears them in
// place); set and process run on the audio thread and allocate nothing;
// draw on the UI thread reads only the View.

#include <cstddef>

#include "fx/Dsp.h"
#include "fx/stock/DelayLines.h"

namespace orvl::fx {

class StockDelayPingPong : public Dsp {
public:
    enum Param : int { kDryWet, kTimeL, kTimeR, kFeedback, kDamping, kCount };

    void prepare(float rate) override;
    void set(float const* values, Ctx const& ctx) override;
    void process(float* left, float* right, int frames, Ctx const& ctx) override;
    double tail() const override;
    bool hasView() const override { return true; }
    void draw(View& view) override;

    std::size_t lineSize() const { return line_[0].size(); }
    double currentDelay(int side) const { return delay_[side].current; }

private:
    DelayLine line_[2];
    stock::Glide delay_[2];
    float rate_ = kDefaultRate;
    float mix_ = 0.5f;
    float feedback_ = 0.25f;
    float damping_ = 1.0f;
    float dampState_ = 0.0f;
};

}  // namespace orvl::fx
