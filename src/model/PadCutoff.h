#pragma once
// The pad filter's cutoff scale: a position 0..1 runs 20 Hz to 20 kHz on a
// logarithmic curve. The engine, the Q-Links and their texts all read it here.

#include <algorithm>
#include <cmath>

namespace orvl {

inline constexpr double kCutoffLowHz = 20.0;
inline constexpr double kCutoffSpan = 1000.0;       // 20 kHz over 20 Hz
inline constexpr double kLnCutoffSpan = 6.9077554;  // ln(1000) as the engine has always rounded it

// Hz at a position, computed in Real (float on the audio thread, double in the texts).
template <class Real>
Real cutoffHz(Real position) noexcept {
    return static_cast<Real>(kCutoffLowHz) * std::pow(static_cast<Real>(kCutoffSpan), position);
}

// The position of a cutoff in Hz, clamped to 0..1; a NaN stays NaN, so the voice's own guard sees it.
// Real is the precision of the log and the result, Quotient that of the division by ln(1000): the
// voice start divides its float log in double, and a voice's bits must not move.
template <class Real, class Quotient = Real>
Real cutoffPosition(Real hz) noexcept {
    Real const low = static_cast<Real>(kCutoffLowHz);
    Quotient const ratio = std::log(std::max(hz, low) / low);
    Real const position = static_cast<Real>(ratio / static_cast<Quotient>(kLnCutoffSpan));
    return std::clamp(position, Real(0), Real(1));
}

}  // namespace orvl
