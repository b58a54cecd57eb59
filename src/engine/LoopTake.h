#pragma once
// A live loop take that lands while its sequence plays: its note starts at
// once, with its voices moved on to where the playhead is, so the loop is
// heard in step without waiting for the next pass. Audio side: allocates
// nothing beyond what a note-on does.

#include <cstdint>

#include "engine/Sampler.h"
#include "model/Project.h"
#include "sequencer/Sequencer.h"

namespace orvl {

struct LoopTakeStart {
    std::uint32_t sequenceId = 0;
    std::int32_t track = 0;
    std::int32_t pad = 0;
    double loopStart = 0;   // ticks
    double loopLength = 0;  // ticks
    std::uint32_t noteTick = 0;
    std::uint32_t noteLength = 0;
};

// Does nothing unless the transport runs (`running`), the count-in is over
// and the sequencer plays the take's sequence inside its loop.
void startLoopTakeInStep(Sampler& sampler, Sequencer const& sequencer, Project const& project, bool running,
                         LoopTakeStart const& take);

}  // namespace orvl
