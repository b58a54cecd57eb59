#pragma once
// The front door for single sequence files: reading one, recognised by its
// content and never by its name, into a record on a loader thread, and
// writing one sequence of the project in a chosen format on a disk-job thread.

#include <string>

#include "files/legacy/SequenceFile.h"
#include "model/Project.h"

namespace orvl {

// Never throws for bad input: the outcome is in `ok` and `error`.
SequenceFile readSequenceFile(std::string const& path);

// Writes `sequence` of `project` to `path` in `format` (Sxq, Mpc2000xlMid or
// Mpc1000Seq) through a temporary file; the notes the format cannot hold are
// counted in the result, and a path on a card that is away is refused with
// "no SD card". Changes neither argument.
SeqSaveResult writeSequenceFile(Project const& project, Sequence const& sequence, std::string const& path,
                                SeqFormat format);

}  // namespace orvl
