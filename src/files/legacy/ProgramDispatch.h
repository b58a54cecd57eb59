#pragma once
// The front door for single program files: the format of a file on the
// card, reading one into a self-contained record on a loader thread, and
// writing one program of the project in a chosen format on a disk-job thread.

#include <atomic>
#include <cstdint>
#include <string>

#include "files/legacy/ProgramFile.h"
#include "model/AudioPool.h"
#include "model/Project.h"

namespace orvl {

// Classic program files above this are refused before they are read.
inline constexpr std::uint64_t kClassicMaxFileBytes = 1048576;  // 1 MiB

// Xpm for ".xpm" (the content is not looked at), a classic format for a
// ".pgm" whose first bytes are one (any letter case of either extension),
// None for everything else, a ".pgm" that cannot be opened included.
ProgramFormat sniffProgramFile(std::string const& path);

// The program of the file in its format; bad input never throws, the
// outcome is in the record. `progress` (may be null) moves from 0 to 1.
ProgramFile readProgramFile(std::string const& path, std::atomic<float>* progress);

// A classic .PGM: the whole file (at most 1 MiB) read and handed to the
// layouts' reader, with its folder for the samples and its stem as the name.
ProgramFile readClassicPgm(std::string const& path, std::atomic<float>* progress);

// Writes the program with its samples from the pool to `path` in `format`;
// None writes nothing and answers "no format", a path on a card that is away
// "no SD card".
ProgramSaveResult writeProgramFile(Project const& project, Program const& program, AudioPool const& pool,
                                   std::string const& path, ProgramFormat format);

}  // namespace orvl
