#pragma once
// Saving a drum program as a classic .PGM in the MPC2000XL, MPC3000 or
// MPC1000 form, with the samples it plays as .SND files (MPC2000XL, MPC3000)
// or 16-bit WAV files (MPC1000) beside it. What a form cannot hold is left
// out and counted. Runs on a disk-job thread on copies of the project and
// the pool.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/legacy/ClassicFormat.h"
#include "files/legacy/ProgramFile.h"
#include "model/AudioPool.h"
#include "model/Project.h"

namespace orvl {

// Writes the program to `path` in `format` (Mpc2000xl, Mpc3000 or Mpc1000;
// any other is refused with "no format"). `written` lists the sample files
// first, the program last.
ProgramSaveResult writeClassicPgm(Project const& project, Program const& program, AudioPool const& pool,
                                  std::string const& path, ProgramFormat format);

// The note records, pad notes and sample entries of the MPC2000XL (255
// entries, curve 1) and MPC3000 (128 entries, curve 0) forms; pads and
// layers that do not fit are counted in `result`. With `mpc2000PadNotes` a
// program whose pads play the plain notes (pad i note 36 + i) is laid out
// the way the MPC2000XL plays its pads, so that its sequences, which are
// written that way, find their pads again.
ClassicProgram toClassicProgram(Project const& project, Program const& program, AudioPool const& pool,
                                int maxEntries, int curve, ProgramSaveResult& result, bool mpc2000PadNotes = false);

// A sample name as a file stem of at most 16 characters: letters, digits
// and "_^$~!#%&-{}()@'`" stay, anything else becomes '_'; "" gives "SOUND".
std::string classicSampleStem(std::string_view name);
// The stem of a piece that plays slice n (0-based): the name's stem cut to
// make room for "-" and n + 1.
std::string classicSliceStem(std::string_view name, int slice);
// Attempt n of placing a stem: the stem, then from 2 on cut to make room for "~n".
std::string classicNumberedStem(std::string const& stem, int attempt);
// True when the candidate equals, ignoring case, the stem of an entry other
// than `entry` or a stem placed earlier in the save.
bool classicStemTaken(ClassicProgram const& pgm, std::size_t entry, std::vector<std::string> const& placed,
                      std::string const& candidate);
// Frames start..end of the audio as a 16-bit WAV at its own rate and channel count.
bool writeClassicWav(std::string const& path, SampleAudio const& audio, std::uint64_t start, std::uint64_t end);

}  // namespace orvl
