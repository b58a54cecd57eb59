#pragma once
// How much of a project document the reader takes. The rest of the program
// relies on these bounds (fixed tables, the screens' limits), and without
// them a small file could ask for a huge project: an empty object "{}" as a
// program costs over 100 KB in memory.

#include "model/Sequence.h"

namespace orvl::doclimits {

inline constexpr int kSequences = kMaxSequences;
inline constexpr int kTracksPerSequence = kMaxTracks;
// Programs have no limit of their own; a document holding more than this is
// refused (not cut) so that no program of a real project is silently lost.
inline constexpr int kPrograms = 1024;
inline constexpr int kKeygroupsPerProgram = 128;
inline constexpr int kLayersPerPad = 8;
inline constexpr int kSlicesPerSample = 128;
inline constexpr int kPads = 128;  // pad indices in cuts, plays, notes and automation targets
inline constexpr int kChannels = 128;  // track numbers in stems
// Kept exchange-format records ("x") nested deeper than this are dropped:
// printing a value recurses once per level.
inline constexpr int kExtraDepth = 64;

}  // namespace orvl::doclimits
