#pragma once
// The SETTINGS menu (the base screen of ScreenId::settings) and the pages it
// opens: seven small pages of setting rows and the About page, which hides
// the way into the games. Every change takes effect at once and is written to
// its settings file at once (the preview volume 600 ms after the last turn).
//
// What the pages show and change of the App comes through SettingsCalls,
// given when the family installs; without it a row shows the default and
// changes nothing.

#include <array>
#include <cstdint>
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
class SystemPageCalls;

class SettingsCalls {
public:
    virtual ~SettingsCalls() = default;
    // The App's values the pages show; read at every draw, never copied.
    virtual TrackMuteType muteType() = 0;
    virtual bool inputThru() = 0;
    virtual storage::KnobTakeover& takeover() = 0;  // changed in place under the UI lock
    virtual storage::AutoSave autoSave() = 0;
    virtual bool mixdownTails() = 0;
    virtual storage::PadColorSettings& padColors() = 0;  // the source changed in place, then savePadColors
    virtual storage::UsbRemote& usbRemote() = 0;  // the main loop hands both switches to the remote server
    virtual storage::TextInput& textInput() = 0;  // its mode follows textInputMode(), then saveTextInput

    // The App's writers (each applies the value and writes its file).
    virtual void setMuteType(TrackMuteType type) = 0;
    virtual void setInputThru(bool on) = 0;
    virtual void setAutoSave(bool on, int minutes) = 0;
    virtual void setMixdownTails(bool on) = 0;
    virtual void savePadColors() = 0;
    virtual void saveTextInput() = 0;

    // BACK on the menu: every stacked screen goes, then the mode before SETTINGS.
    virtual void backToPreviousMode() = 0;

    virtual std::string buildStamp() = 0;  // "2026-11-15 22:46:56"; shown on the About page
};

// The eleven entries of the menu, in order.
std::vector<std::string> const& settingsGroups();

class SettingsScreenA final : public IScreen {
public:
    // The System entry pushes the System page with `system`.
    explicit SettingsScreenA(ScreenHost& owner, SettingsCalls* calls = nullptr, SystemPageCalls* system = nullptr)
        : host(owner), calls(calls), system(system) {}

    ScreenId id() const override { return ScreenId::settings; }
    void encoder(int delta) override;
    void shiftEncoder(int delta) override { encoder(delta); }
    void push() override;
    void softKey(int key, bool shift) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    ScreenHost& host;
    SettingsCalls* calls;
    SystemPageCalls* system;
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

    SettingsGroupScreenA(ScreenHost& owner, int page, SettingsCalls* calls = nullptr)
        : host(owner), calls(calls), group(page) {}

    ScreenId id() const override { return ScreenId::settings; }
    void encoder(int delta) override;
    void shiftEncoder(int delta) override;
    void push() override;
    void softKey(int key, bool shift) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;
    void drawAbout(juce::Graphics& g, int w, int h, std::array<SoftKey, 3> const& keys);

    // The page's heading and rows as drawn (the heading first).
    std::vector<SettingRow> rows() const;
    int rowCount() const;

    ScreenHost& host;
    SettingsCalls* calls;
    int group = 0;
    int row = 0;
    std::uint32_t thirdKeyMs = 0;  // the About page's last third-key press; 0 none
};

// Auto Save Every's steps: 1, 2, 5 and 10 minutes, one position per turn.
int nextAutoSaveMinutes(int minutes, bool right);

// The menu for the App's screen map, and the opener of ScreenId::settings,
// which shows it.
std::unique_ptr<IScreen> makeSettingsMenu(ScreenHost& host, SettingsCalls* calls = nullptr,
                                          SystemPageCalls* system = nullptr);
// The settings menu's opener, and the menu as a base screen.
void addSettingsScreens(ScreenRegistry& registry, SettingsCalls* calls = nullptr, SystemPageCalls* system = nullptr);

}  // namespace orvl
