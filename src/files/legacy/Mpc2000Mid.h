#pragma once
// A sequence as an MPC2000XL .MID file: a MIDI file at 96 ticks per quarter
// note whose conductor and track names and texts carry the machine's sequence
// and track settings, with at most 64 tracks.

#include <cstdint>
#include <string>
#include <vector>

#include "files/legacy/SequenceFile.h"
#include "model/Project.h"

namespace orvl {

// The whole file; the notes it cannot hold are added to `result.notesLeftOut`.
std::vector<std::uint8_t> writeMpc2000Mid(Project const& project, Sequence const& sequence, SeqSaveResult& result);

// The name cut to 16 bytes, filled up with blanks to exactly 16.
std::string padName16(std::string const& name);

}  // namespace orvl
