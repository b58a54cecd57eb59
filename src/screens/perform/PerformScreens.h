#pragma once
// The openers of the pad-perform family: the progression picker (OpenArgs
// value: the row to highlight), the Chord Builder (OpenArgs request: a
// ChordBuilderNav) and Convert to Progression (value: the track's position,
// request: its sequence id), each pushed over the current screen.

namespace orvl {

class PerformHost;
class ScreenRegistry;

void addPerformScreens(ScreenRegistry& registry, PerformHost& perform);

}  // namespace orvl
