#pragma once
// The SETTINGS menu (the base screen of ScreenId::settings) and the pages it
// opens: seven small pages of setting rows and the About page, which hides
// the way into the games. Every change takes effect at once and is written to
// its settings file at once (the preview volume 600 ms after the last turn).
//
// What the pages show and change of the App comes through SettingsCalls, a
// kept object of the host the App fills when it is built; with a call left
// empty the row shows the default and changes nothing.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "screens/ScreenRegistry.h"
#include "settings/PlaySettings.h"
#include "settings/SettingsFiles.h"
#include "settings/Storage.h"
#include "ui/Bands.h"
#include "ui/Page.h"
#include "screens/Screen.h"

namespace orvl {

class ScreenHost;

struct SettingsCalls {
    // The App's values the pages show; read at every draw, never copied.
    TrackMuteType const* muteType = nullptr;
    bool const* inputThru = nullptr;
    storage::KnobTakeover* takeover = nullptr;  // changed in place under the UI lock
    storage::AutoSave const* autoSave = nullptr;
    bool const* mixdownTails = nullptr;
    storage::PadColorSettings* padColors = nullptr;  // the source changed in place, then savePadColors
    storage::UsbRemote* usbRemote = nullptr;         // the main loop hands both switches to the remote server
    storage::TextInput* textInput = nullptr;         // its mode follows textInputMode(), then saveTextInput

    // The App's writers (each applies the value and writes its file).
    std::function<void(TrackMuteType)> setMuteType;
    std::function<void(bool)> setInputThru;
    std::function<void(bool on, int minutes)> setAutoSave;
    std::function<void(bool)> setMixdownTails;
    std::function<void()> savePadColors;
    std::function<void()> saveTextInput;

    // The system page answers the settings' own kind, so no opener of the
    // registry reaches it: its family fills this call (empty: nothing opens).
    std::function<void()> openSystemPage;
    // BACK on the menu: every stacked screen goes, then the mode before SETTINGS.
    std::function<void()> backToPreviousMode;

    std::string buildStamp;  // "2026-11-15 22:46:56"; shown on the About page
};

// The eleven entries of the menu, in order.
std::vector<std::string> const& settingsGroups();

class SettingsScreenA final : public IScreen {
public:
    explicit SettingsScreenA(ScreenHost& owner) : host(owner) {}

    ScreenId id() const override { return ScreenId::settings; }
    void encoder(int delta) override;
    void shiftEncoder(int delta) override { encoder(delta); }
    void push(ScreenHost& host) override;
    void softKey(int key, bool shift, ScreenHost& host) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    ScreenHost& host;
    int cursor = 0;  // 0..10
};

class SettingsGroupScreenA final : public IScreen {
public:
    enum Group : int {
        kPlayback = 0,
        kQLinks = 1,
        kFileBrowser = 2,
        kProject = 3,
        kCustomization = 4,
        kUsb = 5,
        kTextEntry = 6,
        kAbout = 7,
    };

    SettingsGroupScreenA(ScreenHost& owner, int page) : host(owner), group(page) {}

    ScreenId id() const override { return ScreenId::settings; }
    void encoder(int delta) override;
    void shiftEncoder(int delta) override;
    void push(ScreenHost& host) override;
    void softKey(int key, bool shift, ScreenHost& host) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;
    void drawAbout(juce::Graphics& g, int w, int h, std::array<SoftKey, 3> const& keys);

    // The page's heading and rows as drawn (the heading first).
    std::vector<SettingRow> rows() const;
    int rowCount() const;

    ScreenHost& host;
    int group = 0;
    int row = 0;
    std::uint32_t thirdKeyMs = 0;  // the About page's last third-key press; 0 none
};

// Auto Save Every's steps: 1, 2, 5 and 10 minutes, one position per turn.
int nextAutoSaveMinutes(int minutes, bool right);

// The menu for the App's screen map, and the opener of ScreenId::settings,
// which shows it.
std::unique_ptr<IScreen> makeSettingsMenu(ScreenHost& host);
void addSettingsScreens(ScreenRegistry& registry);

}  // namespace orvl
