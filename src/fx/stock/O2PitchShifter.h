#pragma once
// O2 Pitch Shifter: the input transposed up to two octaves either way in
// the time domain, two or four overlapping grains read from a short line
// at a changed speed like rotating heads. The mode sets the grains' length
// and count; a shift of zero fades to the dry signal over 20 ms.
//
// prepare sizes the lines (a reset at the same rate reuses them); set and
// process run on the audio thread and allocate nothing; draw on the UI
// thread reads the View and the grains' shown phase, a relaxed atomic.

#include <atomic>

#include "fx/DelayLine.h"
#include "fx/Dsp.h"

namespace orvl::fx {

class StockPitchShifter : public Dsp {
public:
    enum Param : int { kShift, kMode, kMix, kCount };

    struct Mode {
        float grainMs;
        int grains;
    };
    static Mode const kModes[5];

    static int modeOf(float value);
    static std::string shiftText(float value);
    // The grain window sin^2(pi phase), 0 at the grain's ends.
    static float window(float phase);

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override { return tailSeconds_; }
    bool hasView() const override { return true; }
    void draw(View& v) override;

    std::size_t lineSize() const { return line_[0].size(); }
    float bypassFade() const { return bypassFade_; }
    float grainLength() const { return grainLenSmoothed_; }

private:
    DelayLine line_[2];
    float grainLenSmoothed_ = 0.0f;
    float grainLenCoef_ = 0.001f;
    bool grainLenSnap_ = true;
    float rate_ = kDefaultRate;
    float grainLen_ = 1764.0f;  // frames
    float drift_ = 0.0f;        // 1 - the pitch ratio
    float phase_ = 0.0f;
    float mix_ = 1.0f;
    float bypassFade_ = 0.0f, bypassTarget_ = 0.0f, bypassStep_ = 0.001f;
    float tailSeconds_ = 0.2f;
    int grains_ = 2;
    bool firstSet_ = true;
    std::atomic<float> shownPhase_{0.0f};
};

}  // namespace orvl::fx
