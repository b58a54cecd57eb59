#pragma once
// The built-in FM synthesizer: eight voices of four sine operators wired by
// one of eight algorithms, operator 4 feeding back on itself, each operator
// with its ratio, level, velocity response and envelope; modulation depth
// and envelope times follow the key. Mono into both channels after a
// smoothed master volume. The per-sample work runs four voices at a time in
// plain loops over lanes (operator-major arrays), so a compiler can vectorise
// it on either machine.
//
// set, process and the note operations run on the audio thread on fixed
// storage; draw runs on the UI thread and reads values only through the view.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fx/Dsp.h"
#include "engine/dsp/VoicePool.h"

namespace orvl::fx {

// One way of wiring the four operators, and where the page draws them.
struct FmAlgorithm {
    char const* name;
    std::uint8_t modulators[4];  // per operator: bit j-1 set, operator j modulates it
    std::uint8_t carriers;       // bit k-1 set, operator k is heard
    float column[4];
    float row[4];
};

inline constexpr FmAlgorithm kAlgorithms[8] = {
    {"1 Stack", {0x02, 0x04, 0x08, 0x00}, 0x01, {0, 0, 0, 0}, {3, 2, 1, 0}},
    {"2 Y", {0x02, 0x0C, 0x00, 0x00}, 0x01, {0.5f, 0.5f, 0, 1}, {2, 1, 0, 0}},
    {"3 Branch", {0x06, 0x00, 0x08, 0x00}, 0x01, {0.5f, 0, 1, 1}, {2, 1, 1, 0}},
    {"4 Pairs", {0x02, 0x00, 0x08, 0x00}, 0x05, {0, 0, 1, 1}, {1, 0, 1, 0}},
    {"5 Stack+1", {0x00, 0x04, 0x08, 0x00}, 0x03, {0, 1, 1, 1}, {2, 2, 1, 0}},
    {"6 Fan", {0x08, 0x08, 0x08, 0x00}, 0x07, {0, 1, 2, 1}, {1, 1, 1, 0}},
    {"7 Pair+2", {0x02, 0x00, 0x00, 0x00}, 0x0D, {0, 0, 1, 2}, {1, 0, 1, 1}},
    {"8 Organ", {0x00, 0x00, 0x00, 0x00}, 0x0F, {0, 1, 2, 3}, {0, 0, 0, 0}},
};

inline constexpr float kRatios[17] = {0.5f, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

namespace fm {

enum : int { kAlgorithm, kFeedback, kBrightness, kRelease, kVolume, kFirstOp };
// Offsets of an operator's parameters from its first, 5 + 8 (k - 1).
enum : int { kOpLevel, kOpRatio, kOpFine, kOpVelSens, kOpAttack, kOpDecay, kOpSustain, kOpRelease, kPerOp };
inline constexpr int kCount = kFirstOp + 4 * kPerOp;
inline constexpr int kVoices = 8;

// sin(2 pi x) for x in cycles (above -64), a folded odd polynomial.
float foldedSine(float x);

// The first parameter of operator k (1 to 4).
inline constexpr int opBase(int k) { return kFirstOp + kPerOp * (k - 1); }

}  // namespace fm

// The page's text for FINE parameters: the operator's effective multiple
// ("x3.51"); empty for the others.
std::string fmTextWith(std::uint32_t index, float const* values);
// FINE as a parameter text: "+17%".
std::string fmFineText(float v);

// One operator row of a preset, in the preset table's order.
struct FmOpRow {
    float ratio, fine, level, velSens, attack, decay, sustain, release;
};
PresetDef fmPreset(char const* name, char const* tag, float algorithm, float feedback,
                   std::vector<std::pair<std::uint32_t, float>> extra, FmOpRow const (&ops)[4]);

struct FmEnv {
    std::uint8_t stage = 0;
    float level = 0.0f;
};
struct FmVoice {
    std::int32_t note = -1;
    float velocity = 0.0f;
    std::uint64_t stamp = 0;
    std::int32_t seenVersion = 0;
    bool active = false;
    bool held = false;
    FmEnv env[4];
    float attackStep[4]{};
    float decayCoef[4]{};
    float releaseCoef[4]{};
    float decayCoef16[4]{};
    float releaseCoef16[4]{};
    float sustain[4]{};
    float gain[4]{};
};

class Fm : public Dsp, public VoicePool<FmVoice, fm::kVoices> {
public:
    using Env = FmEnv;

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    void noteOn(int key, float velocity) override;
    void noteOff(int key) override;
    void allNotesOff() override;
    bool hasView() const override { return true; }
    void draw(View& v) override;

    // One operator's envelope graph in the box (x, y, w, h).
    static void drawEnvelope(View const& v, float x, float y, float w, float h, float attackMs, float decayMs,
                             float sustain, float releaseMs, std::uint32_t argb);
    // The algorithm's diagram in (x, 29, w, h); `highlight` an operator
    // index 0..3 or -1.
    static void drawAlgorithm(View const& v, int algorithm, int highlight, bool feedbackLit, float x, float w,
                              float h);

    float rate = kDefaultRate;
    std::int32_t paramVersion = 1;
    std::int32_t algorithm = 0;
    float feedback = 0.0f;
    float brightness = 1.0f;
    float releaseScale = 1.0f;
    float volume = 0.5f;
    float opRatio[4]{1, 1, 2, 1};
    float opLevel[4]{1, 0, 0, 0};
    float opVelSens[4]{};
    float opAttack[4]{};
    float opDecay[4]{};
    float opSustain[4]{};
    float opRelease[4]{};
    float carrierGain[4]{};
    float phase[4][fm::kVoices]{};
    float phaseStep[4][fm::kVoices]{};
    float amp[4][fm::kVoices]{};
    float ampStep[4][fm::kVoices]{};
    float modDepth[6][fm::kVoices]{};
    float fbPrev[2][fm::kVoices]{};
    float voiceOut[fm::kVoices]{};
    float level = 0.0f;
    float levelCoef = 1.0f;
    bool snapLevel = true;

private:
    void coefficients(int v);
    void envelopeStep(int v, int m);
    bool anyActive() const;
};

}  // namespace orvl::fx
