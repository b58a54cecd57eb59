/*
 * Decides whether a knob move reaches its value, and at which position. The caller passes the
 * value's current band and owner; when either differs from the stored Entry, the control loses its
 * hold before the mode is applied.
 */
#include "pads/KnobTakeover.h"

#include <algorithm>
#include <cmath>

namespace orvl {

namespace {

constexpr double kMinGain = 0.15;

}  // namespace

void KnobTakeover::reset(int control, int pos) {
    if (control < 0 || control >= kControls) return;
    Entry& e = entries[static_cast<std::size_t>(control)];
    e.lastPos = pos;
    e.engaged = false;
    e.scaled = -1.0;
}

bool KnobTakeover::pass(int control, int pos, int lo, int hi, void const* owner, TakeoverMode mode, int& out) {
    out = pos;
    if (control < 0 || control >= kControls) return true;
    Entry& e = entries[static_cast<std::size_t>(control)];
    if (owner != e.owner || lo != e.lo || hi != e.hi) {
        e.engaged = false;
        e.scaled = -1.0;
    }
    int const prev = e.lastPos;
    e.lastPos = pos;
    e.owner = owner;
    switch (mode) {
    case TakeoverMode::instant:
        e.engaged = true;
        return true;
    case TakeoverMode::pickup:
        if (!e.engaged) {
            bool const inside = lo <= pos && pos <= hi;
            // A fast turn can skip the band: going from 50 to 70 past a value at 60 still picks it
            // up.
            bool const crossed = prev >= 0 && ((prev < lo && pos > hi) || (prev > hi && pos < lo));
            e.engaged = inside || crossed;
        }
        return e.engaged;
    case TakeoverMode::scaled:
        break;
    }
    e.engaged = false;
    if (prev < 0 || pos == prev) return false;
    double v = e.scaled;
    if (v < 0) v = std::clamp((lo + hi) / 2.0 / 127.0, 0.0, 1.0);
    double const f = (pos - prev) / 127.0;
    // Gain is the value's remaining travel over the control's, so both reach the end together: at
    // 64 with the value at 0.25, turning up gives 0.75 / 0.496, about 1.5.
    double const room = f > 0 ? 1.0 - prev / 127.0 : prev / 127.0;
    double x = v + f;
    if (room > 0) {
        double const gain = std::max((f > 0 ? 1.0 - v : v) / room, kMinGain);
        x = v + f * gain;
    }
    x = std::clamp(x, 0.0, 1.0);
    e.scaled = x;
    out = static_cast<int>(std::round(x * 127.0));
    e.engaged = std::abs(x * 127.0 - pos) < 0.5;
    return true;
}

}  // namespace orvl
