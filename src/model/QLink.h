#pragma once
// The project's 80 Q-Link assignments: 10 banks of 8 controls. Slot 8b + s
// serves bank b and control s: 0 the slider, 1 to 3 the knobs, 4 to 7 the
// same with SHIFT held.

#include <array>
#include <cstdint>

namespace orvl {

struct QLinkSlot {
    std::uint8_t t = 0;     // target kind, 0 Off
    bool on = false;        // relative mode
    std::int16_t pad = -1;  // -1 = not fixed
    std::int16_t trk = -1;  // -1 = not fixed
    std::uint8_t idx = 0;
    std::uint8_t fx = 0;    // effect slot
    std::uint16_t set = 0;  // setting (parameter) number
    float lo = 0.0f;
    float hi = 1.0f;

    bool operator==(QLinkSlot const&) const = default;
};

inline constexpr int kQLinkSlots = 80;
inline constexpr int kQLinkBanks = 10;

using QLinkSlots = std::array<QLinkSlot, kQLinkSlots>;

// The assignments of a new project: pad level on every bank's slider, track
// volume on its slider with SHIFT, effect settings 0 to 5 on the first bank's knobs.
QLinkSlots defaultQLinks();

}  // namespace orvl
