#pragma once
// How one pad-perform press spreads its notes: their order, the strum delay
// of each (ticks, 960 a quarter note) and each note's velocity. Draws come
// from the caller's generator state so a fixed seed gives a fixed result.

#include <cstdint>
#include <vector>

#include "pads/PadPerformSettings.h"

namespace orvl {

struct RolledNote {
    int note = 0;
    std::uint8_t velocity = 0;
    double delay = 0;  // ticks after the press
};

// One step of the generator: a value in [0, 1).
double ppNextRandom(std::uint32_t& state);

// The notes of a press in playing order with their delays and velocities.
std::vector<RolledNote> ppRoll(std::vector<int> notes, PadPerformSettings const& settings, unsigned char velocity,
                               std::uint32_t& random);

}  // namespace orvl
