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

void App::reselectMainAfterUndo(int track) {
    MainScreenA* m = mainScreen();
    if (!m)
        return;
    m->timeSigGesture.valid = false;  // the next Time Sig turn starts from the sequence as undone
    int const pos = std::max(0, [&] {
        for (std::size_t i = 0; i < project_.sequences.size(); ++i)
            if (project_.sequences[i].id == ui.currentSequenceId)
                return static_cast<int>(i);
        return 0;
    }());
    m->nav.select(pos, track);
}

}  // namespace orvl
