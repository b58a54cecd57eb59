/*
 * Supplies the Q-Link assignments of a new project and works out a slider's light from its
 * assignment and value. Both functions depend on their arguments alone and keep no state.
 */
#include "model/QLink.h"

#include <algorithm>
#include <cmath>

namespace orvl {

QLinkSlots defaultQLinks() {
    QLinkSlots slots{};
    int setting = 0;
    // Slots 0 and 4 are left out because they belong to the slider. The settings run on across
    // SHIFT: slots 1 to 3 get 0 to 2, slots 5 to 7 get 3 to 5.
    for (int s : {1, 2, 3, 5, 6, 7}) {
        slots[s].t = code(QLinkTarget::PadEffect);
        slots[s].set = static_cast<std::uint16_t>(setting++);
    }
    for (int bank = 0; bank < kQLinkBanks; ++bank) {
        slots[bank * 8 + 0].t = code(QLinkTarget::PadLevel);
        slots[bank * 8 + 4].t = code(QLinkTarget::TrackVolume);
    }
    return slots;
}

std::uint32_t qlinkSliderColour(QLinkSlot const& slot, double value) {
    QLinkTarget const target = qlinkTarget(slot.t);
    if (target == QLinkTarget::Off)
        return 0;
    std::uint32_t base = 0xFFFFFFu;
    bool centred = false;
    switch (target) {
        case QLinkTarget::PadPan: case QLinkTarget::TrackPan: centred = true; break;
        case QLinkTarget::PadTune: base = 0xA000FFu; centred = true; break;
        case QLinkTarget::PadCutoff: base = 0x00FF80u; centred = slot.on; break;
        case QLinkTarget::PadAttack: base = 0x3F1200u; break;
        case QLinkTarget::PadDecay: case QLinkTarget::PadRelease: base = 0x00FF00u; break;
        default: break;
    }
    // Scales each colour part on its own and rounds it: 0x00FF80 at 0.5 gives 0x008040. A factor
    // of at most 1 keeps a part from spilling into its neighbour.
    auto scaled = [](std::uint32_t c, double b) {
        auto part = [b](std::uint32_t v) { return static_cast<std::uint32_t>(std::lround((v & 255u) * b)); };
        return (part(c >> 16) << 16) | (part(c >> 8) << 8) | part(c);
    };
    // Without a value only relative slots light up: tune and cutoff in full, attack and decay at
    // half. Release shares the colour of decay but stays dark here.
    if (value < 0) {
        if (!slot.on)
            return 0;
        if (target == QLinkTarget::PadTune || target == QLinkTarget::PadCutoff)
            return base;
        return target == QLinkTarget::PadAttack || target == QLinkTarget::PadDecay ? scaled(base, 0.5) : 0;
    }
    double const b = centred ? 2.0 * std::min(value, 1.0 - value) : std::min(value, 1.0);
    return b <= 0 ? 0 : scaled(base, b);
}

}  // namespace orvl
