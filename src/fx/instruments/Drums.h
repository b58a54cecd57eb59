#pragma once
// The built-in drum machine: twelve synthesized one-shot voices on keys 36
// to 47 (no samples), a drive, a level and a soft limiter, mono into both
// channels. Every note freezes the sound it started with; only DRIVE and
// LEVEL act on sounding notes. A struck voice restarts at once while what it
// played fades out under it in 1 ms; the closed hi-hat cuts the open one.
//
// set, process, noteOn and allNotesOff run on the audio thread and touch
// fixed storage only; draw runs on the UI thread and alone touches the
// preview caches.

#include <cstdint>
#include <vector>

#include "fx/Dsp.h"
#include "fx/stock/Blocks.h"

namespace orvl::fx {

namespace drums {

// Parameter indices.
enum : int {
    kKickTune, kKickDecay, kKickPunch, kSnareTune, kSnappy, kSnareDecay, kClapDecay, kHatTone, kHatDecay,
    kOpenDecay, kCymDecay, kTomsTune, kTomsDecay, kPercTune, kA12Sound, kDrive, kAccent, kLevel, kCount
};

// The first and last key that play.
inline constexpr int kFirstKey = 36, kLastKey = 47;

// What every voice carries: its release fade and what it played before a
// retrigger (carry), fading out under the new sound.
struct Common {
    bool active = false;
    float release = 0.0f, releaseMul = 1.0f;
    float last = 0.0f;
    float carry = 0.0f, carryMul = 1.0f;

    // The voice's last sample through the release and carry, into mix.
    void tail(float out, float& mix) {
        last = out * release + carry;
        mix += last;
        release *= releaseMul;
        carry *= carryMul;
    }
};

// One mono trapezoidal state-variable stage (channel 0 of the shared one).
struct Filter {
    stock::Svf s;
    void tune(float fc, float k, float rate, bool floor10 = false);
    float band(float x) {
        s.tick(x, 0);
        return s.k * s.bp;
    }
    float high(float x) {
        s.tick(x, 0);
        return s.hp;
    }
};

struct OnePole {
    float y = 0.0f, c = 0.0f;
    void tune(float fc, float rate);
    float run(float x) {
        y += c * (x - y);
        return y;
    }
};

struct Kick : Common {
    float phase = 0, freq = 0, depth = 0, pitchEnv = 0, pitchMul = 0, bodyEnv = 0, bodyMul = 0, amp = 0, ampMul = 0;
    float click = 0, clickMul = 0, clickLevel = 0, drive = 0, norm = 0, prevNoise = 0;
    std::uint32_t noise = 0x2545F491u;
    void start(float tune, float decay, float punch, float gain, float rate);
    void render(float* mix, int n, float rate);
    bool end();
};

struct Rim : Common {
    float phase1 = 0, phase2 = 0, freq1 = 0, freq2 = 0, amp = 0, ampMul = 0;
    Filter hp;
    void start(float percRatio, float gain, float rate);
    void render(float* mix, int n, float rate);
    bool end();
};

struct Snare : Common {
    float phase1 = 0, phase2 = 0, freq1 = 0, freq2 = 0, pitchEnv = 0, pitchMul = 0;
    float amp1 = 0, amp1Mul = 0, amp2 = 0, amp2Mul = 0, noiseAmp = 0, noiseAmpMul = 0, toneMix = 0, noiseMix = 0;
    OnePole lowpass;
    Filter hp;
    std::uint32_t noise = 0x9E3779B9u;
    void start(float tune, float snappy, float decay, float gain, float rate);
    void render(float* mix, int n, float rate);
    bool end();
};

struct Clap : Common {
    float amp = 0, burst = 0, burstMul = 0, tail = 0, tailMul = 0;
    std::int32_t counter = 0, spacing = 1, burstIndex = 0;
    Filter bp;
    std::uint32_t noise = 0x6C8E9CF5u;
    void start(float decay, float gain, float rate);
    void render(float* mix, int n);
    bool end();
};

struct Hat : Common {
    float env = 0, envMul = 0, gain = 0;
    Filter f1, f2;
    std::uint32_t noise = 0x1B873593u;
    void start(float tone, float decay, float g, float rate);
    void render(float* mix, float const* metal, int n);
    bool end();
};

// The toms and the pad-A12 percussion.
struct Tone : Common {
    float phase = 0, freq = 0, depth = 0, pitchEnv = 0, pitchMul = 0, amp = 0, ampMul = 0, noiseEnv = 0, noiseEnvMul = 0;
    OnePole lowpass;
    float drive = 0, norm = 0;
    std::uint32_t noise = 0xC2B2AE35u;
    void render(float* mix, int n, float rate);
    bool end();
};

struct Cowbell : Common {
    float gain = 0, env1 = 0, env1Mul = 0, env2 = 0, env2Mul = 0, phase1 = 0, inc1 = 0, phase2 = 0, inc2 = 0;
    Filter bp;
    void start(float percRatio, float g, float rate);
    void render(float* mix, int n);
    bool end();
};

struct Cymbal : Common {
    float gain = 0, env1 = 0, env1Mul = 0, env2 = 0, env2Mul = 0, env3 = 0, env3Mul = 0;
    Filter a, b, c;
    std::uint32_t noise = 0x85EBCA6Bu;
    void start(float tone, float decay, float g, float rate);
    void render(float* mix, float const* metal, int n);
    bool end();
};

// A page's preview waveform and the three values it was made from.
struct Preview {
    float key[3]{-1.0f, -1.0f, -1.0f};
    std::vector<float> points;
};

// The centre of the hi-hats' band-pass at a HAT TONE in percent.
float hatCentre(float tonePct);

// The output stage of one mixed sample: the drive (0..1), the level gain,
// then the soft limiter that bends everything above 0.8 so that nothing
// leaves above 1.
float outputStage(float x, float drive, float level);

}  // namespace drums

class Drums : public Dsp {
public:
    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    void noteOn(int key, float velocity) override;
    void allNotesOff() override;
    bool hasView() const override { return true; }
    void draw(View& v) override;

    bool sounding() const;

    // The page's section titles, by `section` clamped to 0..3.
    static constexpr char const* kSect[4] = {"KICK", "SNARE / CLAP", "HATS", "TOMS / PERC"};

    float rate = kDefaultRate;
    float values[drums::kCount]{};
    float accent = 0.5f;
    float levelTarget = 0.5f;
    float driveTarget = 0.0f;
    float level = 0.5f;
    float drive = 0.0f;
    float smoothCoef = 0.01f;
    drums::Kick kick;
    drums::Rim rim;
    drums::Snare snare;
    drums::Clap clap;
    drums::Hat closedHat, openHat;
    drums::Tone toms[3];
    drums::Tone perc;
    drums::Cowbell cowbell;
    drums::Cymbal cymbal;
    struct Metal {
        float phase = 0.0f, inc = 0.0f;
    } metal[6];
    float mix[64]{};
    float metalBuf[64]{};
    drums::Preview previews[3];  // kick, snare, clap

private:
    void retuneMetal();
    void renderMetal(int n);
    void endBlock();
};

}  // namespace orvl::fx
