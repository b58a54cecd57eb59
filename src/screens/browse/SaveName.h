#pragma once
// A name on its way into a save: fitted to the chosen format's length, and
// the one-line name row that shows a name field in any of its three states.
// Main thread only.

#include <cstddef>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "ui/Bands.h"
#include "ui/NameField.h"

namespace orvl {

// Characters outside the name set become "-", then the name is cut to
// `maxLength` (at least 1), then its outer spaces go: cutting comes first.
std::string fitSaveName(char const* text, std::size_t length, int maxLength);

// One labelled name row across the full width `w`, top edge `y`, height `h`.
void drawNameRow(juce::Graphics& g, ProjectSaveNav const& field, FieldState state, char const* label, int y, int h,
                 int w);

}  // namespace orvl
