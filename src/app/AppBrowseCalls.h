/*
 * Gives the browse screens and the layer sample pick one object to call, and passes their requests
 * on to the settings, the project files, the pad keys and the engine. Simple values are read
 * straight from the start settings, while most changes go through AppSettings, which shares those
 * values with the getters here. Nothing is owned: the object works on references received at
 * construction, and the screens get pointers back to it, so it has to outlive them.
 */
#pragma once
// The App's side of the browse family's windows and of the layer sample
// pick: one object the families receive when they install. It is handed the
// settings, the project's files and the pad keys it forwards to. UI thread.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "app/AppFiles.h"
#include "app/AppLocks.h"
#include "app/AppPadKeys.h"
#include "app/AppSettings.h"
#include "app/BrowseEngine.h"
#include "app/Entry.h"
#include "app/ScreenUiState.h"
#include "app/StartSettings.h"
#include "files/xpj/ProjectDocument.h"
#include "platform/Clock.h"
#include "screens/browse/Games.h"
#include "screens/browse/Install.h"
#include "screens/browse/MidiConfigScreen.h"
#include "screens/browse/ProjectWindow.h"
#include "screens/browse/SaveSamplePick.h"
#include "screens/browse/SettingsMenu.h"
#include "screens/browse/SystemPage.h"
#include "screens/program/SamplePick.h"

namespace orvl {

// One object implements seven interfaces. browse() hands out six of them; SamplePickCalls is left
// out of that bundle and has to be passed to the layer pick separately.
class AppBrowseCalls final : public SettingsCalls,
                             public SystemPageCalls,
                             public MidiConfigCalls,
                             public GameCalls,
                             public ProjectWindowCalls,
                             public SampleAuditionCalls,
                             public SamplePickCalls {
public:
    // Except for what the references point at, this holds no state, so copying it into l_ is
    // cheap. Each referenced object must live longer than the AppBrowseCalls built from it.
    struct Links {
        StartSettings& prefs;
        AppSettings& settings;
        AppFiles& files;
        ProjectDocument const& document;
        AppPadKeys& padKeys;
        ScreenUiState const& screenUi;
        ScreenHost& screens;
        AppLocks& locks;
        Clock const& clock;
        // Kept as a reference to the function object, so that a switch assigned later is seen
        // here. A copy made at construction would stay empty.
        std::function<void(bool)> const& sdDeviceSwitch;  // set at start-up, after the calls are made
        BrowseEngine& engine;
    };
    explicit AppBrowseCalls(Links links) : l_(links) {}

    // The pointers all lead to this same object, so it must stay at its address while a screen
    // holds the bundle.
    BrowseCalls browse() {
        return {.settings = this, .system = this, .midiConfig = this, .games = this, .projectWindow = this,
                .audition = this};
    }

    TrackMuteType muteType() override { return l_.prefs.muteType; }
    bool inputThru() override { return l_.prefs.inputThru; }
    // Returns the live settings, not a copy: the caller edits them in place. The same goes for
    // padColors(), usbRemote() and textInput(); for the pad colours and the text input, a save
    // call below follows the edit.
    storage::KnobTakeover& takeover() override { return l_.prefs.takeoverModes; }
    storage::AutoSave autoSave() override { return l_.prefs.autoSave; }
    bool mixdownTails() override { return l_.prefs.mixdownTails; }
    storage::PadColorSettings& padColors() override { return l_.prefs.padColors; }
    storage::UsbRemote& usbRemote() override { return l_.prefs.usbRemote; }
    storage::TextInput& textInput() override { return l_.prefs.textInput; }
    void setMuteType(TrackMuteType type) override { l_.settings.setMuteType(type); }
    void setInputThru(bool on) override { l_.settings.setInputThru(on); }
    void setAutoSave(bool on, int minutes) override { l_.settings.setAutoSave(on, minutes); }
    void setMixdownTails(bool on) override { l_.settings.setMixdownTails(on); }
    void savePadColors() override { l_.settings.savePadColors(); }
    void saveTextInput() override { l_.settings.saveTextInput(); }
    void backToPreviousMode() override;
    std::string buildStamp() override { return programBuildStamp(); }

    // The cores that play the programs (1 to 3): stored, the engine's
    // helpers from its next block, and "audio-cores.txt" written.
    int audioCores() override { return l_.prefs.audioCores; }
    // The count is clamped first, so 0 becomes 1 and 9 becomes 3. The settings are stored under
    // the read lock, which is released before the engine is told and the file is written.
    void setAudioCores(int cores) override;
    std::uint64_t sampleBytes() override { return l_.screenUi.sampleBytes; }

    MidiConfig midiConfig() override { return l_.prefs.midiConfig; }
    void setMidiConfig(MidiConfig const& config) override { l_.settings.setMidiConfig(config); }

    // The cast comes before the division so that fractions of a millisecond survive: 1500
    // microseconds give 1.5.
    double nowMs() override { return static_cast<double>(l_.clock.nowMicros()) / 1000.0; }
    // The number is clamped to 0 to 5 before it is cast to the pad keys' beep type, so an
    // out-of-range value plays the nearest end of the list.
    void beep(int beep) override;

    ProjectSaveJob projectSave(std::string const& path) override { return l_.files.projectSave(path); }
    void savePreview() override { l_.files.openSavePreview(); }
    void newProject() override { l_.files.newProject(); }
    void saveDefaultTemplate() override { l_.files.saveDefaultTemplate(); }
    void clearDefaultTemplate() override { l_.files.clearDefaultTemplate(); }
    void sdCardAccess() override;
    bool savedOnCard() override { return l_.document.projectOnCard; }

    // The sample save's and the layer pick's auditions: the whole sample, no loop.
    void auditionSample(std::uint32_t sampleId, float level) override { l_.padKeys.audition(sampleId, 0, 0, -1, level); }
    // Starting goes through the pad keys, but stopping goes directly to the engine.
    void stopAudition() override { l_.engine.stopAudition(); }
    // The callback is dropped uncalled when a modal window is up, when Shift opens the save pick
    // instead, or when SAMPLE SELECT is already on top. The caller can't count on an answer.
    void openSampleSelect(Loaded loaded) override { l_.files.openSampleSelect(std::move(loaded)); }

private:
    // Bound once in the constructor; the references can't be pointed elsewhere afterwards.
    Links l_;
};

}  // namespace orvl
