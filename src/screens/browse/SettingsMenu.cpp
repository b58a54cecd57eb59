/*
 * Shows the eleven settings groups and opens the one under the cursor. Metronome and MIDI go
 * through the host's screen openers, System has a function of its own, and the remaining entries
 * become a SettingsGroupScreenA for their page. The SettingsCalls and SystemPageCalls pointers are
 * handed through from addSettingsScreens to each menu made, so they must stay valid as long as the
 * registry can make one.
 */
#include "screens/browse/SettingsMenu.h"

#include <algorithm>

#include "screens/ScreenHost.h"
#include "screens/browse/SystemPage.h"
#include "ui/SettingsList.h"

namespace orvl {

// The order is a contract: push's cases and kPageOf go by these positions, and encoder's upper
// limit of 10 is the last of them.
std::vector<std::string> const& settingsGroups() {
    static std::vector<std::string> const names{"Playback", "Metronome",     "MIDI", "Q-Links",    "File Browser", "Project",
                                                "Customization", "USB", "Text Entry", "System", "About"};
    return names;
}

void SettingsScreenA::encoder(int delta) { cursor = std::clamp(cursor + delta, 0, 10); }

void SettingsScreenA::push() {
    host.setEditing(false);
    switch (cursor) {
        case 1:
            host.open(ScreenId::metronome);
            return;
        case 2:
            host.open(ScreenId::midiConfig);
            return;
        case 9:
            // The page answers the settings' own kind, so no opener of the registry reaches it.
            openSystemPage(host, host, host, system);
            return;
        default:
            break;
    }
    // The menu's entries in the order of the pages.
    static constexpr int kPageOf[11] = {SettingsGroupScreenA::kPlayback, -1, -1,
                                        SettingsGroupScreenA::kQLinks,   SettingsGroupScreenA::kFileBrowser,
                                        SettingsGroupScreenA::kProject,  SettingsGroupScreenA::kCustomization,
                                        SettingsGroupScreenA::kUsb,      SettingsGroupScreenA::kTextEntry,
                                        -1,                              SettingsGroupScreenA::kAbout};
    // Entry 3, Q-Links, gives page 1; -1 marks the three entries already handled in the switch.
    int const page = kPageOf[std::clamp(cursor, 0, 10)];
    if (page >= 0)
        host.pushScreen(std::make_unique<SettingsGroupScreenA>(host, page, calls));
    host.setEditing(false);
}

void SettingsScreenA::softKey(int key, bool) {
    if (key != 0)
        return;
    if (calls)
        calls->backToPreviousMode();
}

void SettingsScreenA::draw(juce::Graphics& g, int w, int h, bool, bool) {
    std::vector<SettingRow> rows;
    rows.push_back({"SETTINGS", ""});
    for (std::string const& name : settingsGroups())
        rows.push_back({name, ""});
    // The heading is row 0 of the list, so the marked row is one past the cursor.
    settings_detail::drawList(g, w, h, {SoftKey{"BACK"}, SoftKey{}, SoftKey{}}, rows, cursor + 1, false);
}

std::unique_ptr<IScreen> makeSettingsMenu(ScreenHost& host, SettingsCalls* calls, SystemPageCalls* system) {
    return std::make_unique<SettingsScreenA>(host, calls, system);
}

void addSettingsScreens(ScreenRegistry& registry, SettingsCalls* calls, SystemPageCalls* system) {
    // Opening SETTINGS switches to the base screen made by the factory below instead of stacking a
    // second menu.
    registry.set(ScreenId::settings, [](ScreenHost& host, OpenArgs const&) { host.goTo(ScreenId::settings); });
    registry.setBase(ScreenId::settings,
                     [calls, system](ScreenHost& host) { return makeSettingsMenu(host, calls, system); });
}

}  // namespace orvl
