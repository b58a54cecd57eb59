#pragma once
// The built-in electric piano: 16 struck tines, each three harmonic sine
// partials and a high bell partial from rotating phasors, a burst of hammer
// noise and a 1.5 ms attack ramp, through an asymmetric saturating pickup
// whose drive grows with BARK and velocity. The sum passes a one-pole tone
// low-pass, a DC blocker and a tremolo on the volume or as an auto-pan. A
// voice chosen again fades out over 3 ms before its new note starts.
//
// Nothing is allocated after construction; set, process and the note
// operations run on the audio thread; draw runs on the UI thread and reads
// values only through the view.

#include <cstdint>

#include "fx/Dsp.h"
#include "engine/dsp/VoicePool.h"
#include "fx/stock/ClassicDrive.h"

namespace orvl::fx {

namespace tines {

enum : int { kDecay, kBell, kBark, kTone, kRate, kDepth, kTremolo, kRelease, kVolume, kCount };

inline constexpr int kVoices = 16;

// The partials' multiples of the key's frequency; the last is the bell.
inline constexpr float kPartials[4] = {1.0f, 2.0f, 3.0f, 7.11f};

}  // namespace tines

struct TinesVoice {
    std::int32_t note = -1;
    float velocity = 0.0f;
    std::uint64_t stamp = 0;
    float s[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // one unit phasor per partial
    float c[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float rs[4] = {}, rc[4] = {};  // sine and cosine of each partial's step
    bool bellAllowed = false;
    float tineLevel = 0.0f, bellLevel = 0.0f;
    float attack = 0.0f;
    float tineFactor = 0.0f, bellFactor = 0.0f;
    bool gate = false;
    float noiseLevel = 0.0f;
    std::uint32_t noiseState = 1;
    std::int32_t fade = 0;
    std::int32_t pendingNote = -1;
    float pendingVel = 0.0f;
    bool pendingRelease = false;

    bool sounding() const { return fade > 0 || tineLevel > 1e-4f || bellLevel > 1e-4f; }
};

class Tines : public Dsp, public VoicePool<TinesVoice, tines::kVoices> {
public:
    void prepare(float fs) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    void noteOn(int key, float velocity) override;
    void noteOff(int key) override;
    void allNotesOff() override;
    bool hasView() const override { return true; }
    void draw(View& v) override;

    bool sounding() const;

    float rate = kDefaultRate;
    float decay = 0.5f, bell = 0.4f, bark = 0.4f, tone = 0.6f;
    float tremRate = 4.5f;
    float depth = 0.0f;
    float release = 150.0f;
    float targetGain = 0.5f;
    bool panMode = true;
    float toneState = 0.0f, toneFrac = 0.5f;
    acvdrive::DcBlocker dc{0.995f};  // channel 0 only
    float tremPhase = 0.0f;
    float noiseDecay = 0.993f;
    std::int32_t fadeLen = 144;
    float gain = 0.0f, gainFrac = 1.0f;
    bool snap = true;

private:
    void start(Voice& v, int key, float velocity);
};

}  // namespace orvl::fx
