#pragma once
// The built-in string ensemble: 32 voices, each one phase driving
// band-limited saws at 32', 16', 8' and 4'; the voices sum into four
// register buses (violin 8', viola 8' + 4', cello 16', contrabass 32'), each
// with its own fixed filtering, mixed by the register levels, then a tone
// low-pass, a three-tap modulated delay that makes the stereo image, an
// optional stereo phaser and a smoothed output level. A quarter second
// after the last voice ends the engine sleeps and leaves the buffers alone.
//
// prepare sizes the delay line (at an unchanged rate, as in a reset on the
// audio thread, it reuses it); set, process and the note operations run on
// the audio thread on fixed storage; draw runs on the UI thread and reads
// values only through the view.

#include <cstdint>
#include <vector>

#include "fx/Dsp.h"
#include "engine/dsp/VoicePool.h"
#include "fx/stock/Blocks.h"

namespace orvl::fx {

namespace strings {

enum : int {
    kViolin, kViola, kCello, kContrabass, kTone, kAttack, kRelease, kVolume, kEnsemble, kDepth, kPhaser, kPhRate,
    kCount
};

inline constexpr int kVoices = 32;
inline constexpr int kChunk = 64;

// The ensemble's two LFOs: rates in Hz, depths in ms.
struct EnsembleRow {
    float rate1, rate2, depth1, depth2;
};
inline constexpr EnsembleRow kRowI{0.63f, 5.8f, 2.4f, 0.3f};
inline constexpr EnsembleRow kRowII{0.97f, 7.2f, 1.7f, 0.55f};

// Off runs the LFOs at row I's rates with no depth.
inline EnsembleRow const& rowOf(int mode) { return mode == 2 ? kRowII : kRowI; }

}  // namespace strings

struct StringsVoice {
    std::int32_t note = -1;
    std::uint64_t stamp = 0;
    float phase = 0.0f;  // of the 32' saw, 0 .. 1
    float inc = 0.0f;    // its step a sample
    float env = 0.0f;
    float amp = 0.0f;  // velocity gain
    bool gate = false;
    bool active = false;
    bool low = false;  // the 32' would lie below 25 Hz: the contrabass takes the 16'
    std::int32_t fade = 0;  // samples left of a steal fade
    float pendingVel = 0.0f;
};

class Strings : public Dsp, public VoicePool<StringsVoice, strings::kVoices> {
public:
    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    void noteOn(int key, float velocity) override;
    void noteOff(int key) override;
    void allNotesOff() override;
    double tail() const override;
    bool hasView() const override { return true; }
    void draw(View& v) override;

    // One register's bar: label, value text and a level bar with quarter
    // ticks; the whole bar turns accent while it is edited.
    static void regBar(View const& v, float x, float y, float w, float h, int i, char const* label);

    // {coefficient, last output, last input}: y = c (y + x - x_prev).
    struct HighPass {
        float c = 0.99f, y = 0.0f, x = 0.0f;
        float run(float in) {
            y = c * (y + in - x);
            x = in;
            return y;
        }
    };
    // A rotating phasor.
    struct Phasor {
        float c = 1.0f, s = 0.0f;
    };

    float sr = kDefaultRate;
    std::uint32_t rng = 0x2545F491u;
    float reg[4] = {0.8f, 0.4f, 0.6f, 0.0f};
    float volume = 0.5f;
    float attackCoef = 0.01f;
    float releaseMul = 0.999f;
    float releaseMs = 800.0f;
    std::int32_t mode = 1;
    float depth = 0.7f;
    float phaserAmount = 0.0f;
    float phaserRate = 0.35f;
    HighPass violinHp, violaHp, dryHp;
    stock::Biquad violinPeak, violaLp, celloLp, bassLp;  // channel 0 only
    stock::Svf tone{0.0f, 1.3f, 1.0f, 0.0f, 0.0f};       // channel 0 only
    std::vector<float> delay;
    std::int32_t writePos = 0;
    Phasor lfo[2], rot[2];
    float d1 = 0.0f, d2 = 0.0f, ensembleLevel = 1.0f;
    float allpass[2][4] = {};
    float feedback[2] = {};
    float apCoef[2] = {};
    float sweep = 0.0f;
    float phaserNow = 0.0f;
    std::int32_t idle = 1 << 30;
    std::int32_t fadeLen = 144;
    float gain = 0.0f, gainCoef = 1.0f;
    bool snap = true;

private:
    void restart(StringsVoice& v);
    void randomPhase(StringsVoice& v);
    void phaserCoefs(float out[2]) const;
    void renderChunk(float* L, float* R, int m, float G, float base, float levelTarget, float d1Target,
                     float d2Target);
};

}  // namespace orvl::fx
