#pragma once
// The pictures of a folder list: the four file browsers (soft keys, the
// preview knobs, six rows of folders and files) and the titled pick window
// with a badge per row, which the effect and preset pickers use with their
// own lists dressed as entries. Stateless; main thread, once per frame.

#include <array>
#include <functional>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "screens/browse/SampleSelectNav.h"
#include "ui/Bands.h"

namespace orvl {

void drawSampleSelectScreen(juce::Graphics& g, SampleSelectView const& view, int width, int height, bool shift);

// `badge` is asked for every visible file row ("CURRENT" and "PREVIEW" are
// drawn as symbols, any other text as text); it must be callable.
void drawPickWindow(juce::Graphics& g, int width, int height, SampleSelectView const& view,
                    std::string const& rootTitle, std::string const& folderTitle, std::array<SoftKey, 3> keys,
                    std::function<juce::String(SampleEntry const&)> const& badge);
// The same at a moment of the preview bars' animation, in seconds.
void drawPickWindow(juce::Graphics& g, int width, int height, SampleSelectView const& view,
                    std::string const& rootTitle, std::string const& folderTitle, std::array<SoftKey, 3> keys,
                    std::function<juce::String(SampleEntry const&)> const& badge, double seconds);

}  // namespace orvl
