/*
 * Builds the full copy locally, gives it its name and id, and only then appends it; the returned
 * pointer refers into the project's own list.
 */
#include "sequencer/DuplicateProgram.h"

namespace orvl::seqedit {

Program* duplicateProgram(Project& project, unsigned programId) {
    Program const* found = project.findProgram(programId);
    if (!found)
        return nullptr;
    Program copy = *found;
    copy.name = project.uniqueProgramName(found->name);
    copy.id = project.newId();
    project.programs.push_back(std::move(copy));
    return &project.programs.back();
}

}  // namespace orvl::seqedit
