#pragma once
// O2 Delay: a stereo delay, one line per channel, its time in milliseconds
// or a note value of the tempo, an L/R ratio that shortens one side, and a
// feedback path per channel through a high-pass, a damping low-pass and a
// resonant peak bounded by tanh; the echoes pass a mid/side width and the
// dry/wet mix.
//
// prepare sizes the lines (a second prepare at the same rate clears them in
// place); set and process run on the audio thread and allocate nothing.
// draw on the UI thread reads the View and the tempo set last saw, an
// atomic (release in set, acquire in draw).

#include <atomic>
#include <cstddef>
#include <string>

#include "fx/Dsp.h"
#include "fx/stock/Blocks.h"
#include "fx/stock/DelayLines.h"

namespace orvl::fx {

class StockDelay : public Dsp {
public:
    enum Param : int { kTime, kSync, kRatio, kFeedback, kDamp, kReso, kResoFreq, kHpf, kWidth, kMix, kCount };
    // The note values' lengths in beats, index by index with the names.
    static constexpr float kBeats[20] = {0.125f, 1.0f / 6.0f, 0.1875f, 0.25f, 1.0f / 3.0f, 0.375f, 0.5f,
                                         2.0f / 3.0f, 0.75f, 1.0f, 4.0f / 3.0f, 1.5f, 2.0f, 2.5f,
                                         3.0f, 3.5f, 4.0f, 5.0f, 6.0f, 8.0f};

    // TIME's milliseconds, 0.5 to 2000.
    static float ms(float time);
    // What TIME shows with these values: the note value while SYNC is on.
    static std::string timeText(float const* values);
    static std::string ratioText(float ratio);

    void prepare(float rate) override;
    void set(float const* values, Ctx const& ctx) override;
    void process(float* left, float* right, int frames, Ctx const& ctx) override;
    double tail() const override { return tail_; }
    bool hasView() const override { return true; }
    void draw(View& view) override;

    double currentDelay(int side) const { return delay_[side].current; }
    double targetDelay(int side) const { return delay_[side].target; }
    DelayLine const& line(int side) const { return line_[side]; }

private:
    DelayLine line_[2];
    stock::Biquad highPass_, damping_, peak_;
    float rate_ = kDefaultRate;
    float feedback_ = 0.4f;
    float mix_ = 0.5f;
    float width_ = 1.0f;
    float tail_ = 0.25f;
    stock::Glide delay_[2]{{-1.0, 11025.0, 0.0005}, {-1.0, 11025.0, 0.0005}};
    std::atomic<float> tempo_{120.0f};
};

}  // namespace orvl::fx
