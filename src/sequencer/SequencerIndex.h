#pragma once
// Each track's notes in play order, built once per project copy the engine
// plays, so that a block finds its notes by bisection instead of scanning;
// with them the copy's effect slots and their parameters, for its automation.

#include <cstdint>
#include <vector>

#include "model/Project.h"
#include "sequencer/FxSlotTargets.h"

namespace orvl {

struct SequencerIndex {
    struct Slot {
        double tick = 0;
        std::uint32_t note = 0;  // position in the track's note list
    };

    std::vector<Sequence const*> sequences;           // the project's sequences in order
    std::vector<std::vector<std::vector<Slot>>> slots;  // per sequence, per track, sorted by tick (stable)
    FxSlotTargets fx;  // made by its own build: buildSequencerIndex leaves it empty
};

SequencerIndex buildSequencerIndex(Project const& project);

}  // namespace orvl
