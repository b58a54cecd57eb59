#pragma once
// O2 Filter Gate: one of 32 fixed 16-step patterns chops the signal in
// time with the song position (free-running while stopped), each open step
// shaped by attack, hold and release; then a low-, band- or high-pass or a
// four-stage phaser whose cutoff follows the gate and a stepped LFO, and a
// dry/wet mix.
//
// set and process run on the audio thread and allocate nothing; one exp2 and
// one tan every 16 samples. draw and steps on the UI thread read the View
// and the display step, the one value process publishes (a relaxed atomic).

#include <atomic>
#include <cstdint>

#include "fx/Dsp.h"
#include "fx/EffectDef.h"
#include "fx/stock/Blocks.h"
#include "fx/stock/FilterKit.h"

namespace orvl::fx {

class StockFilterGate : public Dsp {
public:
    enum Param : int {
        kPattern, kRate, kSwing, kAttack, kHold, kRelease, kMode, kCutoff, kResonance, kEnvMod, kLfoMod, kLfoWave,
        kMix, kCount
    };
    enum Mode : int { kOff, kLowPass, kBandPass, kHighPass, kPhaser };

    // The patterns, "x" open and "." closed, by PATTERN's index.
    static char const* const kPatterns[32];
    // RATE's step length in quarter notes, by its index.
    static float stepQuarters(int index);
    // LFO WAVE's cycle in steps, by its index (1: the random LFO).
    static int lfoStepsOf(int index);

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override { return 0.5; }
    bool hasView() const override { return true; }
    void draw(View& v) override;

    // The step strip in (x, y, w, h) from the thirteen values and the display
    // step: the pattern, the current step and the envelope's preview.
    void steps(View const& view, float const* values, float x, float y, float w, float h) const;

    // 1 .. 16 while the transport played in the last call, else 0.
    int displayStep() const { return display_.load(std::memory_order_relaxed); }
    float gate() const { return envelope_; }
    float randomLfo() const { return random_; }
    int step() const { return current_; }

private:
    // The song position's step, phase and LFO counter at `beat`.
    void clockAt(double beat);
    void updateCoefficients();
    void renewRandom();

    float rate_ = kDefaultRate;
    float stepLength_ = 0.25f;
    float swing_ = 0.5f;
    float attack_ = 0.25f, hold_ = 0.5f, release_ = 0.25f;
    float cutoff_ = 1000.0f;
    float damping_ = 1.414f;
    float envDepth_ = 0.0f, lfoDepth_ = 0.0f;
    float mix_ = 1.0f;
    int pattern_ = 0;
    int mode_ = kLowPass;
    int lfoSteps_ = 1;
    int current_ = 0;
    float phase_ = 0.0f;
    float envelope_ = 0.0f;
    float samplesPerStep_ = 5512.0f;
    int counter_ = 0;
    float random_ = 0.0f;
    std::uint32_t seed_ = 19088743u;
    std::int64_t lastStep_ = -1;
    stock::Svf svf_{0.1f, 1.4142f, 0.86849284f, 0.086849287f, 0.0086849285f};
    float glideG_ = 0.0f, glideK_ = 0.0f;
    int glideLeft_ = 0;
    stock::OnePole phaser_[4];
    float feedback_ = 0.0f;
    float lastPhaser_[2]{};
    int untilUpdate_ = 0;
    std::atomic<std::int32_t> display_{0};
};

}  // namespace orvl::fx
