/*
 * Fills the registry by calling each group's add function in turn, passing along just the host
 * calls that group takes; null pointers go through unchanged, and the browsers and the home pick
 * need none.
 */
#include "screens/browse/Install.h"

#include "screens/browse/BrowseScreens.h"
#include "screens/browse/Games.h"
#include "screens/browse/HomePickScreen.h"
#include "screens/browse/MidiConfigScreen.h"
#include "screens/browse/SaveFlows.h"
#include "screens/browse/SettingsMenu.h"

namespace orvl {

void installBrowseScreens(ScreenRegistry& registry, BrowseCalls const& calls) {
    addBrowsers(registry);
    addSaveScreens(registry, calls.projectWindow, calls.audition);
    addMidiConfigScreen(registry, calls.midiConfig);
    addHomePick(registry);
    addSettingsScreens(registry, calls.settings, calls.system);
    addGameScreens(registry, calls.games);
}

}  // namespace orvl
