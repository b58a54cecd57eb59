#pragma once
// The compressor on the main outputs: stereo-linked feed-forward with an
// automatic make-up gain from the deepest reduction of the last half second,
// and a "Color" mode (saturated band below 100 Hz, soft saturator, slightly
// modulated short delay). Also measures the Compressor page's meters.

#include <array>
#include <cstdint>
#include <vector>

#include "model/Mixer.h"

namespace orvl {

struct MainCompDsp {
    struct Section {
        double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double s1 = 0.0, s2 = 0.0;
        double run(double x) {
            double const y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }
    };
    static constexpr int kChunk = 256;
    static constexpr float kSilentDb = -100.0f;

    double rate = 44100.0;
    double lastRate = 0.0;  // the rate the coefficients were made for, 0 = never
    std::array<float, 6> lastSettings{};
    double attackCoef = 0.0, releaseCoef = 0.0;
    double amount = 0.0, ratio = 1.0, thresholdDb = 0.0, thresholdPow = 1.0;
    double slope = 0.0;  // gain exponent
    double inGain = 1.0;
    double shapeA = 0.0;   // saturation mix
    double shapeB = 18.0;  // saturation ceiling
    double shapeC = 1.05;  // low-band drive
    double shapeD = 0.2;   // delay modulation depth
    bool color = false;
    bool bypass = true;
    double level = 0.0;  // detector, mean square
    double makeup = 1.0, makeupTarget = 1.0, makeupStep = 0.0;
    std::vector<float> window = std::vector<float>(64, 1.0f);
    int windowLen = 1;
    int windowIndex = 0;
    float chunkMin = 1.0f;
    std::int32_t chunkCount = 0;
    Section sections[8];  // left: low 1, low 2, high 1, high 2; then right
    std::vector<float> delayLeft, delayRight;
    int delayIndex = 0;
    double clock = 0.0;
    float inLeftDb = kSilentDb, inRightDb = kSilentDb;
    float outLeftDb = kSilentDb, outRightDb = kSilentDb;
    float reductionDb = 0.0f;

    // Sizes the window and delay lines for a rate (0 = 44100) and clears the
    // state. Allocates: called from the engine's sync, not per block.
    void prepare(double sampleRate);
    // Makes the coefficients from the project's settings when they or the
    // rate changed since the last call; true when it recomputed.
    bool configure(MainComp const& settings) noexcept;
    void setXover();
    void clearState() noexcept;
    // In place; updates the five meters.
    void process(float* left, float* right, int frames) noexcept;
};

}  // namespace orvl
