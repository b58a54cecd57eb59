#pragma once
// The program action "Duplicate". UI thread.

#include "model/Project.h"

namespace orvl::seqedit {

// Appends a copy of the program under a free name and a new id; null when no program has the id.
Program* duplicateProgram(Project& project, unsigned programId);

}  // namespace orvl::seqedit
