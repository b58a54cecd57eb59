/*
 * Copies the project by sharing, then separates each program's pads before the audio side writes
 * them.
 */
#include "model/EngineCopy.h"

namespace orvl {

void prepareForEngine(Project& copy) {
    for (Program& program : copy.programs)
        program.pads.unshare();
}

Project engineCopyOf(Project const& uiProject) {
    Project copy = uiProject;
    prepareForEngine(copy);
    return copy;
}

}  // namespace orvl
