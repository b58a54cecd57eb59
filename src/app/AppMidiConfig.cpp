// The App's side of the settings screens of the browse family: the MIDI
// configuration and the audio core count.

#include "app/App.h"

#include <algorithm>
#include <memory>

#include "screens/browse/MidiConfigScreen.h"
#include "screens/browse/SystemPage.h"
#include "settings/SettingsFiles.h"
#include "settings/Storage.h"

namespace orvl {

void App::openMidiConfig() {
    Lock edit(locks_);
    closeOverlay();
    host().open(ScreenId::midiConfig);
}

void App::setMidiConfig(MidiConfig const& config) {
    bool clockOut = false, syncIn = false;
    int previousPorts = 1;
    {
        Lock edit(locks_);
        MidiConfig const& old = midiConfig;
        clockOut = old.syncOut != config.syncOut || old.port != config.port;
        syncIn = old.syncIn != config.syncIn;
        previousPorts = old.port == 1 ? 2 : 1;  // the output ports' mask: 1 the jacks, 2 USB
        midiConfig = config;
    }
    // The engine's copy of the record comes with the command's parameters.
    applyMidiConfig(clockOut, syncIn, previousPorts);
    if (!storage::writeSettings(storage::midiConfigPath(), storage::midiConfigText(config)))
        notify("MIDI Config", "Save failed.");
}

void App::setAudioCores(int cores) {
    cores = std::clamp(cores, 1, 3);
    int const helpers = storage::audioWorkersFor(cores);
    {
        ReadLock hold(locks_);
        audioCores = cores;
        audioWorkers = helpers;
    }
    engNoProject([helpers](App& a) { a.sampler_.jobHelpers = helpers; });
    // A failed write changes nothing now: the count stays in effect until the program ends.
    storage::writeSettings(storage::audioCoresPath(), storage::audioCoresText(cores));
}

void App::openSystemPage() {
    Lock edit(locks_);
    pushScreen(std::make_unique<SystemScreenA>(host()));
    editing = false;
}

void App::installMidiSystemCalls() {
    MidiConfigCalls& m = host().kept<MidiConfigCalls>();
    m.config = [this] { return midiConfig; };
    m.set = [this](MidiConfig const& config) { setMidiConfig(config); };

    SystemPageCalls& s = host().kept<SystemPageCalls>();
    s.cores = [this] { return audioCores; };
    s.setCores = [this](int cores) { setAudioCores(cores); };
    s.sampleBytes = [this] { return sampleBytes; };
}

}  // namespace orvl
