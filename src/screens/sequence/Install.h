#pragma once
// The sequence family's entries in the screen registry.

namespace orvl {

class ScreenRegistry;

// The tempo, metronome, next sequence and sequence loop windows.
void installSequenceScreens(ScreenRegistry& registry);

}  // namespace orvl
