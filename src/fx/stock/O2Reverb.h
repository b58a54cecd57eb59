#pragma once
// O2 Reverb: an input-width stage, a low cut and a pre-delay feed twelve
// early reflections per channel drawn from one of fifteen rooms and, after
// the REVERB DELAY, two four-stage all-pass diffusers and an eight-line
// feedback network with a Householder matrix and a three-band decay (TIME,
// scaled by TIME LOW below FREQ LOW and TIME HIGH above FREQ HIGH). At the
// top of TIME the tail freezes: its input is muted and it sustains.
//
// prepare sizes the lines (a second prepare at the same rate clears them in
// place, as the wrapper's reset does on the audio thread); set and process
// run on the audio thread and allocate nothing; draw on the UI thread reads
// only the View.

#include <cstddef>
#include <string>

#include "fx/Dsp.h"
#include "fx/stock/Blocks.h"
#include "fx/stock/DelayLines.h"

namespace orvl::fx {

class StockReverb : public Dsp {
public:
    enum Param : int {
        kLowCut,
        kPreDelay,
        kErTailMix,
        kRoomSize,
        kTime,
        kTimeHigh,
        kFreqHigh,
        kHighCut,
        kMix,
        kInputWidth,
        kErType,
        kErLength,
        kReverbDelay,
        kDensity,
        kAmbience,
        kTimeLow,
        kFreqLow,
        kOutputWidth,
        kCount
    };
    static constexpr float kLineMs[8] = {31.7f, 37.1f, 41.3f, 43.7f, 53.3f, 59.9f, 67.7f, 73.1f};
    static constexpr float kDiffMs[4] = {4.7f, 3.6f, 12.7f, 9.3f};
    // The early-reflection rooms' spans in ms and brightness, by ER TYPE.
    static constexpr float kErMs[16] = {0, 12, 28, 22, 30, 45, 65, 26, 44, 80, 95, 105, 130, 115, 35, 55};
    static constexpr float kErBright[16] = {1.0f, 0.6f, 0.8f,  0.7f, 0.7f, 0.75f, 0.8f, 0.9f,
                                            0.9f, 0.85f, 0.8f, 0.8f, 0.6f, 0.75f, 0.5f, 0.55f};

    // TIME's decay in seconds below the freeze (0.45 s to 144 s).
    static float decaySeconds(float time);
    static bool frozen(float time) { return time > 0.99f; }
    static std::string timeText(float time);
    // The ER TYPE room of a value, 0 ("Off") .. 15.
    static int roomOf(float erType);
    // Where a channel's twelve reflections fall in the room's span, 0 .. 1:
    // one in each twelfth, jittered.
    static void tapPattern(int room, int channel, float* positions);

    void prepare(float rate) override;
    void set(float const* values, Ctx const& ctx) override;
    void process(float* left, float* right, int frames, Ctx const& ctx) override;
    double tail() const override;
    bool hasView() const override { return true; }
    void draw(View& view) override;

    std::size_t networkSize(int line) const { return net_[line].size(); }
    std::size_t diffuserSize(int channel, int stage) const { return diffuser_[channel][stage].size(); }
    std::size_t preSize() const { return pre_[0].size(); }
    std::size_t reflectionSize() const { return er_[0].size(); }

private:
    // A one-pole low-pass: the coefficient and the state.
    struct Pole {
        float coef = 0.0f, state = 0.0f;
        float run(float x) {
            state = x + coef * (state - x);
            return state;
        }
    };

    void drawMain(View& view, float const* p);
    void drawBands(View& view, float const* p);

    float rate_ = kDefaultRate;
    DelayLine pre_[2], revDelay_[2], net_[8], er_[2], diffuser_[2][4];
    Pole low_[8], high_[8], highCut_[2];
    stock::Biquad lowCut_;
    float lineLen_[8]{};
    float gainLow_[8]{}, gainMid_[8]{}, gainHigh_[8]{};
    float erDelay_[2][12]{}, erGain_[2][12]{};
    Pole erPole_[2];
    float preDelay_ = 0.0f, reverbDelay_ = 0.0f;
    float erLevel_ = 1.0f, tailLevel_ = 1.0f;
    float mix_ = 0.5f;
    float inWidth_ = 1.0f, outWidth_ = 1.0f;
    float diffusion_ = 0.7f;
    float ambience_ = 0.0f;
    float tailSeconds_ = 0.3f;
    bool frozen_ = false;
    bool reflectionsOn_ = false;
};

}  // namespace orvl::fx
