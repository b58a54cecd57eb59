#pragma once
// The engine the Classic compressors share (Opto, VCA, Vintage and Bus), the
// meter their pages read, the page itself, their value texts, and the fast
// logarithm and power of two the Classic dynamics run per sample.
//
// The owner writes the engine's fields through the three setting groups,
// each only when one of its whole numbers changed, and calls process once
// per block: all on the audio thread, allocation-free. compPage runs on the
// UI thread and reads only the CompMeter's published values.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "fx/Dsp.h"

namespace orvl::fx {

namespace stock {

// "-6 dB".
std::string fmtAcvDb(int n);

}  // namespace stock

namespace acvdyn {

// "Off" for 0, "On" for anything else.
std::string fmtOnOff(int n);

// log2 of u > 0 by a cubic in the mantissa (1 gives 0.00020361, not 0).
float log2Approx(float u);
// 2^t for t in -126 .. 126 by a cubic in the fraction (0 gives 0.9998122).
float exp2Approx(float t);

// Detector and character: 0 opto (peak, slow program-dependent stage), 1 VCA
// (peak), 2 vintage (5 ms RMS, saturation growing with the reduction), 3 bus
// (10 ms RMS of the unfiltered input). Modes 0 to 2 high-pass the detector
// at 80 Hz.
struct Comp {
    std::int32_t mode = 0;
    float rate = kDefaultRate;
    float inGain = 1.0f;
    float threshold = 0.0f;
    float slope = 0.0f;  // 1 - 1 / ratio
    float knee = 0.24f;
    float outGain = 1.0f;
    float mix = 1.0f;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
    float slowReleaseCoef = 0.0f;
    float slowRiseCoef = 0.0f;
    float rmsCoef = 1.0f;
    float hpfCoef = 0.0f;
    float tailSeconds = 0.1f;
    bool feedback = false;  // the detector hears the last compressed samples
    bool saturate = false;
    float hpfL = 0.0f, hpfR = 0.0f;
    float meanSquare = 0.0f;
    float gr = 0.0f;      // dB
    float slowGr = 0.0f;  // dB, mode 0
    float lastL = 0.0f, lastR = 0.0f;
    float inGainTarget = 1.0f;
    float outGainTarget = 1.0f;
    float mixTarget = 1.0f;
    float smoothCoef = 1.0f;
    bool snap = true;  // the next level group lands at once
    float blockPeak = 0.0f;
    float blockGr = 0.0f;

    // Clears every state and makes the rate's coefficients; the owner marks
    // its whole numbers as not computed.
    void prepare(float sr);
    void setTimes(float attackMs, float releaseMs);
    void setCurve(float thresholdDb, int ratio, float kneeDb);
    void setLevels(float inputGain, float outputGain, float wet);
    void process(float* left, float* right, int frames);
    // 7 x the tail time, 0 for none.
    double tail() const;
};

// What a Classic compressor's page reads: the held input peak (the audio
// side's) and its published copy, and the last block's reduction in dB.
struct CompMeter {
    float hold = 0.0f;
    std::atomic<float> peak{0.0f};
    std::atomic<float> reduction{0.0f};

    // After each Comp::process of `frames`: the peak falls in 50 ms.
    void update(Comp const& comp, int frames);
};

// The Classic compressor page: the name, one dial per parameter in columns
// (a negative index leaves its cell empty) cellWidth wide, the static curve
// with the live level on it and the reduction bar. Levels in dB, mix 0 .. 1.
void compPage(View const& view, std::vector<std::vector<int>> const& columns, float inputDb, float thresholdDb,
              int ratio, float kneeDb, float outputDb, float mix, CompMeter const& meter, float cellWidth);

}  // namespace acvdyn

}  // namespace orvl::fx
