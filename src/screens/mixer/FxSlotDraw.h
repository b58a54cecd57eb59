#pragma once
// The effect window's pictures but the plug-in's own page: the SETTINGS
// list, the soft keys, the knob and slider bands of the current page, and the
// one-line row of a slot in a list of slots. They read the model and never
// change it. UI thread.

#include <juce_graphics/juce_graphics.h>

#include "model/FxSlot.h"
#include "screens/mixer/FxSlotNav.h"
#include "ui/Bands.h"

namespace orvl {

void drawFxSlot(juce::Graphics& g, FxSlotNav const& nav, int w, int h, bool editing, juce::String const& caption,
                bool shift);
void fxWindowKeys(juce::Graphics& g, FxSlotNav const& nav, int w, bool shift);
// The slider is in use when the page has a seventh parameter the plug-in knows.
bool sliderInUse(FxSlotNav const& nav);
void fxKnobs(juce::Graphics& g, FxSlotNav const& nav, int w, int h, bool shift);
void fxSlider(juce::Graphics& g, FxSlotNav const& nav, int h, bool shift);

namespace fxdraw {

// Put before a value that differs between the edited slots.
inline constexpr char const* kNe = "\xE2\x89\xA0 ";

void slotRow(juce::Graphics& g, juce::String const& label, FxSlot const& slot, FieldState state, bool mixed, int y,
             int h, int w);
// The soft keys of an effect row being edited: EDIT when there is a slot, BYPASS ON|OFF when it holds an effect.
void editKeys(juce::Graphics& g, FxSlot const* slot, int w);

}  // namespace fxdraw

}  // namespace orvl
