#pragma once
// The program edit screen's picture, drawn from its model: the soft keys
// and the context line, one helper per kind of tab, the knob and slider
// bands. It reads the model and the project and changes neither; what it
// lists (layer cells, fields, targets) is built per frame. UI thread.

#include <cstdint>

#include <juce_graphics/juce_graphics.h>

#include "screens/mixer/FxSlotDraw.h"
#include "ui/Bands.h"

namespace orvl {

enum class Prm : std::uint8_t;
struct ProgramModeNav;

void drawProgramMode(juce::Graphics& g, ProgramModeNav const& nav, int width, int height, bool shift, bool editing);

namespace pmdraw {

// Put before a value that differs between the pads an edit reaches.
inline constexpr char const* kNe = fxdraw::kNe;

// The tab has the slider band at the left (its slider parameter).
bool hasSlider(ProgramModeNav const& nav);

void context(juce::Graphics& g, ProgramModeNav const& nav, int width);
void layerTab(juce::Graphics& g, ProgramModeNav const& nav, bool editing, int width);
void listTab(juce::Graphics& g, ProgramModeNav const& nav, bool editing, int width);
void filterTab(juce::Graphics& g, ProgramModeNav const& nav, bool editing, int width);
void envTab(juce::Graphics& g, ProgramModeNav const& nav, bool editing, int width, int height, bool filterEnvelope);
void mixTab(juce::Graphics& g, ProgramModeNav const& nav, bool editing, int width);
void keysTab(juce::Graphics& g, ProgramModeNav const& nav, bool editing, int width);
void colorsTab(juce::Graphics& g, ProgramModeNav const& nav, bool editing, int width);
void fxRows(juce::Graphics& g, ProgramModeNav const& nav, bool editing, int width);
void knobs(juce::Graphics& g, ProgramModeNav const& nav, int width, int height, bool shift);

// One labelled value row over (x, y) .. (right, y + height).
void fieldRow(juce::Graphics& g, ProgramModeNav const& nav, Prm p, bool editing, int y, int height, int right, int x);
// One value, "≠ " and the multi colour when the targets differ.
void valueText(juce::Graphics& g, ProgramModeNav const& nav, Prm p, int layer, FieldState state, int x, int y, int width,
               float fontHeight, int height, juce::Justification justification);

// The drawn response of a filter type in dB at `frequency` for a cutoff in Hz and a resonance 0 to 1.
float filterDb(int type, float frequency, float cutoff, float resonance);

}  // namespace pmdraw
}  // namespace orvl
