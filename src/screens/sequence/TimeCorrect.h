#pragma once
// Moving a track's recorded notes onto the time-correct grid, by the same
// rule the recorder applies while recording.

#include <bitset>
#include <cstdint>

#include "model/Project.h"

namespace orvl {

struct TimeCorrectSettings {
    int timeCorrect = 3;  // a choice of the time-correct grid (sequencer/TimeGrid.h)
    int swing = 50;       // percent 50..75
    int strength = 100;   // percent 0..100
    int shiftTiming = 0;  // steps of 10 ticks, -11..11
};

// The ticks a corrected note wraps in: the track's own length, else the
// sequence's, else 0 (no wrap).
std::uint64_t correctionLength(Sequence const* sequence, Track const& track);

// Corrects the chosen notes (all when `pads` is empty: bank x 16 + pad) and
// then keeps only the last of the notes that share a tick and note number.
void timeCorrectTrack(Project const& project, Sequence const* sequence, Track& track,
                      TimeCorrectSettings const& settings, std::bitset<128> const& pads);

}  // namespace orvl
