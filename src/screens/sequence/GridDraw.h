#pragma once
// The Grid Edit picture: soft keys, beat labels over sixteen columns, eight
// rows of cells with the play column and cursor, the knob band of the target
// note, and the copy-mode dialog.

#include <array>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "screens/sequence/GridNav.h"

namespace orvl {

struct GridColumns {
    std::array<std::string, 16> labels;  // "bar.beat" where a column starts a beat
    std::array<int, 16> x{};
    int right = 0;
};

// Labels and x positions of the visible page: a beat starts a few pixels
// apart from the step before it.
GridColumns gridColumns(GridNav const& nav);

// Builds the frame map first and leaves it invalid on return.
void drawGridEdit(juce::Graphics& g, GridNav& nav, int w, int h, bool shift, std::string const& tcText, int swing,
                  int playStep, bool follow, bool pickTracks);

}  // namespace orvl
