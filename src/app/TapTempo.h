#pragma once
// TAP TEMPO's taps and its limits, and what holding it (or SHIFT with it) opened.

#include <array>
#include <cstdint>

namespace orvl {

struct TapTempo {
    int tapMinTaps = 2;
    std::uint32_t tapWindowMs = 3099;
    double tapMinBpm = 20.0, tapMaxBpm = 999.0;
    std::array<std::uint32_t, 4> tapTimes{};
    int tapIndex = 0, tapCount = 0;
    std::uint32_t tapLastMs = 0, tapPressMs = 0;
    bool tapHeld = false, tapOpenedTempo = false, shiftTapHeld = false, shiftTapOpenedMetro = false;
};

}  // namespace orvl
