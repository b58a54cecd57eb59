// The base screen, the stack of screens over it, and the shortcuts that open
// the mixer and the small windows. Main thread.

#include <utility>

#include "app/App.h"
#include "app/SequenceScreens.h"
#include "app/TempoScreen.h"

namespace orvl {

namespace {

constexpr ScreenId kMain = 0, kSampleEdit = 3, kTempo = 15, kMixer = 20, kNextSequence = 33, kMetro = 36,
                   kSequenceLoop = 53;

}  // namespace

void App::goTo(ScreenId id) {
    auto const it = screenMap.find(id);
    if (it == screenMap.end() || !it->second) return;
    IScreen* const next = it->second.get();
    IScreen* const current = baseScreen;
    if (current && current->id() == 30 && id != 30) {
        // Every held pad-perform note ends (ppUpAll queues the engine's release).
        ppUpAll();
    }
    if (current && current != next) prevMode = current->id();
    bool const fromSampleEdit = current && current->id() == kSampleEdit;
    if (id == kSampleEdit && !fromSampleEdit) {
        savedPadBank = padBank;
    } else if (fromSampleEdit && id != kSampleEdit && savedPadBank >= 0) {
        padBank = savedPadBank;
        savedPadBank = -1;
        if (mainLink.setPadBank) mainLink.setPadBank(padBank & 7);
        if (id != kMain) next->padBank(*this);
    }
    if (next != current) next->shown();
    baseScreen = next;
    editing = false;
    if (screenStack.empty()) next->setShift(shiftHeld);
    if (id == kSampleEdit) sixteenLevels = false;
    if (id != 2 && id != kSampleEdit && id != 22 && id != 23) chosenProgramId = 0;
}

void App::backToPreviousMode() {
    closeOverlay();
    while (!screenStack.empty()) {
        std::unique_ptr<IScreen> gone = std::move(screenStack.back());
        screenStack.pop_back();
    }
    editing = false;
    goTo(baseScreen && prevMode == baseScreen->id() ? kMain : prevMode);
    prevMode = 0;
}

void App::clearStack() {
    closeOverlay();
    while (!screenStack.empty()) {
        // Off the stack before it is destroyed, top first.
        std::unique_ptr<IScreen> gone = std::move(screenStack.back());
        screenStack.pop_back();
    }
    editing = false;
}

bool App::modalUp() const {
    for (auto const& s : screenStack)
        if (s->modal()) return true;
    return baseScreen && baseScreen->id() == 28 && sampleRecording();
}

void App::openMixer(MixPage page, bool mainComp) {
    Lock edit(locks_);
    if (modalUp()) return;
    muteMode = false;
    clearStack();
    goTo(kMixer);
    if (!screenMap[kMixer]) return;  // no mixer screen to show
    if (showMixerPage) showMixerPage(*this, page, mainComp);
}

std::unique_ptr<IScreen> App::makeSmallWindow(App& app, ScreenId id, bool closeOnSoftKeyUp) {
    switch (id) {
    case kTempo: return std::make_unique<TempoScreenA>(app, closeOnSoftKeyUp);
    case kMetro: return std::make_unique<MetroScreenA>(app);
    case kNextSequence: return std::make_unique<NextSequenceScreenA>(app.topScreen());
    case kSequenceLoop: return std::make_unique<SequenceLoopScreenA>(app);
    default: return nullptr;
    }
}

void App::openTempoWindow(bool closeOnSoftKeyUp) {
    Lock edit(locks_);
    if (modalUp()) return;
    if (IScreen* top = topScreen(); top && top->id() == kTempo) return;
    if (makeWindow)
        if (std::unique_ptr<IScreen> w = makeWindow(*this, kTempo, closeOnSoftKeyUp))
            pushScreen(std::move(w));
}

void App::openNextSequence() {
    Lock edit(locks_);
    if (!baseScreen) return;
    if (makeWindow)
        if (std::unique_ptr<IScreen> w = makeWindow(*this, kNextSequence, false))
            pushScreen(std::move(w));
}

void App::openSequenceLoop() {
    Lock edit(locks_);
    if (!project_.findSequence(currentSequenceId)) return;
    closeOverlay();
    if (IScreen* top = topScreen(); top && top->id() == kSequenceLoop) return;
    if (makeWindow)
        if (std::unique_ptr<IScreen> w = makeWindow(*this, kSequenceLoop, false))
            pushScreen(std::move(w));
}

void App::openMetro() {
    Lock edit(locks_);
    closeOverlay();
    if (IScreen* top = topScreen(); top && top->id() == kMetro) return;
    if (makeWindow)
        if (std::unique_ptr<IScreen> w = makeWindow(*this, kMetro, false))
            pushScreen(std::move(w));
}

}  // namespace orvl
