#include <algorithm>

#include "model/Project.h"

namespace orvl {

void setSampleTempoIn(Project& project, std::uint32_t id, double bpm) {
    if (Sample* s = project.findSample(id))
        s->bpm = bpm;
    for (Program& program : project.programs) {
        if (program.type != ProgramType::Drum)
            continue;
        for (Pad& pad : program.pads) {
            bool const plays = std::any_of(pad.layers.begin(), pad.layers.end(),
                                           [id](Layer const& l) { return l.sample == id; });
            if (plays)
                pad.sampleBpm = bpm;
        }
    }
}

void mapLayerPoints(Project& project, std::uint32_t id, PointMap const& map, std::uint64_t oldFrames,
                    std::uint64_t newFrames) {
    auto m = [&](std::uint64_t p) { return std::min(newFrames, map.at(std::min(p, oldFrames))); };
    auto mapPad = [&](Pad& pad) {
        for (Layer& l : pad.layers) {
            if (l.sample != id)
                continue;
            if (l.sliceStart != 0 || l.sliceEnd != 0) {
                l.sliceStart = m(l.sliceStart);
                if (l.sliceEnd != 0) {
                    l.sliceEnd = m(l.sliceEnd);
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
        for (Pad& pad : program.pads)
            mapPad(pad);
        for (Keygroup& kg : program.keygroups)
            mapPad(kg);
    }
}

}  // namespace orvl
