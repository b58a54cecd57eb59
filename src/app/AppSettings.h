#pragma once
// The settings' writers: the settings pages' files, the deferred writes the
// frames flush, the home folders, the metronome, the mute type, the output
// rate and the MIDI configuration. What they write lives in the settings read
// at start; the engine's copies go through the engine's settings door. UI
// thread.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/AppLocks.h"
#include "app/PendingMessages.h"
#include "app/StartSettings.h"
#include "model/Project.h"
#include "platform/Clock.h"
#include "settings/PlaySettings.h"
#include "settings/SettingsFiles.h"
#include "settings/Storage.h"

namespace orvl {

class ScreenHost;

// The engine's copies of the settings, as the settings hand them over.
class SettingsEngine {
public:
    virtual ~SettingsEngine() = default;
    virtual void setOutputRate(unsigned rate) = 0;
    virtual void setMuteType(TrackMuteType type) = 0;
    // The sequencer's metronome, the one holder of the metronome the engine
    // plays: by command while the audio thread runs, in place before it does.
    virtual bool commandsQueued() const = 0;
    virtual void sendMetro(MetroSettings const& settings) = 0;
    virtual void setMetroInPlace(MetroSettings const& settings) = 0;
    // Stop to the previous ports, the follower reset, the engine's MIDI settings renewed.
    virtual void applyMidiConfig(bool stopClock, bool resetSync, int previousPorts) = 0;
    // The Flex Beat switches as the sampler plays them.
    virtual storage::FlexBeat flexBeat() const = 0;
};

class AppSettings {
public:
    struct Links {
        StartSettings& prefs;
        Project& project;
        AppLocks& locks;
        Clock const& clock;
        ScreenHost& screens;  // the notices, the overlay and the MIDI configuration page
        SettingsEngine& engine;
        // Messages for the message box once the screens exist and no window is up.
        PendingMessages& pendingMessages;
    };
    explicit AppSettings(Links links) : links_(links) {}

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

    std::uint32_t nowMs() const { return static_cast<std::uint32_t>(links_.clock.nowMillis()); }

    Links links_;
};

}  // namespace orvl
