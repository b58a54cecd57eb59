// The settings' writers and the engine's share of them: the deferred writes,
// the settings pages' files, the home folders, the Q-Link default, the
// metronome, the mute type, the output rate and the MIDI configuration.
// UI thread.

#include "app/AppSettings.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/App.h"
#include "files/InFile.h"
#include "files/QLinkJson.h"

namespace orvl {

namespace {

std::string readWholeFile(std::string const& path, bool& ok) {
    InFile in(path);
    std::string text;
    ok = in && in.readRest(text);
    return ok ? text : std::string();
}

}  // namespace

std::vector<std::string> const& AppSettings::systemPaths() {
    static std::vector<std::string> const paths = [] {
        std::vector<std::string> p{storage::internalRoot() + "/Orvelin", storage::externalRoot() + "/autorun"};
        if (char const* card = std::getenv("ORVL_CARD_DIR"); card && *card)
            p.emplace_back(card);
        return p;
    }();
    return paths;
}

void AppSettings::applyQLinkDefault() {
    if (app_.project_.qlinksSetUp)
        return;
    QLinkSlots slots = defaultQLinks();
    std::uint16_t banks = 1;
    bool ok = false;
    std::string const text = readWholeFile(storage::settingsDir() + "/qlinks-default.json", ok);
    if (!ok || !qlinkDefaultFromJsonText(text, slots, banks)) {
        slots = defaultQLinks();
        banks = 1;
    }
    app_.project_.qlinks = slots;
    app_.project_.qlinkBanksOn = banks;
    app_.project_.qlinksSetUp = true;
}

void AppSettings::flushSettings(bool now) {
    std::uint32_t const ms = app_.nowMs();
    auto due = [&](std::uint32_t& at) {
        if (at == 0 || !(now || static_cast<std::int32_t>(ms - at) >= 0))
            return false;
        at = 0;
        return true;
    };
    if (due(app_.prefs.browserSaveDueMs))
        saveBrowserSettings();
    if (due(app_.prefs.flexSaveDueMs)) {
        storage::FlexBeat f;
        f.timeCorrect = app_.engine().sampler().flexSwitch[0].load(std::memory_order_relaxed);
        f.loop = app_.engine().sampler().flexSwitch[1].load(std::memory_order_relaxed);
        f.mix = app_.engine().sampler().flexAmount.load(std::memory_order_relaxed);
        storage::writeSettings(storage::flexBeatPath(), storage::flexBeatText(f));
    }
    if (due(app_.prefs.metroSaveDueMs)) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(storage::metronomePath()).parent_path(), ec);
        if (!app_.prefs.metroSettings.save(storage::metronomePath()) && !now)
            app_.notify("Metronome", "Save failed.");
    }
}

void AppSettings::setHome(storage::HomeKind kind, std::string const& folder) {
    storage::Home const home = storage::homeFromPath(folder);
    if (home.isSet && storage::saveHome(kind, home)) {
        app_.notify(kind == storage::HomeKind::Projects ? "Project home set" : "Sample home set", homeText(home));
        return;
    }
    // Shown by the message box once the screens exist.
    app_.pendingMessage_.emplace("SET HOME", "Set home failed.");
}

void AppSettings::saveTextInput() const {
    storage::writeSettings(storage::textInputPath(), storage::textInputText(app_.prefs.textInput));
}

void AppSettings::saveRecordSettings() const {
    storage::writeSettings(storage::sampleRecordPath(), storage::sampleRecordText(app_.prefs.sampleRecord));
}

void AppSettings::saveBrowserSettings() const {
    storage::writeSettings(storage::browserPath(), storage::browserSettingsText(app_.prefs.browser));
}

void AppSettings::setInputThru(bool on) {
    {
        ReadLock hold(app_.locks_);
        app_.prefs.inputThru = on;
        tUiEdit = true;  // the monitoring byte goes with the next hand-off
    }
    storage::writeSettings(storage::inputThruPath(), storage::inputThruText(on));
}

void AppSettings::setMixdownTails(bool on) {
    app_.prefs.mixdownTails = on;
    storage::writeSettings(storage::mixdownPath(), storage::mixdownText(on));
}

void AppSettings::setAutoSave(bool on, int minutes) {
    app_.prefs.autoSave.on = on;
    app_.prefs.autoSave.minutes = minutes;
    app_.prefs.autoSaveDueMs = app_.nowMs() + static_cast<std::uint32_t>(minutes) * 60000u;
    storage::writeSettings(storage::autoSavePath(), storage::autoSaveText(app_.prefs.autoSave));
}

void AppSettings::writeSampleEditSettings() const {
    storage::writeSettings(storage::sampleEditPath(), storage::sampleEditText(app_.prefs.sampleEdit));
}

bool AppSettings::savePadColors() const {
    return storage::writeSettings(storage::padColorsPath(), storage::padColorsText(app_.prefs.padColors));
}

void AppSettings::setOutputRate(unsigned rate) {
    app_.eng([rate](Engine& engine) { engine.sampler().setOutputRate(rate); });
}

void AppSettings::setMuteType(TrackMuteType type) {
    ReadLock hold(app_.locks_);
    app_.prefs.muteType = type;
    app_.eng([type](Engine& engine) {
        engine.sequencer().muteType = type;
        engine.sampler().setMuteType(type);
    });
    storage::writeSettings(storage::trackMutePath(), storage::trackMuteText(type == kMuteEvents));
}

void AppSettings::sendMetro() {
    MetroSettings const m = app_.prefs.metroSettings;
    app_.eng([m](Engine& engine) { engine.sequencer().metro = m; });
}

bool AppSettings::setMetroSettings(MetroSettings const& settings, bool saveNow) {
    ReadLock hold(app_.locks_);
    app_.prefs.metroSettings = settings;
    if (app_.engine().asyncEngine()) {
        app_.prefs.metroPending = true;
        sendMetro();
        app_.prefs.metroPending = false;
    } else {
        app_.engine().sequencer().metro = settings;
    }
    if (!saveNow) {
        app_.prefs.metroSaveDueMs = app_.nowMs() + 600;
        if (app_.prefs.metroSaveDueMs == 0)
            app_.prefs.metroSaveDueMs = 1;
        return true;
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(storage::metronomePath()).parent_path(), ec);
    if (!app_.prefs.metroSettings.save(storage::metronomePath())) {
        app_.notify("Metronome", "Save failed.");
        return false;
    }
    return true;
}

void AppSettings::openMidiConfig() {
    Lock edit(app_.locks_);
    app_.closeOverlay();
    app_.host().open(ScreenId::midiConfig);
}

void AppSettings::setMidiConfig(MidiConfig const& config) {
    bool clockOut = false, syncIn = false;
    int previousPorts = 1;
    {
        Lock edit(app_.locks_);
        MidiConfig const& old = app_.prefs.midiConfig;
        clockOut = old.syncOut != config.syncOut || old.port != config.port;
        syncIn = old.syncIn != config.syncIn;
        previousPorts = old.port == 1 ? 2 : 1;  // the output ports' mask: 1 the jacks, 2 USB
        app_.prefs.midiConfig = config;
    }
    // The engine's copy of the record comes with the command's parameters.
    app_.applyMidiConfig(clockOut, syncIn, previousPorts);
    if (!storage::writeSettings(storage::midiConfigPath(), storage::midiConfigText(config)))
        app_.notify("MIDI Config", "Save failed.");
}

}  // namespace orvl
