// The settings' writers and the engine's share of them: the deferred writes,
// the settings pages' files, the home folders, the Q-Link default, the
// metronome, the mute type, the output rate and the MIDI configuration.
// UI thread.

#include "app/AppSettings.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "screens/ScreenHost.h"
#include "files/InFile.h"
#include "files/QLinkJson.h"

namespace orvl {

namespace {

// `ok` is the only way to tell an empty file from a failed read, since both give an empty string.
// Text read before a failure is dropped.
std::string readWholeFile(std::string const& path, bool& ok) {
    InFile in(path);
    std::string text;
    ok = in && in.readRest(text);
    return ok ? text : std::string();
}

}  // namespace

std::vector<std::string> const& AppSettings::systemPaths() {
    // Built on the first call and kept for the life of the program, so a later change to the roots
    // or the environment variable is not seen.
    static std::vector<std::string> const paths = [] {
        std::vector<std::string> p{storage::internalRoot() + "/Orvelin", storage::externalRoot() + "/autorun"};
        // A variable that is unset or empty adds no entry, so the list has two or three paths.
        if (char const* card = std::getenv("ORVL_CARD_DIR"); card && *card)
            p.emplace_back(card);
        return p;
    }();
    return paths;
}

// Fills the project's Q-Links once. The qlinksSetUp flag makes later calls return at once, so
// assignments already in the project are not overwritten.
void AppSettings::applyQLinkDefault() {
    if (links_.project.qlinksSetUp)
        return;
    QLinkSlots slots = defaultQLinks();
    std::uint16_t banks = 1;
    bool ok = false;
    std::string const text = readWholeFile(storage::settingsDir() + "/qlinks-default.json", ok);
    // Both values are set again on failure because the parser is handed them directly and may have
    // changed one before it gave up.
    if (!ok || !qlinkDefaultFromJsonText(text, slots, banks)) {
        slots = defaultQLinks();
        banks = 1;
    }
    links_.project.qlinks = slots;
    links_.project.qlinkBanksOn = banks;
    links_.project.qlinksSetUp = true;
}

void AppSettings::flushSettings(bool now) {
    std::uint32_t const ms = nowMs();
    auto due = [&](std::uint32_t& at) {
        // The signed difference keeps the order right across the clock's wrap: with `at` 100 and
        // `ms` 4294967290 it is -106, so not yet due, where a plain comparison would fire early. A
        // time of 0 means nothing waits, and `now` does not override that.
        if (at == 0 || !(now || static_cast<std::int32_t>(ms - at) >= 0))
            return false;
        // Cleared before the write, so a write that fails is not tried again on every flush, only
        // after the next change.
        at = 0;
        return true;
    };
    if (due(links_.prefs.browserSaveDueMs))
        saveBrowserSettings();
    if (due(links_.prefs.flexSaveDueMs)) {
        storage::writeSettings(storage::flexBeatPath(), storage::flexBeatText(links_.engine.flexBeat()));
    }
    if (due(links_.prefs.metroSaveDueMs)) {
        std::error_code ec;
        // An error here is left in `ec` and not acted on; the save that follows fails if the
        // folder is really absent.
        std::filesystem::create_directories(std::filesystem::path(storage::metronomePath()).parent_path(), ec);
        // With `now` the save is still made, but a failure gives no notice.
        if (!links_.prefs.metroSettings.save(storage::metronomePath()) && !now)
            links_.screens.notify("Metronome", "Save failed.");
    }
}

void AppSettings::setHome(storage::HomeKind kind, std::string const& folder) {
    storage::Home const home = storage::homeFromPath(folder);
    // saveHome is reached only if the folder could be read as a home; either failure ends in the
    // same queued message.
    if (home.isSet && storage::saveHome(kind, home)) {
        links_.screens.notify(kind == storage::HomeKind::Projects ? "Project home set" : "Sample home set", homeText(home));
        return;
    }
    // Shown by the message box once the screens exist.
    links_.pendingMessages.add("SET HOME", "Set home failed.", false);
}

void AppSettings::saveTextInput() const {
    storage::writeSettings(storage::textInputPath(), storage::textInputText(links_.prefs.textInput));
}

void AppSettings::saveRecordSettings() const {
    storage::writeSettings(storage::sampleRecordPath(), storage::sampleRecordText(links_.prefs.sampleRecord));
}

void AppSettings::saveBrowserSettings() const {
    storage::writeSettings(storage::browserPath(), storage::browserSettingsText(links_.prefs.browser));
}

void AppSettings::setInputThru(bool on) {
    {
        // Only the change in memory is made under the lock; the file is written after the block,
        // so a slow disk does not hold up others waiting for it.
        ReadLock hold(links_.locks);
        links_.prefs.inputThru = on;
        tUiEdit = true;  // the monitoring byte goes with the next hand-off
    }
    storage::writeSettings(storage::inputThruPath(), storage::inputThruText(on));
}

void AppSettings::setMixdownTails(bool on) {
    links_.prefs.mixdownTails = on;
    storage::writeSettings(storage::mixdownPath(), storage::mixdownText(on));
}

void AppSettings::setAutoSave(bool on, int minutes) {
    links_.prefs.autoSave.on = on;
    links_.prefs.autoSave.minutes = minutes;
    // Each call restarts the countdown from now, even when it switches auto save off: 5 minutes
    // gives a due time 300000 ms ahead.
    links_.prefs.autoSaveDueMs = nowMs() + static_cast<std::uint32_t>(minutes) * 60000u;
    storage::writeSettings(storage::autoSavePath(), storage::autoSaveText(links_.prefs.autoSave));
}

void AppSettings::writeSampleEditSettings() const {
    storage::writeSettings(storage::sampleEditPath(), storage::sampleEditText(links_.prefs.sampleEdit));
}

bool AppSettings::savePadColors() const {
    return storage::writeSettings(storage::padColorsPath(), storage::padColorsText(links_.prefs.padColors));
}

void AppSettings::setOutputRate(unsigned rate) {
    links_.engine.setOutputRate(rate);
}

void AppSettings::setMuteType(TrackMuteType type) {
    ReadLock hold(links_.locks);
    links_.prefs.muteType = type;
    links_.engine.setMuteType(type);
    // The file keeps only whether the type is kMuteEvents.
    storage::writeSettings(storage::trackMutePath(), storage::trackMuteText(type == kMuteEvents));
}

void AppSettings::sendMetro() {
    links_.engine.sendMetro(links_.prefs.metroSettings);
}

bool AppSettings::setMetroSettings(MetroSettings const& settings, bool saveNow) {
    ReadLock hold(links_.locks);
    // Must come before the send, because sendMetro reads the settings from here and not from the
    // argument.
    links_.prefs.metroSettings = settings;
    if (links_.engine.commandsQueued()) {
        links_.prefs.metroPending = true;
        sendMetro();
        links_.prefs.metroPending = false;
    } else {
        links_.engine.setMetroInPlace(settings);
    }
    if (!saveNow) {
        // Deferred as the browser settings are: each change sets the due time again, and a sum of
        // 0 becomes 1 because 0 stands for nothing due.
        links_.prefs.metroSaveDueMs = nowMs() + 600;
        if (links_.prefs.metroSaveDueMs == 0)
            links_.prefs.metroSaveDueMs = 1;
        return true;
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(storage::metronomePath()).parent_path(), ec);
    if (!links_.prefs.metroSettings.save(storage::metronomePath())) {
        links_.screens.notify("Metronome", "Save failed.");
        return false;
    }
    return true;
}

void AppSettings::openMidiConfig() {
    Lock edit(links_.locks);
    // The overlay is closed first so that it does not stay in front of the page about to open.
    links_.screens.closeOverlay();
    links_.screens.open(ScreenId::midiConfig);
}

void AppSettings::setMidiConfig(MidiConfig const& config) {
    bool clockOut = false, syncIn = false;
    int previousPorts = 1;
    {
        Lock edit(links_.locks);
        // `old` refers to the live record, so the comparisons and the previous port must be taken
        // before the assignment replaces it. Going from port 1 to port 0 with both sync settings
        // unchanged gives clockOut true, syncIn false and previousPorts 2.
        MidiConfig const& old = links_.prefs.midiConfig;
        clockOut = old.syncOut != config.syncOut || old.port != config.port;
        syncIn = old.syncIn != config.syncIn;
        previousPorts = old.port == 1 ? 2 : 1;  // the output ports' mask: 1 the jacks, 2 USB
        links_.prefs.midiConfig = config;
    }
    // The engine's copy of the record comes with the command's parameters.
    links_.engine.applyMidiConfig(clockOut, syncIn, previousPorts);
    // Written after the lock is released and the engine has been told; if it fails, the new
    // configuration still holds for this run.
    if (!storage::writeSettings(storage::midiConfigPath(), storage::midiConfigText(config)))
        links_.screens.notify("MIDI Config", "Save failed.");
}

}  // namespace orvl
