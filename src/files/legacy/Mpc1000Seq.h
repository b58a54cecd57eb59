#pragma once
// MPC1000/2500 .SEQ files: a fixed header with a bar table, 64 track records
// and a list of 16-byte events at 96 ticks per quarter note. Also the
// sequences inside an MPC1000/2500 ALL file.

#include <cstdint>
#include <string>
#include <vector>

#include "files/legacy/SequenceFile.h"
#include "model/Project.h"

namespace orvl {

// Files below this are cut short.
inline constexpr std::size_t kMpc1000SeqMinBytes = 7184;

// Fills the sequence (named `name`: the file stores none), trackPrograms and
// trackPads; false with "MPC1000 sequence is cut short" for a short file.
bool readMpc1000Sequence(std::vector<std::uint8_t> const& bytes, std::string const& name, SequenceFile& out);

// The file's bytes; the notes it cannot hold are counted in `result.notesLeftOut`.
std::vector<std::uint8_t> writeMpc1000Sequence(Project const& project, Sequence const& sequence,
                                               SeqSaveResult& result);

}  // namespace orvl
