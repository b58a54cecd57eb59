#include "screens/Screen.h"

#include "screens/ScreenHost.h"

namespace orvl {

// STEP is one encoder detent unless the screen says otherwise.
void IScreen::step(int steps, ScreenHost& host) { host.onEncoder(steps); }

}  // namespace orvl
