#pragma once
// The Song screen picture: soft keys, the song row with its position text,
// the list of steps with loop marks, the end row with the song's totals.

#include <juce_graphics/juce_graphics.h>

#include "screens/sequence/SongNav.h"

namespace orvl {

// "%d:%02d" of whole seconds.
std::string songLengthText(double seconds);
// "B bar" or "B bars".
std::string songBarsText(long bars);
// The first step row shown so that the focused row stays visible.
int songFirstRow(int focusedRow, int rowCount, int visible);

void drawSong(juce::Graphics& g, SongNav const& nav, SongPlayState const& state, int w, int h, bool editing,
              bool shift);
void drawLoopMark(juce::Graphics& g, SongNav::LoopMark mark, float x, float y, float h, juce::Colour c);

}  // namespace orvl
