#pragma once
// The front panel's keys held down, with when they went down, as the key
// handlers need them for long presses and key combinations.

#include <array>
#include <cstdint>

namespace orvl {

struct HeldPanelKeys {
    bool encoderHeld = false, pushTurned = false;
    std::uint32_t pushDownMs = 0;
    bool padBankHeld = false;
    bool bankShiftHeld = false;  // PAD BANK went down with SHIFT and is still down
    std::uint32_t bankPressMs = 0;
    bool noteRepeatHeld = false;
    bool shiftAlone = false;
    std::array<std::uint32_t, 3> softKeyDownMs{};
    std::array<bool, 3> softKeyHeld{};
};

}  // namespace orvl
