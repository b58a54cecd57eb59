#pragma once
// A parsed MIDI-based file (.sxq, MPC2000XL .MID or a plain MIDI file) made
// into one sequence at 960 ticks per quarter note, with the program name and
// the older machine's drum and channel numbers of each track.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/legacy/SequenceFile.h"
#include "files/legacy/SmfParse.h"

namespace orvl {

// Fills `out` (its sequence as readSequenceFile starts it) from the file read
// as `kind` (Sxq, Mpc2000xlMid or Midi); `name` names a sequence whose file
// stores none. Leaves `ok` to the caller.
void smfToSequence(SmfFile const& file, SeqFormat kind, std::string const& name, SequenceFile& out);

// One length byte at `pos` and that many bytes after it into `text` (may be
// null); false when either would lie past the end. On success `pos` moves
// past the text.
bool readCountedText(std::vector<std::uint8_t> const& bytes, std::size_t& pos, std::string* text);

}  // namespace orvl
