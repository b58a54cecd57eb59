#pragma once
// Pictures drawn from vector shapes: the logo, the start-up splash, the
// metronome, the loop-mode icon and the browsers' file-kind icons.

#include <juce_graphics/juce_graphics.h>

#include "model/Program.h"

namespace orvl {

void drawSplash(juce::Graphics& g, int w, int h);
// Top left at (x, y), scaled to `width` (designed 1067 x 120).
void drawLogo(juce::Graphics& g, float x, float y, float width);
void drawMetronome(juce::Graphics& g, float x, float y, float size, juce::Colour colour, juce::Colour second,
                   bool ticks);
// At the left edge x, centred in the row y..y+h; mode 0 Off, 1 Fwd, 2 Alt, 3 Rev.
void drawLoopModeIcon(juce::Graphics& g, int x, int y, int h, LoopMode mode);
// 14 x 14 from (x, y): 0 folder, 1 level bars, 2 pad block, 3 circle with a stroke.
void drawFileIcon(juce::Graphics& g, int kind, juce::Colour colour, float x, float y);

// A path from "M x y", "L x y" and "Q cx cy x y" commands (a command letter
// may be left out to repeat the last one), every x moved by `dx`.
juce::Path pathFromText(char const* text, float dx);

inline constexpr char const* kVersionText = "1.0 Beta 2";

}  // namespace orvl
