// The Main screen as the App builds and reads it: its model joined to the
// frame, step recording and the pad bank.

#include <algorithm>
#include <memory>

#include "app/App.h"
#include "screens/sequence/MainScreen.h"

namespace orvl {

MainScreenA* App::mainScreen() const { return stack.baseAs<MainScreenA>(ScreenId::main); }

MainLink* App::mainLink() const {
    if (mainLinkStandIn)
        return mainLinkStandIn.get();
    return stack.baseAs<MainLink>(ScreenId::main);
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
