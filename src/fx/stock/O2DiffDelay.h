#pragma once
// O2 Diff Delay: a stereo delay whose repeats are smeared by diffusion. Each
// channel loops through its main line and four all-passes (the wet signal);
// the wet signal, scaled by FEEDBACK and softly saturated, joins the
// channel's input through the HIGH DAMP one-pole and the LOW CUT high-pass
// back into the main line. The delay is a note value of the tempo (SYNC on)
// or of a half-second beat; WIDTH and PAN shape the wet pair.
//
// prepare sizes the lines (a second prepare at the same rate clears them in
// place); set and process run on the audio thread and allocate nothing.
// draw on the UI thread reads the View and the tempo set last saw, an
// atomic (release in set, acquire in draw).

#include <atomic>
#include <cstddef>

#include "fx/Dsp.h"
#include "fx/stock/Blocks.h"
#include "fx/stock/DelayLines.h"

namespace orvl::fx {

class StockDiffDelay : public Dsp {
public:
    enum Param : int { kMix, kDelay, kFeedback, kHighDamp, kDiffusion, kSync, kLowCut, kPan, kWidth, kCount };
    // The note values' lengths in beats, index by index with the names.
    static constexpr float kBeats[17] = {0.0625f, 0.125f, 0.16666667f, 0.1875f, 0.25f, 0.33333334f,
                                         0.375f,  0.5f,   0.6666667f,  0.75f,   1.0f,  1.3333334f,
                                         1.5f,    2.0f,   2.6666667f,  3.0f,    4.0f};
    // The all-pass lengths in ms, left then right, in processing order.
    static constexpr float kAllpassMs[2][4] = {{2.3f, 3.7f, 5.3f, 7.9f}, {2.5f, 4.1f, 5.9f, 8.3f}};

    void prepare(float rate) override;
    void set(float const* values, Ctx const& ctx) override;
    void process(float* left, float* right, int frames, Ctx const& ctx) override;
    double tail() const override;
    bool hasView() const override { return true; }
    void draw(View& view) override;

    std::size_t allpassSize(int channel, int stage) const { return allpass_[channel][stage].size(); }
    std::size_t lineSize() const { return line_[0].size(); }
    double targetDelay() const { return delay_.target; }

private:
    DelayLine line_[2];
    DelayLine allpass_[2][4];
    float dampCoef_[2]{}, dampState_[2]{};
    stock::Biquad lowCut_;
    float allpassTotal_[2]{};
    float feedback_ = 0.5f;
    float gain_ = 0.28f;
    float mix_ = 0.4f;
    float width_ = 1.0f;
    float panL_ = 1.0f, panR_ = 1.0f;
    float rate_ = kDefaultRate;
    stock::Glide delay_{-1.0, 11025.0, 0.0005};
    std::atomic<float> tempo_{120.0f};
};

}  // namespace orvl::fx
