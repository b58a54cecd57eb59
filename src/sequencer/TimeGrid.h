#pragma once
// The time-correct grid as the musician picks it: choice 0 is off, 1 to 8 are
// 1/8, 1/8T, 1/16, 1/16T, 1/32, 1/32T, 1/64 and 1/64T. Correction, the step
// keys, note repeat and every screen that shows or steps by the grid read
// this one table; what a screen does when the grid is off stays its own.

#include <array>
#include <cstdint>

#include "model/Sequence.h"

namespace orvl {

inline constexpr int kTimeCorrectChoices = 9;

// The ticks of one step of the grid; 0 when off or not a choice.
constexpr std::uint32_t timeCorrectTicks(int choice) {
    constexpr std::uint32_t q = kTicksPerQuarter;
    constexpr std::array<std::uint32_t, kTimeCorrectChoices> kTicks{0,     q / 2,  q / 3,  q / 4, q / 6,
                                                                    q / 8, q / 12, q / 16, q / 24};
    return choice >= 0 && choice < kTimeCorrectChoices ? kTicks[static_cast<std::size_t>(choice)] : 0;
}

// The grid's name, "OFF" and "1/8" to "1/64T"; "" when not a choice.
constexpr char const* timeCorrectLabel(int choice) {
    constexpr std::array<char const*, kTimeCorrectChoices> kLabels{"OFF",  "1/8",   "1/8T", "1/16", "1/16T",
                                                                   "1/32", "1/32T", "1/64", "1/64T"};
    return choice >= 0 && choice < kTimeCorrectChoices ? kLabels[static_cast<std::size_t>(choice)] : "";
}

// A 1/16: what Step Edit, Grid Edit and step recording step by while the
// grid is off.
inline constexpr std::uint32_t kSixteenthTicks = kTicksPerQuarter / 4;

}  // namespace orvl
