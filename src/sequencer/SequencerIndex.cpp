/*
 * Lists every track's notes by tick, each entry keeping the note's place in the track's own
 * unsorted list. The result holds pointers into the project passed in, so it must not outlive that
 * project or be used after its sequences or notes change.
 */
#include "sequencer/SequencerIndex.h"

#include <algorithm>

namespace orvl {

SequencerIndex buildSequencerIndex(Project const& project) {
    SequencerIndex index;
    index.sequences.reserve(project.sequences.size());
    index.slots.reserve(project.sequences.size());
    for (Sequence const& s : project.sequences) {
        index.sequences.push_back(&s);
        auto& tracks = index.slots.emplace_back();
        tracks.reserve(s.tracks.size());
        for (Track const& t : s.tracks) {
            auto& slots = tracks.emplace_back();
            slots.reserve(t.events.size());
            for (std::size_t i = 0; i < t.events.size(); ++i)
                slots.push_back({static_cast<double>(t.events[i].t), static_cast<std::uint32_t>(i)});
            // Stable, so notes on one tick keep their list order.
            std::stable_sort(slots.begin(), slots.end(),
                             [](SequencerIndex::Slot const& a, SequencerIndex::Slot const& b) { return a.tick < b.tick; });
        }
    }
    return index;
}

}  // namespace orvl
