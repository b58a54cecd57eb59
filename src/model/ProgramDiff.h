#pragma once
// Undo of one program that kept its identity: its 128 pads are stored one by
// one, everything else of it as one block.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "model/UndoPatch.h"

namespace orvl::undo_detail {

// Element setter of the program list. It finds its program by position only:
// afterIndex on undo, beforeIndex on redo.
struct ProgramSetter {
    std::uint64_t beforeIndex = 0;
    std::uint64_t afterIndex = 0;
    bool restEqual = true;
    // The two versions with default pads; absent while restEqual.
    std::optional<Program> restBefore;
    std::optional<Program> restAfter;
    // (pad index, (before, after)) for each pad that differs, ascending.
    std::vector<std::pair<int, std::pair<Pad, Pad>>> padChanges;

    void operator()(Project& project, bool undo) const;
};

// Appends one ProgramSetter for a matched pair of programs. Changed pads and
// the rest are moved out of `before` (the snapshot's); `after` has its pads
// moved aside and back during the call and comes out unchanged.
void diffProgram(Program& before, Program& after, std::vector<UndoPatch::Setter>& elementSetters,
                 std::uint64_t beforeIndex, std::uint64_t afterIndex);

}  // namespace orvl::undo_detail
