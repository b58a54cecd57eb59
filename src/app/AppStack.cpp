// The base screen, the stack of screens over it, and the shortcuts that open
// the mixer and the small windows. Main thread.

#include <cstdio>
#include <utility>

#include "app/App.h"
#include "platform/Log.h"
#include "plugins/FxCatalog.h"
#include "screens/mixer/RejectedEffects.h"
#include "screens/program/PluginProgramScreen.h"
#include "screens/program/ProgramModeScreen.h"

namespace orvl {

namespace {

// Changes the base screen and opens windows over it. A change of base runs through goTo, which
// settles the held pads, pad bank and chosen program around the switch and notes the screen being
// left, so that backToPreviousMode can return there. The openers take the lock themselves before
// they touch the stack or the host, while goTo, clearStack and backToPreviousMode leave locking to
// their caller.
constexpr ScreenId kMain = ScreenId::main, kSampleEdit = ScreenId::sampleEdit, kTempo = ScreenId::tempo,
                   kMixer = ScreenId::mixer, kNextSequence = ScreenId::nextSequence, kMetro = ScreenId::metronome,
                   kSequenceLoop = ScreenId::sequenceLoop;

}  // namespace

void App::goTo(ScreenId id) {
    IScreen* const next = stack.baseOf(id);
    if (!next) return;
    IScreen* const current = stack.base();
    if (current && current->id() == ScreenId::padPerform && id != ScreenId::padPerform) {
        // Every held pad-perform note ends (ppUpAll queues the engine's release).
        padKeys.ppUpAll();
    }
    // Showing the current base again leaves prevMode alone; otherwise the way back would lead to
    // the same screen.
    if (current && current != next) stack.prevMode = current->id();
    bool const fromSampleEdit = current && current->id() == kSampleEdit;
    if (id == kSampleEdit && !fromSampleEdit) {
        ui.screenUi.savedPadBank = ui.padBank;
    } else if (fromSampleEdit && id != kSampleEdit && ui.screenUi.savedPadBank >= 0) {
        // The bank saved on entering the sample editor comes back on leaving it, and -1 then marks
        // that nothing is saved.
        ui.padBank = ui.screenUi.savedPadBank;
        ui.screenUi.savedPadBank = -1;
        if (MainLink* link = mainLink()) link->setPadBank(ui.padBank & 7);
        if (id != kMain) next->padBank();
    }
    stack.show(next);
    if (id == kSampleEdit) ui.padUi.sixteenLevels = false;
    // The program picked on the program screens stays while a screen of that mode or the sample editor is shown.
    ModeGroup const group = stack.registry().baseInfo(id).group;
    if (group != ModeGroup::program && group != ModeGroup::sample)
        ui.chosenProgramId = 0;
}

// goTo overwrites prevMode with the screen just left, so it is reset to main afterwards. From the
// mixer with sampleEdit remembered, the first call shows sampleEdit and a second one shows main
// instead of bouncing back to the mixer.
void App::backToPreviousMode() {
    clearStack();
    goTo(stack.base() && stack.prevMode == stack.base()->id() ? kMain : stack.prevMode);
    stack.prevMode = ScreenId::main;
}

void App::clearStack() {
    stack.closeOverlay();
    stack.dropStacked();
    ui.editing = false;
}

// A running sample recording blocks like a modal window, although it happens on a base screen.
bool App::modalUp() const {
    return stack.anyModal() || (stack.base() && stack.base()->id() == ScreenId::sampleRecord && sampleRecording());
}

void App::openMixer(MixPage page, bool mainComp) {
    Lock edit(locks_);
    if (modalUp()) return;
    ui.padUi.muteMode = false;
    clearStack();
    goTo(kMixer);
    if (!stack.baseOf(kMixer)) return;  // no mixer screen to show
    // Opened after goTo, so the mixer is already the base when the page and flag reach it.
    host().open(kMixer, {.value = static_cast<int>(page), .flag = mainComp});  // the mixer shows the page
}

void App::openFxBrowse(FxSlotNav& slotNav, int unused) {
    Lock edit(locks_);
    host().open(kOpenFxBrowse, &slotNav, {.value = unused});
}

void App::showRejectedEffects() {
    std::vector<FxCatalog::ScanResult> const& refused = FxCatalog::get().refused;
    if (refused.empty()) return;
    Lock edit(locks_);
    stack.openOverlay(rejectedEffectsMessage(refused));
    logLine("plugins: %zu not loaded, listed on the screen", refused.size());
}

void App::openFxPresets(FxSlotNav& slotNav, int unused) {
    Lock edit(locks_);
    host().open(kOpenFxPresets, &slotNav, {.value = unused});
}

void App::openInstrumentEdit() {
    Lock edit(locks_);
    // The qualified name is needed: a plain call would find this member function, which hides the
    // free one.
    orvl::openInstrumentEdit(host());
}

void App::openPadFx(int fx) {
    Lock edit(locks_);
    if (ProgramModeScreenA* screen = programScreen())
        orvl::openPadFx(host(), screen->nav, fx);
}

void App::openTempoWindow(bool closeOnSoftKeyUp) {
    Lock edit(locks_);
    if (modalUp()) return;
    // A tempo window already on top stays as it is, so a repeated shortcut does not stack a second
    // one.
    if (IScreen* top = stack.top(); top && top->id() == kTempo) return;
    host().open(kTempo, {.flag = closeOnSoftKeyUp});
}

void App::openNextSequence() {
    Lock edit(locks_);
    if (!stack.base()) return;
    host().open(kNextSequence);
}

void App::openSequenceLoop() {
    Lock edit(locks_);
    if (!project_.findSequence(ui.currentSequenceId)) return;
    stack.closeOverlay();
    if (IScreen* top = stack.top(); top && top->id() == kSequenceLoop) return;
    host().open(kSequenceLoop);
}

void App::openMetro() {
    Lock edit(locks_);
    stack.closeOverlay();
    if (IScreen* top = stack.top(); top && top->id() == kMetro) return;
    host().open(kMetro);
}

}  // namespace orvl
