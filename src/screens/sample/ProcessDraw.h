#pragma once
// The process screen's page: soft keys, title, one row per field of the
// selected entry and, for the Bass Tone Extractor, a picture of the tone
// between its crossings. Main thread.

#include <juce_graphics/juce_graphics.h>

#include "screens/sample/ProcessNav.h"

namespace orvl {

// `edit` is the App's edit flag, shown on the focused row.
void drawProcessScreen(juce::Graphics& g, ProcessNav const& nav, int w, int h, bool edit);

}  // namespace orvl
