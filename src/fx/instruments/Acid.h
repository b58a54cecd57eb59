#pragma once
// The built-in acid bass line: one band-limited saw or square through a
// four-stage resonant ladder run at twice the rate, swept by a decaying
// filter envelope and an accent follower that charges over runs of accented
// notes; last-note priority with glide between overlapping keys, a soft
// drive and a DC blocker. Mono into both channels.
//
// set, process and the note operations run on the audio thread on fixed
// storage; draw runs on the UI thread and reads values only through the view.

#include <cstdint>

#include "fx/Dsp.h"
#include "engine/dsp/VoicePool.h"

namespace orvl::fx {

namespace acid {

enum : int { kCutoff, kResonance, kEnvMod, kDecay, kAccent, kDrive, kVolume, kTune, kWave, kSlide, kCount };

// MIDI velocity 100 / 127 and above is an accent.
inline constexpr float kAccentVelocity = 0.78730154f;

}  // namespace acid

class Acid : public Dsp {
public:
    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    void noteOn(int key, float velocity) override;
    void noteOff(int key) override;
    void allNotesOff() override;
    bool hasView() const override { return true; }
    void draw(View& v) override;

    static void responseGraph(View const& v, float x, float y, float w, float h);
    static void envGraph(View const& v, float x, float y, float w, float h);
    static void waveGraph(View const& v, float x, float y, float w, float h);
    static void slideGraph(View const& v, float x, float y, float w, float h);

    // Settings.
    float cutoff = 500.0f;
    float resonance = 0.0f;  // the ladder's feedback k
    float resonanceComp = 1.0f;
    float envDepth = 2.5f;  // octaves
    float decay = 400.0f;
    float accentAmount = 0.5f;
    float drive = 0.0f;
    float targetGain = 0.5f;
    float tune = 0.0f;
    float slide = 60.0f;
    std::int32_t wave = 0;
    float normalDecay = 0.99f, accentDecay = 0.99f;
    float slideFactor = 0.99f;
    float accentAttack = 0.99f, accentRelease = 0.99f;
    float ampAttack = 0.9f, ampRelease = 0.9f;
    float driveGain = 1.0f, driveBias = 0.0f, driveComp = 1.0f;
    float driveLowpass = 1.0f;

    HeldKeys held;

    // The voice.
    float rate = kDefaultRate;
    float gain = 0.0f;
    float gainCoef = 1.0f;
    bool gainSnap = true;
    bool gate = false;
    bool accented = false;
    bool active = false;
    float pitch = 48.0f;
    float targetPitch = 48.0f;
    float increment = 0.0f;
    float phase = 0.5f;
    float filterEnv = 0.0f;
    float accentEnv = 0.0f;
    float amp = 0.0f;
    float accentGain = 1.0f;
    float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f;
    float prevOsc = 0.0f;
    float lp = 0.0f;
    float dcIn = 0.0f, dcOut = 0.0f;

private:
    void retune();
    void clearVoice();
    float accentTarget() const;
};

}  // namespace orvl::fx
