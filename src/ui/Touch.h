#pragma once
// Where the touchable fields of the frame being painted are, so that a touch
// arriving later finds the field under it. Main thread only.

#include <array>
#include <string>
#include <vector>

namespace orvl::touch {

// One touchable area, in screen pixels.
struct Region {
    int x = 0, y = 0, w = 0, h = 0;
    bool focused = false;  // drawn at the cursor
};

// The record of one painted frame.
struct Frame {
    std::vector<Region> regions;  // in drawing order
    bool knobBand = false;
    std::array<std::string, 3> softKeys;  // the soft-key band's labels, "" for a blank or dimmed key
};

// Emptied by the painter at the start of each frame.
Frame& drawn();

}  // namespace orvl::touch
