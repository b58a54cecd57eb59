// The sample editor as the App makes it once, and the SAMPLE and CHOP keys.
// Main thread.

#include <algorithm>
#include <cstdio>

#include "app/App.h"
#include "engine/Detect.h"
#include "screens/sample/SampleEditOpen.h"
#include "screens/sample/SampleScreen.h"

namespace orvl {

SampleScreenA* App::sampleScreen() const {
    auto const it = screenMap.find(ScreenId::sampleEdit);
    return it == screenMap.end() ? nullptr : dynamic_cast<SampleScreenA*>(it->second.get());
}

void App::buildSampleScreen() {
    auto screen = std::make_unique<SampleScreenA>(host());
    screen->nav.clock = clock_;
    SampleEditCalls& c = host().kept<SampleEditCalls>();
    c.audition = [this](std::uint32_t id, std::uint64_t start, std::uint64_t end, std::int64_t loop, float level) {
        audition(id, static_cast<unsigned long>(start), static_cast<unsigned long>(end), static_cast<long>(loop),
                 level);
    };
    c.auditionRegion = [this](std::uint32_t id, PlayRegion const& region, bool hold, float level) {
        auditionRegion(id, region, hold, level);
    };
    c.stopAudition = [this] { stopAudition(); };
    c.killAudition = [this] { killAudition(); };
    c.nextPadBank = [this] { nextPadBank(); };
    c.eraseHeld = [this] { return eraseHeld; };
    c.outputDelay = [this] { return static_cast<double>(outputDelayFrames.load(std::memory_order_relaxed)); };
    c.engineRate = [this] { return engineRate.load(std::memory_order_relaxed); };
    c.settings = [this]() -> storage::SampleEdit& { return sampleEdit; };
    c.writeSettings = [this] { writeSampleEditSettings(); };
    c.backToProgram = [this] {
        Lock edit(locks_);
        clearStack();
        goTo(ScreenId::programEdit);
    };
    c.detect = [](SampleAudio const& audio, std::uint64_t from, std::uint64_t to, int& key, double& bpm) {
        detect::Mono const signal = detect::mono(audio, static_cast<std::size_t>(from), static_cast<std::size_t>(to));
        bpm = detect::bpm(signal);
        key = detect::key(signal);
    };
    screenMap[ScreenId::sampleEdit] = std::move(screen);
}

// --- the SAMPLE and CHOP keys ------------------------------------------------------------------------------

void App::onSampleButton() {
    bool const shift = shiftHeld;
    Lock edit(locks_);
    if (modalUp())
        return;
    if (askBeforeLeaving([shift](App& app) {
            bool const was = app.shiftHeld;
            app.shiftHeld = shift;
            app.onSampleButton();
            app.shiftHeld = was;
        }))
        return;
    muteMode = 0;
    if (shift) {
        clearStack();
        goTo(ScreenId::settings);
        return;
    }
    Pad const* pad = nullptr;
    int row = 0;
    if (!overlay && programModeLayer(host(), pad, row)) {
        openPadInSampleEdit(host(), pad, row);
        return;
    }
    clearStack();
    host().open(ScreenId::programEdit, {.value = -1});
}

void App::onChopButton() {
    bool const shift = shiftHeld;
    Lock edit(locks_);
    if (shift) {
        cycleTriggerMode();
        return;
    }
    if (modalUp())
        return;
    if (askBeforeLeaving([](App& app) {
            bool const was = app.shiftHeld;
            app.shiftHeld = false;
            app.onChopButton();
            app.shiftHeld = was;
        }))
        return;
    bool const onSampleScreen = screenStack.empty() && baseScreen && baseScreen->id() == ScreenId::sampleEdit;
    Pad const* pad = nullptr;
    int row = 0;
    bool const onProgramMode = programModeLayer(host(), pad, row);
    clearStack();
    muteMode = 0;
    SampleScreenA* screen = sampleScreen();
    if (onSampleScreen && screen) {
        undoBegin(undoNameFor(screen), undoKey(UndoInput::kButton, 0), false);
        screen->sync();
        screen->nav.detachLayer();
        screen->openedFromPad = false;
        screen->setMode(screen->nav.mode == 1 ? 0u : 1u);
        editing = false;
        return;
    }
    if (onProgramMode && screen) {
        openPadInSampleEdit(host(), pad, row);
        if (baseScreen && baseScreen->id() == ScreenId::sampleEdit && screen->nav.mode == 0) {
            undoBegin(undoNameFor(screen), undoKey(UndoInput::kButton, 0), false);
            screen->setMode(1);  // the pad layer stays bound
        }
        return;
    }
    host().open(ScreenId::sampleEdit, {.value = 1, .flag = true});
}

}  // namespace orvl
