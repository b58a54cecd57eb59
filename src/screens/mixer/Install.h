#pragma once
// The mixer family's entries in the screen registry.

namespace orvl {

class ScreenRegistry;

// The effect browsers, the preset screen, the effect window and the mixer's pages (a base screen).
void installMixerScreens(ScreenRegistry& registry);

}  // namespace orvl
