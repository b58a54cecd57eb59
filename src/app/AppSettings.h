#pragma once
// The settings' writers: the settings pages' files, the deferred writes the
// frames flush, the home folders, the metronome, the mute type, the output
// rate and the MIDI configuration. What they write lives in the App's prefs;
// the engine's copies go through the App's hand-off, so this keeps the App
// itself. UI thread.

#include <string>
#include <vector>

#include "app/AppLocks.h"
#include "settings/PlaySettings.h"
#include "settings/SettingsFiles.h"
#include "settings/Storage.h"

namespace orvl {

class App;

class AppSettings {
public:
    explicit AppSettings(App& app) : app_(app) {}

    // Writes the deferred settings that are due (all of them with `now`).
    void flushSettings(bool now);
    void setHome(storage::HomeKind kind, std::string const& folder);
    // The settings pages' writers; each creates the settings folder first.
    void saveTextInput() const;
    void saveRecordSettings() const;
    void saveBrowserSettings() const;
    void setInputThru(bool on);
    void setMixdownTails(bool on);
    void setAutoSave(bool on, int minutes);
    void writeSampleEditSettings() const;
    // False when the file could not be written.
    bool savePadColors() const;
    static std::vector<std::string> const& systemPaths();
    void applyQLinkDefault();
    void setOutputRate(unsigned rate);
    void setMuteType(TrackMuteType type);
    bool setMetroSettings(MetroSettings const& settings, bool saveNow);
    // Hands metroSettings to the engine's sequencer, the one holder of the metronome it plays.
    void sendMetro();
    // The MIDI configuration page (SHIFT + pad 8), unless it is on top.
    void openMidiConfig();
    // Stores the record, hands it to the engine (Stop on the previous ports
    // when the clock output changed, the follower reset when sync input
    // changed) and writes "midi-config.txt"; a failed write says so.
    void setMidiConfig(MidiConfig const& config);

private:
    using ReadLock = AppReadLock;
    using Lock = AppEditLock;

    App& app_;
};

}  // namespace orvl
