// The SAMPLE and CHOP keys. Main thread.

#include <algorithm>
#include <cstdio>

#include "app/App.h"
#include "screens/sample/SampleEditOpen.h"
#include "screens/sample/SampleScreen.h"

namespace orvl {

SampleScreenA* AppPadKeys::sampleScreen() const {
    // Null when no such screen exists or it is of another type, so callers test the result before
    // use.
    return dynamic_cast<SampleScreenA*>(host_.baseScreen(ScreenId::sampleEdit));
}

// --- the SAMPLE and CHOP keys ------------------------------------------------------------------------------

void AppPadKeys::onSampleButton() {
    // Read at the press: SHIFT may be up again by the time the question below is answered.
    bool const shift = ui_.shiftHeld;
    Lock edit(locks_);
    if (app_.modalUp())
        return;
    // When the question takes over, this press ends here. The callback runs the whole handler
    // again with SHIFT as it was at the press, then puts the current state back.
    if (app_.askBeforeLeaving([shift](App& app) {
            bool const was = app.ui.shiftHeld;
            app.ui.shiftHeld = shift;
            app.padKeys.onSampleButton();
            app.ui.shiftHeld = was;
        }))
        return;
    ui_.padUi.muteMode = 0;
    if (shift) {
        host_.clearStack();
        host_.goTo(ScreenId::settings);
        return;
    }
    Pad const* pad = nullptr;
    int row = 0;
    if (!app_.stack.overlay && programModeLayer(host_, host_, pad, row)) {
        openPadInSampleEdit(host_, pad, row);
        return;
    }
    host_.clearStack();
    host_.open(ScreenId::programEdit, {.value = -1});
}

void AppPadKeys::onChopButton() {
    bool const shift = ui_.shiftHeld;
    Lock edit(locks_);
    // Handled ahead of the modal check, so SHIFT + CHOP changes the trigger mode even under a
    // modal window.
    if (shift) {
        cycleTriggerMode();
        return;
    }
    if (app_.modalUp())
        return;
    if (app_.askBeforeLeaving([](App& app) {
            bool const was = app.ui.shiftHeld;
            // Only a press without SHIFT gets this far. A SHIFT held while answering would
            // otherwise turn the second run into a trigger mode change.
            app.ui.shiftHeld = false;
            app.padKeys.onChopButton();
            app.ui.shiftHeld = was;
        }))
        return;
    // This and the Program mode test come before clearStack(), which changes the stack they look
    // at.
    bool const onSampleScreen = !stacked() && base() && base()->id() == ScreenId::sampleEdit;
    Pad const* pad = nullptr;
    int row = 0;
    bool const onProgramMode = programModeLayer(host_, host_, pad, row);
    host_.clearStack();
    ui_.padUi.muteMode = 0;
    SampleScreenA* screen = sampleScreen();
    if (onSampleScreen && screen) {
        host_.undoBegin(app_.undoNameFor(screen), host_.undoKey(UndoInput::kButton, 0), false);
        screen->sync();
        screen->nav.detachLayer();
        screen->openedFromPad = false;
        // Mode 1 goes to 0, and any other mode goes to 1.
        screen->setMode(screen->nav.mode == 1 ? 0u : 1u);
        ui_.editing = false;
        return;
    }
    if (onProgramMode && screen) {
        openPadInSampleEdit(host_, pad, row);
        // Opening the pad may not end on the sample screen, so the base screen is tested again; a
        // screen already out of mode 0 is left as it is.
        if (base() && base()->id() == ScreenId::sampleEdit && screen->nav.mode == 0) {
            host_.undoBegin(app_.undoNameFor(screen), host_.undoKey(UndoInput::kButton, 0), false);
            screen->setMode(1);  // the pad layer stays bound
        }
        return;
    }
    host_.open(ScreenId::sampleEdit, {.value = 1, .flag = true});
}

}  // namespace orvl
