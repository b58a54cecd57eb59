#pragma once
// The perform family's entries in the screen registry.

namespace orvl {

class PerformHost;
class ScreenRegistry;

// The progression pick, the Chord Builder and the Pad Perform base screen,
// over what `perform` gives them.
void installPerformScreens(ScreenRegistry& registry, PerformHost& perform);

}  // namespace orvl
