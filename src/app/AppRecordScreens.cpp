// The App's ways into sampling: the SAMPLE RECORD key, STOP on the record
// screen and the save-sample pick, and what the record screen asks of the App.

#include <algorithm>
#include <cstdio>
#include <utility>

#include "app/App.h"
#include "app/AppSampling.h"
#include "platform/Log.h"
#include "screens/sample/Install.h"
#include "screens/sample/SampleRecordScreen.h"

namespace orvl {

storage::SampleRecord& AppSampling::settings() { return l_.prefs.sampleRecord; }
void AppSampling::saveSettings() { l_.settings.saveRecordSettings(); }
// Out of range pads are pulled in: -1 becomes 0 and 200 becomes 127.
void AppSampling::setPad(int pad) { pad_ = std::clamp(pad, 0, 127); }
void AppSampling::landLoopTake(SampleAudio audio, int pad) { l_.files.landLoopTake(std::move(audio), pad); }
unsigned AppSampling::engineRate() { return l_.engineRate.load(std::memory_order_relaxed); }

void AppSampling::openRecord() {
    App::ReadLock hold(l_.locks);
    if (app_.modalUp())
        return;
    l_.ui.padUi.muteMode = 0;
    l_.host.open(ScreenId::sampleRecord);
}

// The cases are tried in order: SHIFT recalls, on the record screen the key acts as its third soft
// key, and elsewhere it opens that screen unless a modal is up.
void AppSampling::onRecordButton() {
    App::ReadLock hold(l_.locks);
    if (l_.ui.shiftHeld) {
        recall();
        return;
    }
    IScreen* const top = l_.host.topScreen();
    if (top && top->id() == ScreenId::sampleRecord) {
        if (!app_.stack.overlay) {
            top->softKey(2, false);
        } else {
            auto const& keys = app_.stack.overlay->model.softKeys;
            // With an overlay over the record screen, the key answers only a plain notice whose
            // single key is OK in the third place. A question with a second key stays open, so the
            // key cannot decide it.
            if (keys[0].empty() && keys[1].empty() && keys[2] == "OK")
                app_.overlaySoftKey(2);
        }
        return;
    }
    if (app_.modalUp())
        return;
    // When a question has to be asked first, this press ends here and openRecord runs from the
    // callback.
    if (app_.askBeforeLeaving([](App& app) { app.sampling.openRecord(); }))
        return;
    openRecord();
}

void AppSampling::leaveRecord() { orvl::leaveSampleRecord(l_.host, l_.host, *this); }

void AppSampling::openSavePick() {
    App::ReadLock hold(l_.locks);
    if (app_.modalUp())
        return;
    if (!l_.host.open(ScreenId::saveSamplePick))
        logLine("browse: no save-sample pick");
    // Text editing is switched off even when the pick could not be opened.
    l_.ui.editing = false;
}

}  // namespace orvl
