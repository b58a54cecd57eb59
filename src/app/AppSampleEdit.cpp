// The SAMPLE and CHOP keys. Main thread.

#include <algorithm>
#include <cstdio>

#include "app/App.h"
#include "screens/sample/SampleEditOpen.h"
#include "screens/sample/SampleScreen.h"

namespace orvl {

SampleScreenA* App::sampleScreen() const {
    auto const it = screenMap.find(ScreenId::sampleEdit);
    return it == screenMap.end() ? nullptr : dynamic_cast<SampleScreenA*>(it->second.get());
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
    padUi.muteMode = 0;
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
    padUi.muteMode = 0;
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
