#pragma once
// The conversions between an .xpm program's normalised values (0 to 1) and
// the units of the project model, written once for the reader and the
// writer.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "model/PadCutoff.h"

namespace orvl::xpm {

// "Volume" of programs and pads: linear gain up to about +6 dB.
inline constexpr double kVolumeTop = 1.99526;
// A volume far beyond the maker's 0 to 1 is held where the gain stays a finite float.
inline float levelOf(double volume) {
    double const v = std::clamp(volume, -1e6, 1e6);
    return static_cast<float>(kVolumeTop * v * v);
}
inline double volumeOf(float level) { return std::sqrt(std::max(static_cast<double>(level), 0.0) / kVolumeTop); }

// "Pan": 0 left, 0.5 centre, 1 right.
inline float panOf(double v) { return static_cast<float>(std::clamp(2.0 * (v - 0.5), -1.0, 1.0)); }
inline double panValue(float pan) { return std::clamp(0.5 * static_cast<double>(pan) + 0.5, 0.0, 1.0); }

// "Cutoff": 20 Hz to 20 kHz on a logarithmic scale.
inline float cutoffOf(double v) { return static_cast<float>(cutoffHz(std::clamp(v, 0.0, 1.0))); }
inline double cutoffValue(float hz) { return cutoffPosition(static_cast<double>(hz)); }

// Envelope times: 1 ms to 30 s on ln(ms) / ln(30000); 0 is no time at all.
inline float timeOf(double v) {
    if (!(v > 0.0))
        return 0.0f;
    return std::pow(30000.0f, std::min(static_cast<float>(v), 1.0f)) / 1000.0f;
}
inline double timeValue(float seconds) {
    double const ms = 1000.0 * static_cast<double>(seconds);
    if (!(ms >= 1.0))
        return 0.0;
    return std::min(std::log(ms) / 10.308952, 1.0);
}

// "KeygroupMasterTranspose": 0.5 is none, the range 72 semitones wide.
inline std::int32_t transposeOf(double v) {
    return static_cast<std::int32_t>(std::clamp(std::lround(std::clamp(72.0 * (v - 0.5), -1e6, 1e6)), -36L, 36L));
}
inline double transposeValue(std::int32_t semitones) {
    return std::clamp(static_cast<double>(semitones) / 72.0 + 0.5, 0.0, 1.0);
}

}  // namespace orvl::xpm
