#pragma once
// The pieces that frame every screen and mark its fields: the soft-key band
// (top 28 rows), the knob band (bottom 52 rows), the slider band (left 80
// pixels), option dashes, field states and their colours, and the meter
// scale. Colours come from theme() and heights from the font globals at each
// draw.

#include <array>
#include <string>

#include <juce_graphics/juce_graphics.h>

namespace orvl {

struct SoftKey {
    std::string text;  // UTF-8; empty draws the key blank
    int options = 0;   // option dashes under the label; 0 or 1 for none
    int chosen = -1;
    bool lit = false;  // drawn in accent
    bool dim = false;  // drawn in textDim; wins over lit
};

struct KnobCell {
    std::string label, value;
    std::string shiftLabel, shiftValue;  // an empty shiftLabel: no SHIFT layer
    bool mixed = false, shiftMixed = false;  // not the same on every selected item
};

struct KnobRow {
    std::array<std::string, 3> labels, values;
};

enum class FieldState { normal = 0, focused = 1, editing = 2 };

void drawSoftKeyBand(juce::Graphics& g, int w, std::array<SoftKey, 3> const& keys);
void drawSoftKeyLabels(juce::Graphics& g, int w, std::string const& a, std::string const& b, std::string const& c);
// The third key dimmed when `enabled` is false.
void drawSoftKeyRow(juce::Graphics& g, int w, char const* a, char const* b, char const* c, bool enabled);
namespace sedraw {
// Three plain keys, the middle one with n options and `chosen` marked.
void softKeys(juce::Graphics& g, int w, char const* a, char const* b, char const* c, int n, int chosen);
}

// Dashes centred in x..x+w; bit i of `mask` disables option i.
void drawOptionDashes(juce::Graphics& g, int x, int w, int y, int count, int chosen, unsigned mask);

// The knob band whose lower edge is `bottom`; `highlight` a cell to shade or -1.
void drawKnobBand(juce::Graphics& g, int w, int bottom, std::array<KnobCell, 3> const& cells, bool shift,
                  int highlight);
void drawKnobRow(juce::Graphics& g, KnobRow const& row, int w, int bottom);

// The slider band of a screen `h` high; position 0..1.
void drawSliderBand(juce::Graphics& g, int h, std::string const& label, std::string const& value, double position,
                    bool mixed);

// Records the field's touch region and draws its focus mark.
void drawFieldFocus(juce::Graphics& g, FieldState s, int x, int y, int w, int h);
juce::Colour fieldValueColour(FieldState s);
juce::Colour fieldLabelColour(FieldState s);

// A linear level's meter position, 0..1, on a five-segment dB scale.
float panelMeterPos(float level);

// UTF-8 to a JUCE string.
inline juce::String utf8(std::string const& s) { return juce::String(juce::CharPointer_UTF8(s.c_str())); }

}  // namespace orvl
