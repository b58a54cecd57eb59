#pragma once
// Drawing the Main screen from its snapshot: the soft keys, the two rows, the
// live panel and the knob cells. No state; reads the view, theme and fonts.

#include <array>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "screens/sequence/MainNav.h"
#include "ui/Bands.h"

namespace orvl {

// The soft-key labels by focused place; "" where a key does nothing. Without
// SHIFT the first key is the tempo window, drawn as the tempo.
std::array<std::string, 3> mainSoftKeyLabels(int focus, bool shift, int timeSigScope);
// "ALL BARS", "THIS BAR", "TO END".
char const* timeSigScopeLabel(int scope);
// "%.2f" of the tempo cut (not rounded) to hundredths.
std::string tempoText(double bpm);

void drawMainScreen(juce::Graphics& g, MainView const& view, int w, int h, bool shift, bool editing);

namespace detail_main_screen {

void drawRow(juce::Graphics& g, int y, int height, int w, FieldState leftState, FieldState rightState,
             std::string const& leftLabel, std::string const& leftValue, std::string const& rightLabel,
             std::string const& rightValue, bool plainFont);
void drawPanel(juce::Graphics& g, int y, int height, int w, MainView const& view, FieldState state);

}  // namespace detail_main_screen
}  // namespace orvl
