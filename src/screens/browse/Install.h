#pragma once
// The browse family's entries in the screen registry.

namespace orvl {

class ScreenRegistry;

// The file browsers, the save screens and the project window, the MIDI
// configuration page, the home folder pick, the settings pages and the games.
void installBrowseScreens(ScreenRegistry& registry);

}  // namespace orvl
