/*
 * Turns each block's peak into a falling meter reading: a peak at or above the shown value takes
 * over and rearms the hold, otherwise the hold runs out first and the fall then gathers speed from
 * zero.
 */
#include "engine/LevelMeter.h"

#include <algorithm>
#include <cmath>

namespace orvl {

void LevelMeter::block(float peak, int frames, unsigned rate) noexcept {
    // A NaN block must not stick on the meter.
    float const x = std::isfinite(peak) ? std::fabs(peak) : 0.0f;
    std::uint32_t const n = frames > 0 ? static_cast<std::uint32_t>(frames) : 0u;
    if (windowFrames >= rate / 50) {
        windowFrames = 0;
        windowPeak = 0.0f;
    }
    windowFrames += n;
    windowPeak = std::max(windowPeak, x);
    if (x >= shown) {
        shown = x;
        hold = 0.4f;
        fallSpeed = 0.0f;
        return;
    }
    float const t = static_cast<float>(n) / static_cast<float>(rate ? rate : 1u);
    if (hold > 0.0f) {
        hold -= t;
        return;
    }
    // The speed grows by 90 dB/s every second, so the reading is about 45 dB down one second after
    // the hold ends.
    fallSpeed += 90.0f * t;
    float const db = shown <= 0.000001f ? -120.0f : 20.0f * std::log10(shown);
    float const next = db - fallSpeed * t;
    shown = next > -120.0f ? std::max(windowPeak, std::pow(10.0f, next / 20.0f)) : windowPeak;
}

}  // namespace orvl
