// The engine's running instance of an effect slot of the UI's project, found
// by the slot's place, for drawing the plug-in's own page with live meters.
// Main thread.

#include <cstddef>

#include "app/App.h"

namespace orvl {

namespace {

// Where a slot sits in a project.
struct SlotPlace {
    // none means the slot is not part of the project at all; runningInstance then gives null
    // without taking the engine's lock.
    enum Kind { none, instrument, program, pad, keygroup, channel, bus, out, main, ret };
    Kind kind = none;
    // Set for instrument, program, pad and keygroup places, and 0 for the mixer's, which belong to
    // no program.
    std::uint32_t programId = 0;
    std::size_t index = 0;  // pad, keygroup, channel, bus, output pair or return
    std::size_t slot = 0;
};

// Compares addresses, not contents: two slots can hold the same plug-in, and only the address
// tells which place is meant. The index is written on a match alone, so a failed search leaves it
// as it was.
template <std::size_t N>
bool within(std::array<FxSlot, N> const& slots, FxSlot const& s, std::size_t& at) {
    for (std::size_t i = 0; i < N; ++i)
        if (&slots[i] == &s) {
            at = i;
            return true;
        }
    return false;
}

// The slot must be a reference into this very project; a copy of one matches nothing and comes
// back as none.
SlotPlace placeOf(Project const& p, FxSlot const& s) {
    SlotPlace at;
    for (Program const& pr : p.programs) {
        at.programId = pr.id;
        if (&pr.instrument == &s)
            return at.kind = SlotPlace::instrument, at;
        if (within(pr.fx, s, at.slot))
            return at.kind = SlotPlace::program, at;
        for (std::size_t n = 0; n < pr.pads.size(); ++n)
            if (within(pr.pads[n].fx, s, at.slot))
                return at.kind = SlotPlace::pad, at.index = n, at;
        for (std::size_t n = 0; n < pr.keygroups.size(); ++n)
            if (within(pr.keygroups[n].fx, s, at.slot))
                return at.kind = SlotPlace::keygroup, at.index = n, at;
    }
    // The loop leaves the last program's id here, which must not stick to a mixer slot.
    at.programId = 0;
    // One search serves the four mixer lists, since each entry has an fx array; the calls below
    // stop at the first list that holds the slot.
    auto inArrays = [&](auto const& list, SlotPlace::Kind kind) {
        for (std::size_t n = 0; n < list.size(); ++n)
            if (within(list[n].fx, s, at.slot)) {
                at.kind = kind;
                at.index = n;
                return true;
            }
        return false;
    };
    if (inArrays(p.channels, SlotPlace::channel) || inArrays(p.buses, SlotPlace::bus) ||
        inArrays(p.usbOuts, SlotPlace::out) || inArrays(p.returns, SlotPlace::ret))
        return at;
    if (within(p.mainFx, s, at.slot))
        at.kind = SlotPlace::main;
    return at;
}

// Null when the slot is out of range, empty in the rack, or filled there under another id. The id
// check keeps one plug-in's page from being drawn with another's instance.
template <std::size_t N>
clap_plugin const* runningIn(FxRack<N> const& rack, std::size_t slot, std::string const& id) {
    if (slot >= N || !rack.inst[slot] || rack.ids[slot] != id)
        return nullptr;
    return rack.inst[slot]->instance;
}

}  // namespace

clap_plugin const* App::runningInstance(FxSlot const& slot) const {
    if (slot.id.empty())
        return nullptr;
    // The search reads the UI's project only, so it is done before the engine's lock is taken and
    // keeps that lock short.
    SlotPlace const at = placeOf(project_, slot);
    if (at.kind == SlotPlace::none)
        return nullptr;
    // The engine changes its racks only under its lock.
    RenderLock engine(const_cast<AppLocks&>(locks_));
    Sampler const& s = engine_.sampler();
    switch (at.kind) {
        case SlotPlace::instrument: {
            auto const b = s.instBuses.find(at.programId);
            if (b == s.instBuses.end() || !b->second->inst || b->second->id != slot.id)
                return nullptr;
            return b->second->inst->instance;
        }
        case SlotPlace::program:
            // Only the low 32 bits of the key are compared with the program id, so several buses
            // can match; the first whose rack runs this plug-in is taken.
            for (auto const& [key, bus] : s.progBuses)
                if (static_cast<std::uint32_t>(key) == at.programId)
                    if (clap_plugin const* c = runningIn(bus->rack, at.slot, slot.id))
                        return c;
            return nullptr;
        case SlotPlace::pad:
        case SlotPlace::keygroup: {
            // The key's low 16 bits are the pad's index, or the keygroup's with bit 15 set, and
            // the program id sits above them. Keygroup 3 of program 5 is tagged 0x8003 under id 5,
            // while pad 3 is tagged 3, so the two can't be mixed up.
            std::uint64_t const tag = at.kind == SlotPlace::keygroup ? (at.index | 0x8000u) : at.index;
            for (auto const& [key, bus] : s.padBuses)
                if ((key & 0xFFFFu) == tag && static_cast<std::uint32_t>(key >> 16) == at.programId)
                    if (clap_plugin const* c = runningIn(bus->rack, at.slot, slot.id))
                        return c;
            return nullptr;
        }
        case SlotPlace::channel:
            // A channel past the end of the engine's list has no bus yet, so nothing of it is
            // running.
            return at.index < s.chanBuses.size() ? runningIn(s.chanBuses[at.index].rack, at.slot, slot.id) : nullptr;
        case SlotPlace::bus: return runningIn(s.subBuses[at.index].rack, at.slot, slot.id);
        case SlotPlace::out: return runningIn(s.outBuses[at.index].rack, at.slot, slot.id);
        case SlotPlace::ret: return runningIn(s.returnBuses[at.index].rack, at.slot, slot.id);
        case SlotPlace::main: return runningIn(s.mainRack, at.slot, slot.id);
        default: return nullptr;
    }
}

StripLevels App::stripLevels(MixerNav::Strip const& strip, unsigned programId) const {
    return stripLevelsOf(status(), project_, strip, programId);
}

}  // namespace orvl
