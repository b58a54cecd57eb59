// The App's ways into sampling: the SAMPLE RECORD key, STOP on the record
// screen and the save-sample pick.

#include <algorithm>
#include <cstdio>

#include "app/App.h"
#include "platform/Log.h"
#include "screens/sample/Install.h"
#include "screens/sample/SampleRecordScreen.h"

namespace orvl {

void App::openSampleRecord() {
    ReadLock hold(locks_);
    if (modalUp())
        return;
    padUi.muteMode = 0;
    host().open(ScreenId::sampleRecord);
}

void App::onSampleRecordButton() {
    ReadLock hold(locks_);
    if (shiftHeld) {
        sampleRecall();
        return;
    }
    IScreen* const top = topScreen();
    if (top && top->id() == ScreenId::sampleRecord) {
        if (!overlay) {
            top->softKey(2, false, host());
        } else {
            auto const& keys = overlay->model.softKeys;
            if (keys[0].empty() && keys[1].empty() && keys[2] == "OK")
                overlaySoftKey(2);
        }
        return;
    }
    if (modalUp())
        return;
    if (askBeforeLeaving([](App& app) { app.openSampleRecord(); }))
        return;
    openSampleRecord();
}

void App::leaveSampleRecord() { orvl::leaveSampleRecord(host(), *sampleFamily().record); }

void App::openSaveSample() {
    ReadLock hold(locks_);
    if (modalUp())
        return;
    if (!host().open(ScreenId::saveSamplePick))
        logLine("browse: no save-sample pick");
    editing = false;
}

}  // namespace orvl
