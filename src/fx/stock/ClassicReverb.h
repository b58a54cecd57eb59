#pragma once
// The Classic reverb engine behind seven Classic reverbs: per channel a
// pre-delay line with twelve early-reflection taps and a chain of four
// input diffusers, then eight modulated lines with density all-passes,
// damping and a Householder feedback matrix, and a dry/wet mix; the gated
// variants add a gate on the wet signal that follows the input or the wet
// output. A room record, the gate kind and the lowest PRE-DELAY make the
// variants.
//
// prepare sizes the lines (a second prepare at the same rate clears them in
// place); set and process run on the audio thread and allocate nothing.
// draw on the UI thread reads the View and the construction-time room,
// gate and PRE-DELAY floor, which never change.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fx/Dsp.h"
#include "fx/EffectDef.h"
#include "fx/stock/Blocks.h"
#include "fx/stock/DelayLines.h"
#include "fx/stock/Faceplate.h"

namespace orvl::fx::acvverb {

struct Room {
    std::int32_t lineSet = 0;  // the row of kLineMs
    float size = 1.0f;         // scales the lines, density all-passes and diffusers
    float minDecay = 1.0f;     // seconds at DECAY 0
    float maxDecay = 1.0f;     // at DECAY 100; also the span of the decay picture
    float earlyMs = 0.0f;      // span of the early reflections
    float damping = 1.0f;      // factor on HI CUT inside the network
    float modMs = 0.0f;        // depth of the lines' modulation
    float modHz = 0.0f;        // its base rate
    float width = 1.0f;        // stereo width of the network's output
    std::int32_t seed = 0;     // of the early-reflection pattern
};

enum class GateKind : std::int32_t { None = 0, In = 1, Out = 2 };

inline constexpr Room kLarge{0, 1.0f, 0.3f, 8.0f, 70.0f, 0.75f, 0.08f, 0.5f, 1.0f, 11};
inline constexpr Room kLarge2{1, 1.25f, 0.4f, 10.0f, 90.0f, 1.0f, 0.15f, 0.4f, 1.0f, 23};
inline constexpr Room kMedium{0, 0.62f, 0.2f, 4.0f, 40.0f, 0.85f, 0.05f, 0.6f, 0.9f, 37};
inline constexpr Room kSmall{1, 0.36f, 0.1f, 2.0f, 22.0f, 0.95f, 0.03f, 0.7f, 0.8f, 41};
inline constexpr Room kSpacy{1, 1.5f, 0.5f, 15.0f, 110.0f, 1.0f, 1.2f, 0.35f, 1.0f, 53};

class AcvReverb : public Dsp {
public:
    enum Param : int { kDryWet, kPreDelay, kEarly, kDensity, kDiffusion, kDecay, kLoCut, kHiCut, kGate };
    static constexpr float kLineMs[2][8] = {{29.3f, 34.7f, 39.1f, 44.9f, 50.3f, 56.9f, 63.1f, 71.3f},
                                            {33.1f, 36.7f, 42.7f, 47.9f, 52.1f, 61.3f, 66.7f, 77.9f}};
    static constexpr float kApMs[8] = {2.3f, 3.1f, 3.7f, 4.3f, 5.3f, 5.9f, 6.7f, 7.3f};
    static constexpr float kDiffMs[4] = {1.3f, 2.1f, 3.7f, 5.3f};

    AcvReverb(Room const& room, GateKind gate, std::int32_t preMin) : room_(room), gate_(gate), preMin_(preMin) {}

    void prepare(float rate) override;
    void set(float const* values, Ctx const& ctx) override;
    void process(float* left, float* right, int frames, Ctx const& ctx) override;
    double tail() const override;
    bool hasView() const override { return true; }
    void draw(View& view) override;
    // The decay picture in `area`.
    void decay(View const& view, acvplate::Area const& area) const;

    // DECAY's time in seconds for a step 0 .. 100.
    float decayAt(int step) const;
    float tapDelay(int channel, int tap) const { return tapDelay_[channel][tap]; }
    float tapGain(int channel, int tap) const { return tapGain_[channel][tap]; }
    float lineGain(int line) const { return lineGain_[line]; }
    float mix() const { return mix_; }
    float gateGain() const { return gateGain_; }
    float gateLevel() const { return env_; }
    float gateThreshold() const { return gateThr_; }

private:
    // The PRE-DELAY step of a value: preMin .. 100 ms.
    int preStep(float v) const;

    Room const room_;
    GateKind const gate_;
    std::int32_t const preMin_;
    float rate_ = kDefaultRate;
    DelayLine pre_[2];
    DelayLine net_[8];
    DelayLine density_[8];
    DelayLine diffuser_[2][4];
    stock::Biquad loCut_;
    float lpState_[2]{};
    float lpOut_ = 1.0f, lpLoop_ = 1.0f;
    float lineLen_[8]{}, apLen_[8]{}, lineGain_[8]{}, damp_[8]{};
    float lfoStep_[8]{}, lfoSin_[8]{}, lfoCos_[8]{};
    float modDepth_ = 0.0f;
    float tapDelay_[2][12]{}, tapGain_[2][12]{};
    float mix_ = 0.5f, mixTarget_ = 0.5f;
    float preDelay_ = 0.0f, preTarget_ = 0.0f;
    float early_ = 0.5f, earlyTarget_ = 0.5f;
    float diffGain_ = 0.0f, densGain_ = 0.0f;
    float rt_ = 1.0f;
    float gateThr_ = 0.0f;
    float denorm_ = 1e-18f;
    float smoothCoef_ = 1.0f;
    float envRelease_ = 0.0f, attack_ = 1.0f, release_ = 1.0f;
    std::int32_t hold_ = 0;
    float env_ = 0.0f, gateGain_ = 1.0f;
    std::int32_t holdLeft_ = 0;
    std::int32_t last_[9]{};
    bool first_ = true;
};

// The slot summary: "DECAY 75".
std::string summary(float const* values);
// The parameters: eight, or nine with a gate; defaults in whole steps.
std::vector<ParamDef> params(int const (&defaults)[8], int preMin, GateKind gate);
// A Classic reverb's description.
EffectDef def(char const* id, char const* name, int order, Room const& room, GateKind gate, int preMin,
              int const (&defaults)[8]);

}  // namespace orvl::fx::acvverb
