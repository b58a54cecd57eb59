#pragma once
// Writing one sequence of a project as a file of the maker's machines.

#include <string>

#include "files/legacy/SequenceFile.h"
#include "model/Project.h"

namespace orvl {

// Writes `sequence` of `project` to `path` in `format`; the notes the format
// cannot hold are counted in the result. Safe to run on a worker thread.
SeqSaveResult writeSequenceFile(Project const& project, Sequence const& sequence, std::string const& path,
                                SeqFormat format);

}  // namespace orvl
