#pragma once
// The 16-pad track picker of Step Edit and Grid Edit: the current sequence's
// tracks on the pads of a bank; a hit arms the track of its pad.

#include <array>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "ui/Page.h"

namespace orvl {

class NavHost;
class ProjectHost;
class SelectionHost;

namespace trackpick {

// Cell i: track position bank x 16 + i of the current sequence (its number, its name), lit when armed.
std::array<GridCell, 16> cells(ProjectHost& project, SelectionHost& selection, int bank);
// Arms track bank x 16 + pad; false when there is no such track or it is armed already.
bool pick(ProjectHost& project, SelectionHost& selection, NavHost& screens, int bank, int pad);
void draw(juce::Graphics& g, int w, int h, std::string const& title, std::array<GridCell, 16> const& cells);

}  // namespace trackpick
}  // namespace orvl
