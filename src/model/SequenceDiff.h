#pragma once
// Undo of one sequence that kept its identity: its tracks are matched by id
// and diffed one by one, its event lists stored as one replaced stretch each,
// and everything else of the sequence or track as one block.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "model/UndoPatch.h"

namespace orvl::undo_detail {

using TrackSetterFn = std::function<void(Sequence&, bool)>;

// Element setter of a sequence's track list; finds its track by position only.
struct TrackSetter {
    std::uint64_t beforeIndex = 0;
    std::uint64_t afterIndex = 0;
    bool restEqual = true;
    // The two versions without their event lists; absent while restEqual.
    std::optional<Track> restBefore;
    std::optional<Track> restAfter;
    std::vector<UndoPatch::Run<NoteEvent>> noteRuns;
    std::vector<UndoPatch::Run<AutoEvent>> automationRuns;

    void operator()(Sequence& sequence, bool undo) const;
};

// Element setter of the project's sequence list; finds its sequence by position only.
struct SequenceSetter {
    std::uint64_t beforeIndex = 0;
    std::uint64_t afterIndex = 0;
    bool restEqual = true;
    // The two versions without tracks and sequence automation; absent while restEqual.
    std::optional<Sequence> restBefore;
    std::optional<Sequence> restAfter;
    std::vector<TrackSetterFn> trackSetters;  // front matches ascending, then back matches descending
    std::vector<UndoPatch::Run<Track>> trackRuns;
    std::vector<UndoPatch::Run<AutoEvent>> automationRuns;

    void operator()(Project& project, bool undo) const;
};

// Each appends exactly one setter for a matched pair. What goes into runs is
// moved out of `before` (the snapshot's); `after` has its lists moved aside
// and back during the call and comes out unchanged.
void diffSequence(Sequence& before, Sequence& after, std::vector<UndoPatch::Setter>& elementSetters,
                  std::uint64_t beforeIndex, std::uint64_t afterIndex);
void diffTrack(Track& before, Track& after, std::vector<TrackSetterFn>& trackSetters, std::uint64_t beforeIndex,
               std::uint64_t afterIndex);

}  // namespace orvl::undo_detail
