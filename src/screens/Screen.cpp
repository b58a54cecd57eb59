/*
 * Offers a step to the screen first, then to the host's encoder.
 */
#include "screens/Screen.h"

#include "screens/ScreenHost.h"

namespace orvl {

void IScreen::step(int steps, ScreenHost& host) {
    if (!step(steps))
        host.onEncoder(steps);
}

}  // namespace orvl
