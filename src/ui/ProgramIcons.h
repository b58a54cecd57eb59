#pragma once
// The small icon of a program's kind, drawn before its name: in the program
// screens' title lines, on the MIDI routing page and wherever a program is
// listed. Vector shapes in two colours, scaled to any size.

#include <array>

#include <juce_graphics/juce_graphics.h>

namespace orvl {

enum class ProgramIcon : int { pads = 0, keyboard = 1, plug = 2, midiSocket = 3 };

// The icon of each program type: drum, keygroup, MIDI, clip (as MIDI), plug-in.
inline constexpr std::array<ProgramIcon, 5> kFor{ProgramIcon::pads, ProgramIcon::keyboard, ProgramIcon::midiSocket,
                                                 ProgramIcon::midiSocket, ProgramIcon::plug};

// A size x size icon from (x, y) in ink; the socket's notch is cut in paper.
void drawProgramIcon(juce::Graphics& g, ProgramIcon icon, float x, float y, float size, juce::Colour ink,
                     juce::Colour paper);
// The type's icon, 14 pixels, at x and centred in the row; returns where the
// text after it starts (x + 22, or x for a type without an icon).
int drawProgramIconBefore(juce::Graphics& g, int programType, int x, int y, int rowHeight, juce::Colour ink,
                          juce::Colour paper);

}  // namespace orvl
