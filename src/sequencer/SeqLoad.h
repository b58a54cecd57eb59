#pragma once

#include "files/legacy/SequenceFile.h"

namespace orvl::seq_load_detail {

// Limits a sequence read from disk to 128 tracks (and every per-track list)
// before the project adopts it.
void clampTracks(SequenceFile& file);

}  // namespace orvl::seq_load_detail
