#pragma once
// Splits one track into one new track per note number, or per group of note
// numbers. UI thread.

#include <functional>
#include <string>
#include <vector>

#include "model/Project.h"

namespace orvl::seqedit {

// keyOf (may be empty) maps a note number to a group key; numbers with the
// same key of 0 or more share a track, a negative key gives a track of its
// own. nameOf names a new track from its note numbers, ascending. The source
// track is left as it is. Returns how many tracks were added (at most up to
// 128 tracks in the sequence).
int explodeTrack(Project& project, Sequence& sequence, int track, std::function<int(int)> const& keyOf,
                 std::function<std::string(std::vector<int> const&)> const& nameOf);

}  // namespace orvl::seqedit
