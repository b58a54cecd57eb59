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

storage::SampleRecord& AppSampling::settings() { return app_.prefs.sampleRecord; }
void AppSampling::saveSettings() { app_.settings.saveRecordSettings(); }
void AppSampling::setPad(int pad) { pad_ = std::clamp(pad, 0, 127); }
void AppSampling::landLoopTake(SampleAudio audio, int pad) { app_.files.landLoopTake(std::move(audio), pad); }
unsigned AppSampling::engineRate() { return app_.engine().engineRate.load(std::memory_order_relaxed); }

void AppSampling::openRecord() {
    App::ReadLock hold(app_.locks());
    if (app_.modalUp())
        return;
    app_.ui.padUi.muteMode = 0;
    app_.host().open(ScreenId::sampleRecord);
}

void AppSampling::onRecordButton() {
    App::ReadLock hold(app_.locks());
    if (app_.ui.shiftHeld) {
        recall();
        return;
    }
    IScreen* const top = app_.topScreen();
    if (top && top->id() == ScreenId::sampleRecord) {
        if (!app_.overlay) {
            top->softKey(2, false, app_.host());
        } else {
            auto const& keys = app_.overlay->model.softKeys;
            if (keys[0].empty() && keys[1].empty() && keys[2] == "OK")
                app_.overlaySoftKey(2);
        }
        return;
    }
    if (app_.modalUp())
        return;
    if (app_.askBeforeLeaving([](App& app) { app.sampling.openRecord(); }))
        return;
    openRecord();
}

void AppSampling::leaveRecord() { orvl::leaveSampleRecord(app_.host(), *this); }

void AppSampling::openSavePick() {
    App::ReadLock hold(app_.locks());
    if (app_.modalUp())
        return;
    if (!app_.host().open(ScreenId::saveSamplePick))
        logLine("browse: no save-sample pick");
    app_.ui.editing = false;
}

}  // namespace orvl
