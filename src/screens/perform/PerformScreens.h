#pragma once
// The openers of the pad-perform family: the progression picker (OpenArgs
// value: the row to highlight) and the Chord Builder (OpenArgs request: a
// ChordBuilderNav), each pushed over the current screen.

namespace orvl {

class PerformHost;
class ScreenRegistry;

void addPerformScreens(ScreenRegistry& registry, PerformHost& perform);

}  // namespace orvl
