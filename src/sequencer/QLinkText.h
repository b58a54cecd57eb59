#pragma once
// What the screens print for Q-Link assignments: category names, the targets
// of a category, a position's value text, the knob band's short name, the
// one-line summary of an assignment and the names of pads and slots. Pure
// functions over the project in the context; UI thread.

#include <string>
#include <vector>

#include "sequencer/QLinkTargets.h"

namespace orvl::qlink {

char const* catName(Cat cat);
// Targets 1 to 30 of the category, in table order.
std::vector<std::uint8_t> targetsIn(Cat cat);

// The value text of a position (clamped to 0..1) for the assignment's target;
// "-" for an effect parameter that cannot be resolved.
std::string text(QLinkSlot const& slot, Ctx const& ctx, double position);
// Short upper-case name for the knob band.
std::string knobName(QLinkSlot const& slot, Ctx const& ctx);
// One line that says what the assignment drives.
std::string summary(QLinkSlot const& slot, Ctx const& ctx);

// printf of one value into at most 31 characters.
std::string fmt(char const* format, double value);
// "A01" to "H16", the pad clamped to 0..127.
std::string padName(int pad);

}  // namespace orvl::qlink

namespace orvl {

// "Slider", "SHIFT Knob 2", "Bank 2 SHIFT Knob 1"; empty outside 0..79.
std::string qlinkRowName(int slot);

}  // namespace orvl
