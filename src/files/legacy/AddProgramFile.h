#pragma once
// Moving a read program file into the running project on the UI thread: its
// samples get fresh ids (or are found again when the project already holds
// the very same sample), their audio goes into the pool, and the program's
// layers point at the new ids.

#include <cstdint>

#include "files/legacy/ProgramFile.h"
#include "model/AudioPool.h"
#include "model/Project.h"

namespace orvl {

// Adds the file's first program and returns its new id; 0 (and nothing
// added, not even samples) when the file holds no program. The file's audio
// map is emptied of its samples' entries.
std::uint32_t addProgramFile(Project& project, AudioPool& pool, ProgramFile&& file);

}  // namespace orvl
