/*
 * Passes each screen's step to one replaceable function; until it is set, steps are dropped.
 */
#include "ui/Screen.h"

namespace orvl {

namespace {
ScreenStepForward stepForward = nullptr;
}

void setScreenStepForward(ScreenStepForward f) { stepForward = f; }

void IScreen::step(int steps, ScreenHost& host) {
    if (stepForward) stepForward(host, steps);
}

}  // namespace orvl
