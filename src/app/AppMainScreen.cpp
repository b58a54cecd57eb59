// The Main screen as the App builds and reads it: its model joined to the
// frame, step recording and the pad bank.

#include <algorithm>
#include <memory>

#include "app/App.h"
#include "screens/sequence/MainScreen.h"

namespace orvl {

MainScreenA* App::mainScreen() const {
    auto const it = screenMap.find(ScreenId::main);
    return it == screenMap.end() ? nullptr : dynamic_cast<MainScreenA*>(it->second.get());
}

MainLink* App::mainLink() const {
    if (mainLinkStandIn)
        return mainLinkStandIn.get();
    auto const it = screenMap.find(ScreenId::main);
    return it == screenMap.end() ? nullptr : dynamic_cast<MainLink*>(it->second.get());
}

void App::buildMainScreen() {
    std::unique_ptr<IScreen> screen = host().screens().makeBase(ScreenId::main, host());
    // Shown by goTo(ScreenId::main); a rebuilt screen takes the place of the one shown.
    IScreen* const made = screen.get();
    IScreen* const old = screenMap.count(ScreenId::main) ? screenMap[ScreenId::main].get() : nullptr;
    screenMap[ScreenId::main] = std::move(screen);
    if (old && baseScreen == old)
        baseScreen = made;
}

// The timing-correct and note-repeat block comes from the Main screen's settings in padParams.
void App::fillMainParams(EngineParams& p) const {
    if (mainScreen())
        p.noMainScreen = 0;
}

void App::reselectMainAfterUndo(int track) {
    MainScreenA* m = mainScreen();
    if (!m)
        return;
    m->timeSigGesture.valid = false;  // the next Time Sig turn starts from the sequence as undone
    int const pos = std::max(0, [&] {
        for (std::size_t i = 0; i < project_.sequences.size(); ++i)
            if (project_.sequences[i].id == currentSequenceId)
                return static_cast<int>(i);
        return 0;
    }());
    m->nav.select(pos, track);
}

void App::moveNow(std::uint32_t tick) {
    {
        ReadLock hold(locks_);
        nowTick = tick;
        // The frame holds the shown position until the engine reports this tick.
        screenUi.pendingLocate = tick;
        screenUi.locateWaitFrames = 0;
    }
    eng([tick](App& app) { app.sequencer_.locate(tick, tick); });
}

}  // namespace orvl
