/*
 * Starts from a default Project and fills the first slot of two returns.
 */
#include "plugins/NewProject.h"

#include "plugins/FxSlots.h"

namespace orvl {

Project newProject() {
    Project p;
    p.returns[0].fx[0] = fxp::make("orvelin.reverb", true);
    p.returns[1].fx[0] = fxp::make("orvelin.delay", true);
    return p;
}

}  // namespace orvl
