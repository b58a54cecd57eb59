#pragma once
// What a Q-Link assignment drives: the fixed table of targets and the
// functions that resolve an assignment against a project and write a 0 to 1
// position into it. No state of its own; callers pass the project.

#include <cstdint>

#include "model/Project.h"
#include "model/FxTargets.h"
#include "model/QLink.h"

namespace orvl::qlink {

enum Cat : std::uint8_t { kCatPad = 0, kCatPadFx, kCatProgram, kCatTrack, kCatMixer, kCatGlobal, kCatMidi };

enum Flag : std::uint32_t {
    kPadParam = 0x1,     // a pad of the current program (drum programs only)
    kTrackIndex = 0x2,   // addresses a track
    kSendIndex = 0x4,    // idx is a send 0 to 3
    kBusIndex = 0x8,     // idx is a bus 0 to 7
    kReturnIndex = 0x10, // idx is a return 0 to 3
    kEffectParam = 0x20, // fx and set name an insert-effect parameter
    kCcNumber = 0x40,    // idx is a MIDI controller number
    kNoteOnMode = 0x100, // may work in Note On mode
};

struct TargetDef {
    QLinkTarget target;
    std::uint8_t cat;
    char const* name;
    char const* shortName;
    std::uint32_t flags;
};

inline constexpr int kTargetCount = kQLinkTargetCount;

// The row of a target code; codes past the last read the last row.
TargetDef const& def(unsigned target);
TargetDef const& def(QLinkTarget target);

// Where an assignment is resolved: the project, the current sequence (may be
// null), the current track's index in it, the selected pad and where the
// effect slots' parameters are found (none: no effect target resolves).
struct Ctx {
    Project* project = nullptr;
    Sequence* sequence = nullptr;
    int track = 0;
    int pad = 0;
    FxTargets const* targets = nullptr;
};

// The current track's program, or null.
Program* programOf(Ctx const& ctx);
// The effect slot an effect target points at, or null.
FxSlot* fxSlot(QLinkSlot const& slot, Ctx const& ctx);
// The parameter an effect target points at (by its place in the plug-in's list),
// or null; also null for one its plug-in does not let be automated. fx, when
// given, receives the slot.
FxParam const* fxParam(QLinkSlot const& slot, Ctx const& ctx, FxSlot** fx = nullptr);

// The target's current value as a position 0 to 1, or -1 when it cannot be
// resolved now. Tempo, Flex Beat mix and MIDI CC are the App's: -1 here.
double get(QLinkSlot const& slot, Ctx const& ctx);

// Writes the value at a position (clamped to 0..1) into the project; true when
// the stored value changed. With mayAdd false an effect slot's list of
// parameter values is only overwritten, never grown, so nothing allocates.
bool set(QLinkSlot const& slot, Ctx const& ctx, double position, bool mayAdd);

}  // namespace orvl::qlink
