#pragma once
// The sequence family's entries in the screen registry.

namespace orvl {

class ScreenRegistry;

// The tempo, metronome, next sequence and sequence loop windows, and the
// base screens: Main, Step Edit, Grid Edit and the Song screen.
void installSequenceScreens(ScreenRegistry& registry);

}  // namespace orvl
