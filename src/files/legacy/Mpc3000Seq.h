#pragma once
// MPC3000 sequences: one self-contained block of header, track table,
// tempo changes and a ring of events at 96 ticks per quarter note. A .SEQ
// file holds one block after two marker bytes, an ALL file a row of them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "files/legacy/SequenceFile.h"

namespace orvl {

// Reads the block at `offset` into `out` (sequence, track lists and
// useCurrentProgram) and gives the offset just past it in `next`. False with
// "MPC3000 sequence is cut short" when the block does not fit, the sequence
// left as it was; `format` is the caller's.
bool readMpc3000Sequence(std::vector<std::uint8_t> const& bytes, std::size_t offset, SequenceFile& out,
                         std::size_t& next);

}  // namespace orvl
