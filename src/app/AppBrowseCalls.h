#pragma once
// The App's side of the browse family's windows and of the layer sample
// pick: one object the families receive when they install. UI thread.

#include <cstdint>
#include <string>
#include <utility>

#include "app/App.h"
#include "app/Entry.h"
#include "screens/browse/Games.h"
#include "screens/browse/Install.h"
#include "screens/browse/MidiConfigScreen.h"
#include "screens/browse/ProjectWindow.h"
#include "screens/browse/SaveSamplePick.h"
#include "screens/browse/SettingsMenu.h"
#include "screens/browse/SystemPage.h"
#include "screens/program/SamplePick.h"

namespace orvl {

class AppBrowseCalls final : public SettingsCalls,
                             public SystemPageCalls,
                             public MidiConfigCalls,
                             public GameCalls,
                             public ProjectWindowCalls,
                             public SampleAuditionCalls,
                             public SamplePickCalls {
public:
    explicit AppBrowseCalls(App& app);

    BrowseCalls browse() {
        return {.settings = this, .system = this, .midiConfig = this, .games = this, .projectWindow = this,
                .audition = this};
    }

    TrackMuteType muteType() override { return app_.prefs.muteType; }
    bool inputThru() override { return app_.prefs.inputThru; }
    storage::KnobTakeover& takeover() override { return app_.prefs.takeoverModes; }
    storage::AutoSave autoSave() override { return app_.prefs.autoSave; }
    bool mixdownTails() override { return app_.prefs.mixdownTails; }
    storage::PadColorSettings& padColors() override { return app_.prefs.padColors; }
    storage::UsbRemote& usbRemote() override { return app_.prefs.usbRemote; }
    storage::TextInput& textInput() override { return app_.prefs.textInput; }
    void setMuteType(TrackMuteType type) override { app_.settings.setMuteType(type); }
    void setInputThru(bool on) override { app_.settings.setInputThru(on); }
    void setAutoSave(bool on, int minutes) override { app_.settings.setAutoSave(on, minutes); }
    void setMixdownTails(bool on) override { app_.settings.setMixdownTails(on); }
    void savePadColors() override { app_.settings.savePadColors(); }
    void saveTextInput() override { app_.settings.saveTextInput(); }
    void backToPreviousMode() override;
    std::string buildStamp() override { return programBuildStamp(); }

    // The cores that play the programs (1 to 3): stored, the engine's
    // helpers from its next block, and "audio-cores.txt" written.
    int audioCores() override { return app_.prefs.audioCores; }
    void setAudioCores(int cores) override;
    std::uint64_t sampleBytes() override { return app_.ui.screenUi.sampleBytes; }

    MidiConfig midiConfig() override { return app_.prefs.midiConfig; }
    void setMidiConfig(MidiConfig const& config) override { app_.settings.setMidiConfig(config); }

    double nowMs() override { return static_cast<double>(app_.nowUs()) / 1000.0; }
    void beep(int beep) override;

    void saveProject(std::string const& path) override;
    void saveProjectAs(std::string const& path) override { app_.files.saveProjectAs(path); }
    void savePreview() override { app_.files.openSavePreview(); }
    void newProject() override { app_.files.newProject(); }
    void saveDefaultTemplate() override { app_.files.saveDefaultTemplate(); }
    void clearDefaultTemplate() override { app_.files.clearDefaultTemplate(); }
    void sdCardAccess() override;
    bool savedOnCard() override { return app_.files.projectOnCard; }

    // The sample save's and the layer pick's auditions: the whole sample, no loop.
    void auditionSample(std::uint32_t sampleId, float level) override { app_.padKeys.audition(sampleId, 0, 0, -1, level); }
    void stopAudition() override { app_.stopAudition(); }
    void openSampleSelect(Loaded loaded) override { app_.files.openSampleSelect(std::move(loaded)); }

private:
    App& app_;
};

}  // namespace orvl
