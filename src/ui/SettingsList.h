#pragma once
// The titled list of the settings pages and the list screens that look like
// them: the first row is the heading, and the cursor counts it.

#include <array>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "ui/Bands.h"
#include "ui/Page.h"

namespace orvl::settings_detail {

void drawList(juce::Graphics& g, int w, int h, std::array<SoftKey, 3> const& keys, std::vector<SettingRow> const& rows,
              int cursor, bool editing);

}  // namespace orvl::settings_detail
