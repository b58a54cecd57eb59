#pragma once
// The built-in three-oscillator mono synthesizer: last-note priority with
// single triggering and glide, oscillator 3 and noise as the modulation
// sources, a mixer with white or pink noise, a four-stage saturating ladder
// low-pass with emphasis, contour and keyboard tracking, and two ADS
// envelopes with a shared release switch. Mono into both channels after a
// smoothed master volume.
//
// set, process and the note operations run on the audio thread on fixed
// storage; draw runs on the UI thread and reads values only through the view.

#include <cstdint>

#include "fx/Dsp.h"
#include "engine/dsp/VoicePool.h"

namespace orvl::fx {

namespace orvelind {

enum : int {
    kGlide, kModMix, kModAmt, kOscMod, kFilterMod, kOsc1Range, kOsc1Wave, kOsc2Range, kOsc2Freq, kOsc2Wave,
    kOsc3Range, kOsc3Freq, kOsc3Wave, kOsc3Control, kOsc1Level, kOsc2Level, kOsc3Level, kNoiseLevel, kNoise,
    kCutoff, kEmphasis, kContour, kKbdCtrl, kFAttack, kFDecay, kFSustain, kLAttack, kLDecay, kLSustain, kDecay,
    kVolume, kCount
};

}  // namespace orvelind

class OrvelinD : public Dsp {
public:
    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    void noteOn(int key, float velocity) override;
    void noteOff(int key) override;
    void allNotesOff() override;
    bool hasView() const override { return true; }
    void draw(View& v) override;

    // The page titles, by page number clamped to 0..4.
    static constexpr char const* kSect[5] = {"CONTROLLERS", "OSCILLATORS", "MIXER", "FILTER", "LOUDNESS"};

    float rate = kDefaultRate;
    float glide = 0.0f;
    float modMix = 0.0f;
    float modAmount = 0.0f;
    bool oscMod = false;
    bool filterMod = false;
    float volume = 0.5f;
    std::int32_t range1 = 2, range2 = 2, range3 = 2;
    std::int32_t wave1 = 2, wave2 = 2, wave3 = 2;
    float freq2 = 0.0f, freq3 = 0.0f;
    bool osc3Keyboard = true;
    float level1 = 1.0f, level2 = 0.8f, level3 = 0.0f, noiseLevel = 0.0f;
    bool pinkNoise = false;
    float cutoff = 1500.0f;
    float emphasis = 0.2f;
    float contour = 0.5f;
    float keyTrack = 2.0f / 3.0f;
    float filterAttack = 5.0f, filterDecay = 400.0f;
    float filterSustain = 0.3f;
    float ampAttack = 2.0f, ampDecay = 400.0f;
    float ampSustain = 1.0f;
    bool decaySwitch = false;
    HeldKeys held;  // last-note priority
    float level = 0.0f;
    float levelCoef = 1.0f;
    bool snapLevel = true;
    float pitch = 60.0f;
    float targetPitch = 60.0f;
    float phase1 = 0.0f, phase2 = 0.0f, phase3 = 0.0f;
    std::int32_t filterStage = 0;
    float filterLevel = 0.0f;
    std::int32_t ampStage = 0;
    float ampLevel = 0.0f;
    float ladder1 = 0.0f, ladder2 = 0.0f, ladder3 = 0.0f, ladder4 = 0.0f;
    std::uint32_t noiseState = 22222u;
    float pink1 = 0.0f, pink2 = 0.0f, pink3 = 0.0f;
};

}  // namespace orvl::fx
