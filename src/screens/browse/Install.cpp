#include "screens/browse/Install.h"

#include "screens/browse/BrowseScreens.h"
#include "screens/browse/Games.h"
#include "screens/browse/HomePickScreen.h"
#include "screens/browse/MidiConfigScreen.h"
#include "screens/browse/SaveFlows.h"
#include "screens/browse/SettingsMenu.h"

namespace orvl {

void installBrowseScreens(ScreenRegistry& registry) {
    addBrowsers(registry);
    addSaveScreens(registry);
    addMidiConfigScreen(registry);
    addHomePick(registry);
    addSettingsScreens(registry);
    addGameScreens(registry);
}

}  // namespace orvl
