// The App's ways into sampling: the record screen made once with the calls it
// needs, the SAMPLE RECORD key, STOP on the record screen and the save-sample pick.

#include <algorithm>
#include <cstdio>

#include "app/App.h"
#include "screens/sample/KeepSampleScreen.h"
#include "screens/sample/SampleRecordScreen.h"

namespace orvl {

void App::buildRecordScreens() {
    SampleRecordCalls& c = host().kept<SampleRecordCalls>();
    c.recorder = &sampleRecorder;
    c.settings = [this]() -> storage::SampleRecord& { return sampleRecord; };
    c.saveSettings = [this] { saveRecordSettings(); };
    c.applySettings = [this] { applyRecordSettings(); };
    c.view = [this] { return recordView(); };
    c.setPad = [this](int pad) { recordPad = std::clamp(pad, 0, 127); };
    c.addMark = [this] { return addSampleMark(); };
    c.takeLimit = [this](int mode) { return sampleTakeLimit(mode); };
    c.seqWait = [this] { return sampleSeqWait(); };
    c.landLoopTake = [this](SampleAudio audio, int pad) { landLoopTake(std::move(audio), pad); };
    c.leave = [this] { leaveSampleRecord(); };
    c.leaveAfterLanding = [this]() -> bool& { return leaveAfterLanding; };
    host().kept<KeepSampleCalls>().assignProgramToCurrentTrack = [this](std::uint32_t id) {
        assignProgramToCurrentTrack(id);
    };
    screenMap[ScreenId::sampleRecord] = std::make_unique<SampleRecordScreenA>(host());
}

void App::openSampleRecord() {
    ReadLock hold(locks_);
    if (modalUp())
        return;
    muteMode = 0;
    unsigned const rate = engineRate.load(std::memory_order_relaxed);
    sampleRecorder.setRate(rate);  // no rate yet: 44100 and 565 frames a column
    applyRecordSettings();
    closeOverlay();
    clearStack();
    goTo(ScreenId::sampleRecord);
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

void App::leaveSampleRecord() {
    ReadLock hold(locks_);
    SampleRecorder& r = sampleRecorder;
    if (r.state == SampleRecorder::kRecording) {
        // STOP keeps the take: the record screen's next tick collects it.
        leaveAfterLanding = r.syncArmed;
        r.drain();
        r.countdown = 0;
        r.waitingForStart.store(false, std::memory_order_relaxed);
        r.started.store(false, std::memory_order_relaxed);
        r.state = SampleRecorder::kStopped;
        return;
    }
    closeOverlay();
    clearStack();
    goTo(ScreenId::main);
}

void App::openSaveSample() {
    ReadLock hold(locks_);
    if (modalUp())
        return;
    if (!host().open(ScreenId::saveSamplePick))
        std::fputs("[orvelin] browse: no save-sample pick\n", stderr);
    editing = false;
}

}  // namespace orvl
