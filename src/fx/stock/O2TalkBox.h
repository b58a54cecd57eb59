#pragma once
// O2 Talk Box: three resonant band-passes on the first three formants of a
// vowel, the vowel gliding around a ring of twelve, moved by VOWEL, an LFO
// (free, or locked to the song position every 16 frames) and an envelope
// the input's level raises. The expensive work runs once per 16 frames;
// the filters' coefficients glide between.
//
// draw on the UI thread (the page, formants and lfoShape read only the
// View's values); set, process and tail on the audio thread, allocation-free;
// prepare on either (it also serves the wrapper's reset) clears the filters'
// states and the envelope, while the filters' coefficients, the random
// values and their generator carry on.

#include <cstdint>

#include "fx/Dsp.h"
#include "fx/DspKit.h"
#include "fx/stock/Blocks.h"
#include "fx/stock/O2Kit.h"

namespace orvl::fx {

class StockTalkBox : public Dsp {
public:
    enum Param : int {
        kVowel,
        kFormant,
        kLfoSync,
        kLfoRate,
        kLfoWave,
        kLfoDepth,
        kEnvThresh,
        kEnvAttack,
        kEnvRelease,
        kEnvDepth,
        kMix,
        kCount
    };
    enum Wave : int { kSine, kTri, kSaw, kSquare, kHold, kRandom };

    static constexpr int kVowels = 12;
    static float const kFormants[kVowels][3];
    static float const kBandwidths[3];

    // The vowel names VOWEL shows, at min(trunc(12.9 v), 12).
    static char const* vowelName(float value);
    // The shape of an LFO wave at phase 0 .. 1; S&H and Random take the
    // held value and the segment's ends.
    static float waveAt(int wave, float phase, float hold, float from, float to);
    // The response of the three filters in dB at `hz` for the values (LFO and
    // envelope left out), as the filters run at 44.1 kHz.
    static float responseDb(float const* values, float hz);
    // The page's two plots.
    static void formants(View const& v, float const* values, float x, float y, float w, float h);
    static void lfoShape(View const& v, float const* values, float x, float y, float w, float h);

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override;
    bool hasView() const override { return true; }
    void draw(View& v) override;

    double lfoPhase() const { return lfoPhase_; }
    float envRamp() const { return envRamp_; }
    float envLevel() const { return envLevel_; }
    float holdValue() const { return holdValue_; }
    float rampStart() const { return rampStart_; }
    float rampEnd() const { return rampEnd_; }

private:
    struct Formant {
        stock::Svf svf;
        float incG = 0.0f, incK = 0.0f;
        int left = 0;  // glide frames
    };
    void drawRandom();
    void update(int i, Ctx const& c);

    float rate_ = kDefaultRate;
    float vowelPos_ = 0.0f;
    float formantRatio_ = 1.0f;
    float lfoDepth_ = 0.0f, envDepth_ = 0.0f;  // vowels
    float envThreshold_ = 0.03f;
    float attackStep_ = 0.0f, releaseStep_ = 0.0f;
    float mix_ = 1.0f;
    int lfoWave_ = kSine;
    int countdown_ = 0;
    bool lfoSync_ = false;
    float syncBeats_ = 1.0f;
    float envRamp_ = 0.0f;
    float releaseTime_ = 1.0f;
    float envLevel_ = 0.0f;
    float followAttack_ = 1.0f, followRelease_ = 0.01f;
    double lfoPhase_ = 0.0;
    float lfoInc_ = 0.0f;
    float holdValue_ = 0.0f, rampStart_ = 0.0f, rampEnd_ = 0.0f;
    kit::Noise random_{0x1234567u};
    std::int64_t lastCycle_ = o2::kNoCycle;
    Formant formant_[3];
};

}  // namespace orvl::fx
