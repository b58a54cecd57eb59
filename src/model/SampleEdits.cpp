/*
 * Carries a change to one sample, its tempo or its frame positions, into the pads and keygroups
 * whose layers play it. Both entry points walk the project's programs and pass an edit to one
 * helper, which tests an element before changing it. A pad may mix samples, so the point mapping
 * checks each layer again.
 */
#include <algorithm>
#include <utility>

#include "model/Project.h"

namespace orvl {

namespace {

bool playsSample(Pad const& pad, std::uint32_t id) {
    return std::any_of(pad.layers.begin(), pad.layers.end(), [id](Layer const& l) { return l.sample == id; });
}

// Calls edit on each element that plays the sample; reading the others
// through const access leaves a list that copies share alone.
template <class List, class Edit>
void editPlaying(List& list, std::uint32_t id, Edit edit) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (playsSample(std::as_const(list)[i], id))
            edit(list[i]);
}

}  // namespace

void setSampleTempoIn(Project& project, std::uint32_t id, double bpm) {
    if (Sample* s = project.findSample(id))
        s->bpm = bpm;
    for (Program& program : project.programs) {
        if (program.type != ProgramType::Drum)
            continue;
        editPlaying(program.pads, id, [bpm](Pad& pad) { pad.sampleBpm = bpm; });
    }
}

void mapLayerPoints(Project& project, std::uint32_t id, PointMap const& map, std::uint64_t oldFrames,
                    std::uint64_t newFrames) {
    // Clamped on both sides: a point past the old end is looked up as the old end, and no result
    // exceeds newFrames.
    auto m = [&](std::uint64_t p) { return std::min(newFrames, map.at(std::min(p, oldFrames))); };
    auto mapPad = [&](Pad& pad) {
        for (Layer& l : pad.layers) {
            if (l.sample != id)
                continue;
            // An end of 0 stays 0 even when the start beside it moves.
            if (l.sliceStart != 0 || l.sliceEnd != 0) {
                l.sliceStart = m(l.sliceStart);
                if (l.sliceEnd != 0) {
                    l.sliceEnd = m(l.sliceEnd);
                    // Two points may land on one frame: both at 500 give an end of 501, unless
                    // newFrames is lower.
                    if (l.sliceEnd <= l.sliceStart)
                        l.sliceEnd = std::min(newFrames, l.sliceStart + 1);
                }
            }
            if (l.sliceLoopStart != 0)
                l.sliceLoopStart = m(l.sliceLoopStart);
            for (std::uint64_t& p : l.slicePts)
                p = m(p);
        }
    };
    for (Program& program : project.programs) {
        editPlaying(program.pads, id, mapPad);
        editPlaying(program.keygroups, id, mapPad);
    }
}

}  // namespace orvl
