#include "model/QLink.h"

namespace orvl {

namespace {
constexpr std::uint8_t kTargetPadLevel = 1;
constexpr std::uint8_t kTargetEffectSetting = 13;
constexpr std::uint8_t kTargetTrackVolume = 15;
}  // namespace

QLinkSlots defaultQLinks() {
    QLinkSlots slots{};
    int setting = 0;
    for (int s : {1, 2, 3, 5, 6, 7}) {
        slots[s].t = kTargetEffectSetting;
        slots[s].set = static_cast<std::uint16_t>(setting++);
    }
    for (int bank = 0; bank < kQLinkBanks; ++bank) {
        slots[bank * 8 + 0].t = kTargetPadLevel;
        slots[bank * 8 + 4].t = kTargetTrackVolume;
    }
    return slots;
}

}  // namespace orvl
