#pragma once
// Applies one track automation event to a project. Used by the live engine
// (audio thread, insert false: values already stored are overwritten, nothing
// is added, nothing allocates), by offline renders and by the UI thread.

#include <functional>

#include "model/FxTargets.h"
#include "model/Project.h"

namespace orvl {

using ProgramHook = std::function<void(Track const& track, int program)>;
using FxHook = std::function<void(unsigned programId, int pad, int slot, unsigned paramId, double value)>;
using MidiHook = std::function<void(Track const& track, int code, int value)>;
using QLinkHook = std::function<void(int trackIndex, AutoEvent const& event)>;

// Returns whether the project changed. Effect parameters are found through
// targets (null: effect automation changes nothing). Any hook pointer may be
// null and any hook empty; a missing hook only skips that call. Q-Link style
// codes act only on a track object held by one of the project's sequences.
bool applyAutomation(Project& project, Track& track, AutoEvent const& event, bool insert, FxTargets const* targets,
                     ProgramHook const* programHook, FxHook const* fxHook, MidiHook const* midiHook,
                     QLinkHook const* qlinkHook);

}  // namespace orvl
