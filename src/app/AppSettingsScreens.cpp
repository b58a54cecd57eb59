// The calls the settings pages and the games make of the App, and their
// openers in the registry. UI thread.

#include <algorithm>

#include "app/App.h"
#include "app/Entry.h"
#include "screens/browse/Games.h"
#include "screens/browse/SettingsMenu.h"

namespace orvl {

// Fills two records of calls that the screen host keeps, one for the settings pages and one for
// the games. Settings are exposed as pointers to the App's own values, so a page reads the current
// state directly, while changes and saves go through callables that capture the App. Both
// therefore depend on the App outliving their use.
void App::installSettingsCalls() {
    SettingsCalls& s = host().kept<SettingsCalls>();
    s.muteType = &muteType;
    s.inputThru = &inputThru;
    s.takeover = &takeoverModes;
    s.autoSave = &autoSave;
    s.mixdownTails = &mixdownTails;
    s.padColors = &padColors;
    s.usbRemote = &usbRemote;
    s.textInput = &textInput;
    s.setMuteType = [this](TrackMuteType type) { setMuteType(type); };
    s.setInputThru = [this](bool on) { setInputThru(on); };
    s.setAutoSave = [this](bool on, int minutes) { setAutoSave(on, minutes); };
    s.setMixdownTails = [this](bool on) { setMixdownTails(on); };
    s.savePadColors = [this] { savePadColors(); };
    s.saveTextInput = [this] { saveTextInput(); };
    s.backToPreviousMode = [this] {
        Lock edit(locks_);
        backToPreviousMode();
    };
    s.openSystemPage = [this] { openSystemPage(); };
    s.buildStamp = buildStamp(__DATE__, __TIME__);

    GameCalls& g = host().kept<GameCalls>();
    g.nowMs = [this] { return static_cast<double>(nowUs()) / 1000.0; };
    // Clamping comes before the cast, so 9 arrives as 5 and -1 as 0.
    g.beep = [this](int beep) { gameBeep(static_cast<GameBeep>(std::clamp(beep, 0, 5))); };
}

}  // namespace orvl
