// The App's side of the file browsers: SAMPLE SELECT, and the preview stream
// that plays a file from the card without loading it.

#include <cstdio>

#include "app/App.h"
#include "ui/ScreenId.h"

namespace orvl {

void App::playFile(std::string const& path) {
    if (!preview_)
        return;  // the App is going
    ReadLock hold(locks_);
    killAudition();
    float const volume = static_cast<float>(browser.previewVolume) / 100.0f;
    preview_->gain.store(volume * volume, std::memory_order_relaxed);
    preview_->start(path, engineRate.load(std::memory_order_relaxed));  // 0 plays at 48000
}

void App::stopFile() {
    if (!preview_)
        return;  // the App is going: a browser's destructor finds the engine gone
    ReadLock hold(locks_);
    killAudition();
    preview_->stop();
}

void App::openSampleSelect() {
    ReadLock hold(locks_);
    if (modalUp())
        return;
    closeOverlay();
    if (shiftHeld) {
        openSaveSample();
        return;
    }
    if (IScreen const* top = topScreen(); top && top->id() == ScreenId::sampleSelect)
        return;
    muteMode = 0;
    host().open(ScreenId::sampleSelect);
}

}  // namespace orvl
