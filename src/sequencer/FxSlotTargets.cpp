/*
 * Fills a table with slot addresses and their parameter lists, sorts it, and answers params by
 * binary search. The address is the key, so entries hold only while the slots stay where they are;
 * once slots move, build has to run again. It clears the old entries first, so it can be repeated.
 */
#include "sequencer/FxSlotTargets.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace orvl {

void FxSlotTargets::build(Project& project, FxTargets const& source) {
    source_ = &source;
    slots_.clear();
    auto add = [&](FxSlot const& slot) {
        if (!slot.empty())
            slots_.push_back({&slot, source.params(slot)});
    };
    for (Program& program : project.programs) {
        add(program.instrument);
        for (FxSlot const& slot : program.fx)
            add(slot);
        // The loop takes pads as non-const so that a shared list is detached first; addresses
        // taken from the shared one would not match the slots automation later writes.
        for (Pad& pad : program.pads)
            for (FxSlot const& slot : pad.fx)
                add(slot);
        for (Keygroup const& keygroup : std::as_const(program.keygroups))  // only read: left shared
            for (FxSlot const& slot : keygroup.fx)
                add(slot);
    }
    for (MixChannel const& channel : project.channels)
        for (FxSlot const& slot : channel.fx)
            add(slot);
    for (MixBus const& bus : project.buses)
        for (FxSlot const& slot : bus.fx)
            add(slot);
    for (FxReturn const& ret : project.returns)
        for (FxSlot const& slot : ret.fx)
            add(slot);
    for (MixOut const& out : project.usbOuts)
        for (FxSlot const& slot : out.fx)
            add(slot);
    for (FxSlot const& slot : project.mainFx)
        add(slot);
    // std::less gives a total order even for pointers into unrelated objects, which a plain < does
    // not promise. The search in params relies on the same order.
    std::sort(slots_.begin(), slots_.end(),
              [](Entry const& a, Entry const& b) { return std::less<FxSlot const*>()(a.slot, b.slot); });
}

std::span<FxParam const> FxSlotTargets::params(FxSlot const& slot) const {
    auto const at = std::lower_bound(slots_.begin(), slots_.end(), &slot, [](Entry const& e, FxSlot const* s) {
        return std::less<FxSlot const*>()(e.slot, s);
    });
    if (at != slots_.end() && at->slot == &slot)
        return at->params;
    // Reached for slots outside the table; before the first build there is no source to ask, so
    // the list is empty.
    if (slot.empty() || !source_)
        return {};
    return source_->params(slot);
}

std::string FxSlotTargets::text(FxSlot const& slot, FxParam const& param, double value) const {
    return source_ ? source_->text(slot, param, value) : std::string("-");
}

}  // namespace orvl
