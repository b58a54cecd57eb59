#include "ui/Screen.h"

namespace orvl {

namespace {
ScreenStepForward stepForward = nullptr;
}

void setScreenStepForward(ScreenStepForward f) { stepForward = f; }

void IScreen::step(int steps, App& app) {
    if (stepForward) stepForward(app, steps);
}

}  // namespace orvl
