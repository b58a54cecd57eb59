#pragma once
// The sample family's entries in the screen registry.

namespace orvl {

class ScreenRegistry;

// The sample editor, the load-sample screen, the sample list, the convert and
// process screens, the resample wizard and its render.
void installSampleScreens(ScreenRegistry& registry);

}  // namespace orvl
