#pragma once
// Flex Beat: rhythmic effects over the main mix while the sequence plays.
// The recent mix is kept in a ring; per frame it is read back at a delay and
// with a gain that the current pattern's two envelopes give for the position
// within the current four beats (delay 0 is the live signal).

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "model/FlexPreset.h"

namespace orvl::flex {

class Processor {
public:
    static constexpr int kPatterns = kFlexPatterns;

    // Sizes the ring for a rate (24 s rounded up to a power of two) and clears
    // the running state. Allocates: the engine's sync calls it, not the block.
    void setRate(std::uint32_t sampleRate);
    // The running filter and gain state as after a non-finite result.
    void resetRunning();
    // One block of the main mix, in place.
    void process(float* left, float* right, int frames, double tempo, bool playing, double songBeat) noexcept;

    // Written by the UI thread.
    std::atomic<std::int32_t> requested{-1};
    std::atomic<std::int32_t> immediate{-1};
    std::atomic<bool> timeCorrect{false};
    std::atomic<bool> loop{true};
    std::atomic<float> mix{1.0f};
    Preset const* patterns = nullptr;  // kPatterns of them; 0 is "Empty"

    std::uint32_t rate = 0;
    std::vector<std::array<float, 2>> ring;
    std::uint64_t mask = 0;
    std::uint64_t written = 0;
    std::int32_t current = 0;
    double beat = 0.0;
    double lastDelay = 0.0;
    double cycle = -1e300;
    float xfadeWeight = 0.0f;
    float outLeft = 0.0f, outRight = 0.0f;
    float gainStage1 = 1.0f, gainStage2 = 1.0f;
    bool fresh = true;
    float mixNow = 0.0f, mixTarget = 0.0f, mixStep = 0.0f;
    std::int32_t mixSteps = 0;
    float gateNow = 0.0f, gateTarget = 0.0f, gateStep = 0.0f;
    std::int32_t gateSteps = 0;
    std::atomic<std::int32_t> shown{0};
    std::atomic<std::int32_t> pending{-1};

private:
    void takeRequests();
    void startRamp(float target, float& now, float& tgt, float& step, std::int32_t& steps) const;
    static void stepRamp(float& now, float target, float step, std::int32_t& steps);
    void read(double delay, float out[2]) const;
};

}  // namespace orvl::flex
