#include "model/QLink.h"

namespace orvl {

QLinkSlots defaultQLinks() {
    QLinkSlots slots{};
    int setting = 0;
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

}  // namespace orvl
