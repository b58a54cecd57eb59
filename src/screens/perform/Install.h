#pragma once
// The perform family's entries in the screen registry.

namespace orvl {

class PerformHost;
class ScreenRegistry;

// The progression pick and the Chord Builder, over what `perform` gives them.
void installPerformScreens(ScreenRegistry& registry, PerformHost& perform);

}  // namespace orvl
