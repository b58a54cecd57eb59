/*
 * Carries out one automation event on the project. The event's parameter number decides the path:
 * MIDI values go out through a hook, packed addresses go through the Q-Link code, and the rest set
 * flags, the track's program or effect parameters. The result tells whether project data changed,
 * so events that are merely passed to the MIDI or program hook return false.
 */
#include "sequencer/ApplyAutomation.h"

#include <algorithm>
#include <cmath>

#include "sequencer/FxTravel.h"
#include "sequencer/QLinkTargets.h"

namespace orvl {

namespace {

// 0 to 1; NaN counts as 0.
float unitOf(float v) { return v > 0 ? (v < 1 ? v : 1.0f) : 0.0f; }

// Hooks are optional: both a null pointer and an empty function are skipped.
template <class Hook, class... Args>
void call(Hook const* hook, Args&&... args) {
    if (hook && *hook)
        (*hook)(std::forward<Args>(args)...);
}

// Half travel and above is on. NaN fails the comparison and so means off.
bool setFlag(bool& flag, float v) {
    bool const on = v >= 0.5f;
    bool const changed = flag != on;
    flag = on;
    return changed;
}

Program* drumProgram(Project& project, Track const& track) {
    Program* program = track.program ? project.findProgram(track.program) : nullptr;
    return program && program->type == ProgramType::Drum ? program : nullptr;
}

// Converts the travel to the parameter's own units, stores it and reports it to the hook. A value
// equal to the stored one fires no hook.
bool setFxParam(FxSlot& slot, unsigned paramIndex, float v, bool insert, FxTargets const* targets, unsigned programId,
                int pad, int slotIndex, FxHook const* fxHook) {
    if (slot.empty() || !targets)
        return false;
    FxParam const* target = targets->target(slot, paramIndex);
    if (!target)
        return false;  // also a parameter its plug-in does not let be automated
    FxParam const& param = *target;
    double const value = fxFromTravel(param, v);
    bool changed = true;
    bool stored = false;
    for (auto& pair : slot.values) {
        if (pair.first == param.id) {
            changed = pair.second != value;
            pair.second = value;
            stored = true;
            break;
        }
    }
    // Without insert, a parameter missing from the slot's list is not added, yet it still counts
    // as changed and reaches the hook.
    if (!stored && insert)
        slot.set(param.id, value);
    if (changed)
        call(fxHook, programId, pad, slotIndex, param.id, value);
    return changed;
}

// Builds a temporary Q-Link slot from the packed address and sets it through the Q-Link code, so
// both follow the same rules.
bool applyPacked(Project& project, Track& track, AutoEvent const& e, bool insert, FxTargets const* targets,
                 QLinkHook const* qlinkHook) {
    Sequence* owner = nullptr;
    int index = -1;
    for (Sequence& s : project.sequences) {
        // The owner is found by comparing addresses, so the track must be the element inside the
        // project; a copy finds no owner and nothing is applied.
        Track* first = s.tracks.data();
        if (!s.tracks.empty() && &track >= first && &track < first + s.tracks.size()) {
            owner = &s;
            index = static_cast<int>(&track - first);
            break;
        }
    }
    if (!owner)
        return false;
    QLinkSlot slot;  // the track of the address, the full 0 to 1 range
    std::uint32_t const p = e.p;
    slot.t = code(qlinkTarget(autotarget::packedKind(p)));
    slot.idx = static_cast<std::uint8_t>(autotarget::packedIndexA(p));
    slot.fx = static_cast<std::uint8_t>(autotarget::packedIndexB(p));
    slot.set = static_cast<std::uint16_t>(autotarget::packedParam(p));
    if ((qlink::def(slot.t).flags & qlink::kPadParam) && e.tg >= 0)
        slot.pad = e.tg;
    // A negative target is passed as pad 0 here, while the slot's own pad is left at its default.
    qlink::Ctx ctx{&project, owner, index, std::max<int>(e.tg, 0), targets};
    bool const changed = qlink::set(slot, ctx, e.v, insert);
    // Fires whether or not the value changed.
    call(qlinkHook, index, e);
    return changed;
}

}  // namespace

bool applyAutomation(Project& project, Track& track, AutoEvent const& e, bool insert, FxTargets const* targets,
                     ProgramHook const* programHook, FxHook const* fxHook, MidiHook const* midiHook,
                     QLinkHook const* qlinkHook) {
    std::uint32_t const p = e.p;
    if (p < 128 || p == autotarget::kChannelPressure) {
        // 0.5 gives 63.5, which rounds to 64.
        call(midiHook, track, static_cast<int>(p), static_cast<int>(std::lroundf(unitOf(e.v) * 127.0f)));
        return false;
    }
    if (p == autotarget::kPitchBend) {
        // Pitch bend uses 14 bits: 0.5 gives 8191.5, which rounds to the centre, 8192.
        call(midiHook, track, static_cast<int>(p), static_cast<int>(std::lround(static_cast<double>(unitOf(e.v)) * 16383.0)));
        return false;
    }
    if (autotarget::isPacked(p))
        return applyPacked(project, track, e, insert, targets, qlinkHook);
    if (p == autotarget::kTrackMute)
        return setFlag(track.mute, e.v);
    if (p == autotarget::kTrackSolo)
        return setFlag(track.solo, e.v);
    if (p == autotarget::kPadMute || p == autotarget::kPadSolo) {
        Program* program = drumProgram(project, track);
        // The target is checked before it indexes the pads; a track whose program is not a drum
        // program is left alone.
        if (!program || e.tg < 0 || e.tg >= Program::kPads)
            return false;
        Pad& pad = program->pads[e.tg];
        return setFlag(p == autotarget::kPadMute ? pad.mute : pad.solo, e.v);
    }
    if (p == autotarget::kProgramChange) {
        // Not clamped: a value past 1 names no program. Non-finite values name none either.
        float const scaled = e.v * 127.0f;
        if (!std::isfinite(scaled))
            return false;
        // Clamped to a range that a 32-bit long can hold before rounding; such large numbers then
        // fail the position check below.
        long const n = std::lroundf(std::clamp(scaled, -1e9f, 1e9f));
        Program* program = track.program ? project.findProgram(track.program) : nullptr;
        // MIDI tracks and programs get the number through the hook and keep their program.
        // Elsewhere it is a position in the project's program list, so 5/127 picks the sixth.
        if (track.type == 2 || (program && program->type == ProgramType::Midi)) {
            call(programHook, track, static_cast<int>(n));
            return false;
        }
        if (n < 0 || static_cast<std::size_t>(n) >= project.programs.size())
            return false;
        std::uint32_t const id = project.programs[static_cast<std::size_t>(n)].id;
        if (id == track.program)
            return false;
        track.program = id;
        return true;
    }
    if (autotarget::isPadFx(p)) {
        Program* program = drumProgram(project, track);
        if (!program || e.tg < 0 || e.tg >= Program::kPads)
            return false;
        int const slot = autotarget::fxSlotOf(p);
        return setFxParam(program->pads[e.tg].fx[slot], autotarget::fxParamOf(p), e.v, insert, targets, program->id,
                          e.tg, slot, fxHook);
    }
    if (autotarget::isProgramFx(p)) {
        Program* program = track.program ? project.findProgram(track.program) : nullptr;
        if (!program)
            return false;
        int const slot = autotarget::fxSlotOf(p);
        // Pad -1 tells the hook that the effect belongs to the program, not to one of its pads.
        return setFxParam(program->fx[slot], autotarget::fxParamOf(p), e.v, insert, targets, program->id, -1, slot,
                          fxHook);
    }
    return false;
}

}  // namespace orvl
