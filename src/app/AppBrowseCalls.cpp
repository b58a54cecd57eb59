// What the browse family and the layer sample pick ask of the App: the
// settings pages and the games, the MIDI configuration and the System page,
// the project window and the sample auditions; and the App's ways into those
// windows from the panel. UI thread.

#include "app/AppBrowseCalls.h"

#include <algorithm>
#include <utility>

#include "app/AppSampling.h"
#include "app/Entry.h"
#include "screens/browse/BrowseScreens.h"
#include "screens/browse/SdAccessScreen.h"
#include "settings/SettingsFiles.h"
#include "settings/Storage.h"

namespace orvl {

void AppBrowseCalls::backToPreviousMode() {
    AppEditLock edit(l_.locks);
    l_.screens.backToPreviousMode();
}

void AppBrowseCalls::setAudioCores(int cores) {
    cores = std::clamp(cores, 1, 3);
    int const helpers = storage::audioWorkersFor(cores);
    {
        AppReadLock hold(l_.locks);
        l_.prefs.audioCores = cores;
        l_.prefs.audioWorkers = helpers;
    }
    l_.engine.setAudioHelpers(helpers);
    // A failed write changes nothing now: the count stays in effect until the program ends.
    storage::writeSettings(storage::audioCoresPath(), storage::audioCoresText(cores));
}

void AppBrowseCalls::beep(int beep) { l_.padKeys.gameBeep(static_cast<AppPadKeys::GameBeep>(std::clamp(beep, 0, 5))); }

void AppBrowseCalls::sdCardAccess() { openSdCardAccess(l_.screens, l_.sdDeviceSwitch); }

// --- the App's ways in -----------------------------------------------------------

void AppFiles::openProjectWindow() {
    Lock edit(l_.locks);
    l_.screens.open(ScreenId::projectWindow);
}

void AppFiles::playFile(std::string const& path) {
    if (!preview_)
        return;  // the App is going
    ReadLock hold(l_.locks);
    l_.calls.killAudition();
    float const volume = static_cast<float>(l_.prefs.browser.previewVolume) / 100.0f;
    preview_->gain.store(volume * volume, std::memory_order_relaxed);
    preview_->start(path, l_.engineRate.load(std::memory_order_relaxed));  // 0 plays at 48000
}

void AppFiles::stopFile() {
    if (!preview_)
        return;  // the App is going: a browser's destructor finds the engine gone
    ReadLock hold(l_.locks);
    l_.calls.killAudition();
    preview_->stop();
}

void AppFiles::openSampleSelect(std::function<void(std::uint32_t)> loaded) {
    ReadLock hold(l_.locks);
    if (l_.calls.modalUp())
        return;
    l_.screens.closeOverlay();
    if (l_.ui.shiftHeld) {
        l_.sampling.openSavePick();
        return;
    }
    if (IScreen const* top = l_.screens.topScreen(); top && top->id() == ScreenId::sampleSelect)
        return;
    l_.ui.padUi.muteMode = 0;
    l_.screens.open(kOpenSampleSelect, SampleLoaded(std::move(loaded)));
}

}  // namespace orvl
