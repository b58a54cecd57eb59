/*
 * Turns a knob assignment into a short name and its value into a whole number.
 */
#include "ui/QLinkText.h"

#include <array>
#include <cmath>

namespace orvl::qlink {

std::string knobName(QLinkSlot const& slot, Ctx const&) {
    static constexpr std::array<char const*, kQLinkTargetCount> names{
        "OFF",     "LEVEL",   "PAN",     "TUNE",    "CUTOFF",  "RESO",     "FLT ENV", "ATTACK",
        "DECAY",   "RELEASE", "SEND",    "STRETCH", "REVERSE", "PAD FX",   "PGM FX",  "TRK VOL",
        "TRK PAN", "TRK SND", "TRK FX",  "MUTE",    "BUS VOL", "BUS FX",   "RET VOL", "RET FX",
        "MAIN VOL", "MAIN FX", "TEMPO",  "FLEX",    "MIDI CC", "PGM LVL", "PGM PAN"};
    // The target is used directly as the index, so the names must stay in the order of the target
    // numbers.
    return names[static_cast<std::size_t>(qlinkTarget(slot.t))];
}

std::string text(QLinkSlot const&, Ctx const&, double value) {
    // Halves round away from zero: 63.5 prints 64.
    return std::to_string(static_cast<long>(std::lround(value)));
}

}  // namespace orvl::qlink
