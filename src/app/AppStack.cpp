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

constexpr ScreenId kMain = ScreenId::main, kSampleEdit = ScreenId::sampleEdit, kTempo = ScreenId::tempo,
                   kMixer = ScreenId::mixer, kNextSequence = ScreenId::nextSequence, kMetro = ScreenId::metronome,
                   kSequenceLoop = ScreenId::sequenceLoop;

}  // namespace

void App::goTo(ScreenId id) {
    auto const it = screenMap.find(id);
    if (it == screenMap.end() || !it->second) return;
    IScreen* const next = it->second.get();
    IScreen* const current = baseScreen;
    if (current && current->id() == ScreenId::padPerform && id != ScreenId::padPerform) {
        // Every held pad-perform note ends (ppUpAll queues the engine's release).
        padKeys.ppUpAll();
    }
    if (current && current != next) ui.screenUi.prevMode = current->id();
    bool const fromSampleEdit = current && current->id() == kSampleEdit;
    if (id == kSampleEdit && !fromSampleEdit) {
        ui.screenUi.savedPadBank = ui.padBank;
    } else if (fromSampleEdit && id != kSampleEdit && ui.screenUi.savedPadBank >= 0) {
        ui.padBank = ui.screenUi.savedPadBank;
        ui.screenUi.savedPadBank = -1;
        if (MainLink* link = mainLink()) link->setPadBank(ui.padBank & 7);
        if (id != kMain) next->padBank(host());
    }
    if (next != current) next->shown();
    baseScreen = next;
    ui.editing = false;
    if (screenStack.empty()) next->setShift(ui.shiftHeld);
    if (id == kSampleEdit) ui.padUi.sixteenLevels = false;
    if (id != ScreenId::programEdit && id != kSampleEdit && id != ScreenId::pluginProgram && id != ScreenId::midiProgram)
        ui.chosenProgramId = 0;
}

void App::backToPreviousMode() {
    closeOverlay();
    while (!screenStack.empty()) {
        std::unique_ptr<IScreen> gone = std::move(screenStack.back());
        screenStack.pop_back();
    }
    ui.editing = false;
    goTo(baseScreen && ui.screenUi.prevMode == baseScreen->id() ? kMain : ui.screenUi.prevMode);
    ui.screenUi.prevMode = ScreenId::main;
}

void App::clearStack() {
    closeOverlay();
    while (!screenStack.empty()) {
        // Off the stack before it is destroyed, top first.
        std::unique_ptr<IScreen> gone = std::move(screenStack.back());
        screenStack.pop_back();
    }
    ui.editing = false;
}

bool App::modalUp() const {
    for (auto const& s : screenStack)
        if (s->modal()) return true;
    return baseScreen && baseScreen->id() == ScreenId::sampleRecord && sampleRecording();
}

void App::openMixer(MixPage page, bool mainComp) {
    Lock edit(locks_);
    if (modalUp()) return;
    ui.padUi.muteMode = false;
    clearStack();
    goTo(kMixer);
    if (!screenMap[kMixer]) return;  // no mixer screen to show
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
    openOverlay(rejectedEffectsMessage(refused));
    logLine("plugins: %zu not loaded, listed on the screen", refused.size());
}

void App::openFxPresets(FxSlotNav& slotNav, int unused) {
    Lock edit(locks_);
    host().open(kOpenFxPresets, &slotNav, {.value = unused});
}

void App::openInstrumentEdit() {
    Lock edit(locks_);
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
    if (IScreen* top = topScreen(); top && top->id() == kTempo) return;
    host().open(kTempo, {.flag = closeOnSoftKeyUp});
}

void App::openNextSequence() {
    Lock edit(locks_);
    if (!baseScreen) return;
    host().open(kNextSequence);
}

void App::openSequenceLoop() {
    Lock edit(locks_);
    if (!project_.findSequence(ui.currentSequenceId)) return;
    closeOverlay();
    if (IScreen* top = topScreen(); top && top->id() == kSequenceLoop) return;
    host().open(kSequenceLoop);
}

void App::openMetro() {
    Lock edit(locks_);
    closeOverlay();
    if (IScreen* top = topScreen(); top && top->id() == kMetro) return;
    host().open(kMetro);
}

}  // namespace orvl
