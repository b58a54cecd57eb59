#pragma once
// The built-in polyphonic synthesizer: eight voices of one band-limited
// oscillator (two when detuned), a square sub an octave down, a resonant
// two-pole low-pass with its own envelope and an ADSR amplifier. A repeated
// key retriggers its voice; a note with no free voice steals one behind a
// 3 ms fade. Mono into both channels after a smoothed master volume.
//
// set, process and the note operations run on the audio thread on fixed
// storage; draw runs on the UI thread and reads values only through the view.

#include <cstdint>

#include "fx/Dsp.h"
#include "engine/dsp/VoicePool.h"

namespace orvl::fx {

namespace synth {

enum : int {
    kWave, kDetune, kSub, kCutoff, kResonance, kEnvAmount, kEnvDecay, kAttack, kDecay, kSustain, kRelease, kVolume,
    kCount
};

inline constexpr int kVoices = 8;

}  // namespace synth

struct SynthVoice {
    std::int32_t note = -1;
    float velocity = 0.0f;
    std::uint64_t stamp = 0;
    float phase = 0.0f, phase2 = 0.0f, subPhase = 0.0f;
    std::int32_t ampStage = 0;
    float ampLevel = 0.0f;
    std::int32_t filterStage = 0;
    float filterLevel = 0.0f;
    float ic1 = 0.0f, ic2 = 0.0f;
    float g = -1.0f, gStep = 0.0f;
    std::int32_t fade = 0;
    std::int32_t nextNote = -1;
    float nextVelocity = 0.0f;
    bool nextReleased = false;

    bool active() const { return fade > 0 || ampStage != 0; }
    bool free() const { return fade == 0 && ampStage == 0; }
};

class Synth : public Dsp, public VoicePool<SynthVoice, synth::kVoices> {
public:
    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    void noteOn(int key, float velocity) override;
    void noteOff(int key) override;
    void allNotesOff() override;
    bool hasView() const override { return true; }
    void draw(View& v) override;

    bool sounding() const;

    float rate = kDefaultRate;
    std::int32_t wave = 0;
    float detuneCents = 0.0f;
    float subAmount = 0.0f;
    float cutoff = 2000.0f;
    float resonance = 0.0f;
    float envAmount = 0.0f;
    float envDecay = 0.3f;
    float attack = 0.005f;
    float decay = 0.3f;
    float sustain = 0.7f;
    float release = 0.3f;
    float volume = 0.7f;
    float level = 0.0f;
    float levelCoef = 1.0f;
    std::int32_t fadeLen = 144;
    bool snapLevel = true;

private:
    void start(Voice& v, int key, float velocity);
    float oscillator(float t, float dt) const;
};

}  // namespace orvl::fx
