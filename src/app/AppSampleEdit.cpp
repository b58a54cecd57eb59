// The SAMPLE and CHOP keys. Main thread.

#include <algorithm>
#include <cstdio>

#include "app/App.h"
#include "screens/sample/SampleEditOpen.h"
#include "screens/sample/SampleScreen.h"

namespace orvl {

SampleScreenA* AppPadKeys::sampleScreen() const {
    return app_.stack.baseAs<SampleScreenA>(ScreenId::sampleEdit);
}

// --- the SAMPLE and CHOP keys ------------------------------------------------------------------------------

void AppPadKeys::onSampleButton() {
    bool const shift = app_.shiftHeld;
    Lock edit(app_.locks_);
    if (app_.modalUp())
        return;
    if (app_.askBeforeLeaving([shift](App& app) {
            bool const was = app.shiftHeld;
            app.shiftHeld = shift;
            app.padKeys.onSampleButton();
            app.shiftHeld = was;
        }))
        return;
    app_.padUi.muteMode = 0;
    if (shift) {
        app_.clearStack();
        app_.goTo(ScreenId::settings);
        return;
    }
    Pad const* pad = nullptr;
    int row = 0;
    if (!app_.stack.overlay && programModeLayer(app_.host(), pad, row)) {
        openPadInSampleEdit(app_.host(), pad, row);
        return;
    }
    app_.clearStack();
    app_.host().open(ScreenId::programEdit, {.value = -1});
}

void AppPadKeys::onChopButton() {
    bool const shift = app_.shiftHeld;
    Lock edit(app_.locks_);
    if (shift) {
        cycleTriggerMode();
        return;
    }
    if (app_.modalUp())
        return;
    if (app_.askBeforeLeaving([](App& app) {
            bool const was = app.shiftHeld;
            app.shiftHeld = false;
            app.padKeys.onChopButton();
            app.shiftHeld = was;
        }))
        return;
    bool const onSampleScreen = !app_.stack.pushed() && app_.stack.base() && app_.stack.base()->id() == ScreenId::sampleEdit;
    Pad const* pad = nullptr;
    int row = 0;
    bool const onProgramMode = programModeLayer(app_.host(), pad, row);
    app_.clearStack();
    app_.padUi.muteMode = 0;
    SampleScreenA* screen = sampleScreen();
    if (onSampleScreen && screen) {
        app_.undoBegin(app_.undoNameFor(screen), app_.undoKey(UndoInput::kButton, 0), false);
        screen->sync();
        screen->nav.detachLayer();
        screen->openedFromPad = false;
        screen->setMode(screen->nav.mode == 1 ? 0u : 1u);
        app_.editing = false;
        return;
    }
    if (onProgramMode && screen) {
        openPadInSampleEdit(app_.host(), pad, row);
        if (app_.stack.base() && app_.stack.base()->id() == ScreenId::sampleEdit && screen->nav.mode == 0) {
            app_.undoBegin(app_.undoNameFor(screen), app_.undoKey(UndoInput::kButton, 0), false);
            screen->setMode(1);  // the pad layer stays bound
        }
        return;
    }
    app_.host().open(ScreenId::sampleEdit, {.value = 1, .flag = true});
}

}  // namespace orvl
