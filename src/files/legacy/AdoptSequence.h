#pragma once
// Putting a read sequence file into a project: fresh ids for the sequence and
// its tracks, each track connected to a program of the project by name, and
// the note numbers of drum tracks turned into pads. Takes no lock: the
// callers hold the UI lock or build a project of their own.

#include <cstdint>
#include <string>
#include <vector>

#include "files/legacy/AllFile.h"
#include "files/legacy/SequenceFile.h"
#include "model/Project.h"

namespace orvl {

// Appends the file's sequence (moved out) and returns its new id. Names of
// programs the tracks ask for and the project lacks go into `missing` once
// each (null: not collected). Tracks naming no program play `currentProgram`
// when the file says so (MPC3000 files); 0 gives them none.
std::uint32_t adoptSequenceFile(Project& project, SequenceFile&& file, std::vector<std::string>* missing,
                                unsigned currentProgram);

// Replaces every sequence and song of the project with the ALL file's
// (moved out), up to kMaxSequences sequences, each track given an id; a
// project left with none gets a default sequence. Song steps naming a
// sequence the file lacks are dropped. Missing programs as above.
void adoptAllSequences(Project& project, AllFile& file, std::vector<std::string>* missing,
                       unsigned currentProgram);

}  // namespace orvl
