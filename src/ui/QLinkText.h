#pragma once
// What the knob and slider bands print for a Q-Link assignment: the target's
// short name and a value text. The names of every target's parameters come
// with the Q-Link editing screens; until then the value is its position.

#include <cstdint>
#include <string>

#include "model/Project.h"
#include "model/QLink.h"

namespace orvl::qlink {

struct Ctx {
    Project const* project = nullptr;
    std::uint32_t sequenceId = 0;
    std::int32_t track = 0;
    std::int32_t pad = 0;  // 0..127
};

std::string knobName(QLinkSlot const& slot, Ctx const& ctx);
std::string text(QLinkSlot const& slot, Ctx const& ctx, double value);

}  // namespace orvl::qlink
