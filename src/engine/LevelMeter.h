#pragma once
// The level a mixer strip's meter shows, fed once per block with the block's
// peak: jumps up at once, holds 0.4 s, then falls ever faster; peaks of the
// last 20 ms stay visible while the fall passes below them.

#include <cstdint>

namespace orvl {

struct LevelMeter {
    float windowPeak = 0.0f;          // linear, largest peak of the current 20 ms window
    float shown = 0.0f;               // linear, what the meter shows
    std::uint32_t windowFrames = 0;
    float hold = 0.0f;                // seconds of hold left
    float fallSpeed = 0.0f;           // dB per second

    void block(float peak, int frames, unsigned rate) noexcept;
};

}  // namespace orvl
