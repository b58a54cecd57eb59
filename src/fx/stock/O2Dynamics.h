#pragma once
// What the O2 dynamics effects share: their value rows, the compressor stage
// (the O2 Compressor's, and the channel strip's compressor) and the gate
// stage (the O2 Noise Gate's, and the channel strip's gate), with the curves
// their pages draw.
//
// prepare, set and tick run on the audio thread and allocate nothing; the
// rows are made while a description is built, the curves on the UI thread.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fx/Dsp.h"
#include "fx/EffectDef.h"

namespace orvl::fx::o2 {

// A normalised row with its own text: 0 .. 1, kind 9, step 0.01, smoothed.
ParamDef row(char const* name, float def, std::function<std::string(float)> text);

// ---- Compressor ----

// The seven values of a compressor in their order.
enum CompParam : int { kCompThreshold, kCompRatio, kCompKnee, kCompAttack, kCompRelease, kCompOutput, kCompMix };

float compThresholdDb(float v);  // -60 dB .. 0 dB
float compAttackMs(float v);     // 0.1 ms .. 300 ms
float compReleaseMs(float v);    // 10 ms .. 4 s

// THRESHOLD, RATIO, KNEE, ATTACK, RELEASE, OUTPUT and MIX under the given
// names with the given defaults.
std::vector<ParamDef> compRows(std::array<char const*, 7> const& names, std::array<float, 7> const& defaults);

// The static curve of the seven values: threshold T and knee K in dB, slope
// S, make-up (linear) and the wet share.
struct CompCurve {
    float threshold, slope, knee, makeup, mix;
};
CompCurve compCurve(float const* values);

// The reduction in dB of a level `over` dB above the threshold: none below
// the knee, slope x over above it, a square in between.
float staticReduction(float over, float slope, float knee);

// The output level in dB of an input level in dB, as the pages draw it.
float compOut(CompCurve const& c, float inDb);

struct Comp {
    float rate = kDefaultRate;
    float threshold = -12.0f;
    float slope = 0.7425f;
    float knee = 12.0f;
    float kneeStart = 0.0f;  // linear: below it nothing is computed
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
    float makeup = 1.0f;
    float mix = 1.0f;
    float releaseSeconds = 0.2f;
    float reduction = 0.0f;  // the smoothed reduction, dB
    float blockMax = 0.0f;   // the block's largest reduction, dB

    // Keeps the rate, clears the reduction.
    void prepare(float sr);
    void set(float const* values);
    // One frame in place, ending on the safety curve.
    void tick(float& l, float& r);
};

// ---- Gate ----

// The seven values of a gate in their order.
enum GateParam : int {
    kGateThreshold, kGateAttack, kGateHold, kGateRelease, kGateDepth, kGateDenoise, kGateDenoiseThr
};

float gateLevelDb(float v);    // -120 dB .. 0 dB: THRESHOLD and DENOISE THR
float gateAttackMs(float v);   // 0.01 ms .. 1 s
float gateReleaseMs(float v);  // 1 ms .. 3 s
float gateDepthDb(float v);    // 0 .. 120 dB of attenuation

std::vector<ParamDef> gateRows(std::array<char const*, 7> const& names, std::array<float, 7> const& defaults);

// The gate's transfer: unchanged from the threshold up, depth dB lower below.
float gateOut(float thresholdDb, float depthDb, float inDb);

// A stereo-linked gate with 6 dB of hysteresis, a linear attack, a hold, an
// exponential release to its floor and a denoise stage that fades towards a
// 1.5 kHz low-pass of the signal while it is quiet.
struct Gate {
    float rate = kDefaultRate;
    float openLevel = 0.0f;   // a closed gate opens at or above it
    float closeLevel = 0.0f;  // an open gate starts closing below it
    float attackStep = 1.0f;
    float releaseMul = 1.0f;
    float floorGain = 0.0f;
    float envDecay = 0.0f;  // 40 ms
    float denoiseLevel = 0.0f;
    float denoiseUp = 0.0f;    // 50 ms
    float denoiseDown = 0.0f;  // 2 ms
    float lpCoef = 0.0f;       // 1.5 kHz
    float tailSec = 0.3f;
    std::int32_t holdSamples = 0;
    bool denoise = false;
    float env = 0.0f;
    float gain = 1.0f;
    float denoiseMix = 0.0f;
    float lpL = 0.0f, lpR = 0.0f;
    std::int32_t holdLeft = 0;
    bool open = true;
    float blockMin = 1.0f;  // the block's lowest gain

    // Opens the gate, clears what it heard and makes the rate's coefficients.
    void prepare(float sr);
    void set(float const* values);
    void tick(float& l, float& r);
};

}  // namespace orvl::fx::o2
