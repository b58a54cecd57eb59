// The Main screen as the App builds and reads it: its model joined to the
// frame, step recording and the pad bank, and Step Edit, Grid Edit and the
// Song screen joined to it.

#include <algorithm>
#include <memory>
#include <optional>

#include "app/App.h"
#include "screens/sequence/GridScreen.h"
#include "screens/sequence/MainScreen.h"
#include "screens/sequence/SongScreen.h"
#include "screens/sequence/StepScreen.h"
#include "screens/sequence/TrackPick.h"

namespace orvl {

MainScreenA* App::mainScreen() const {
    auto const it = screenMap.find(ScreenId::main);
    return it == screenMap.end() ? nullptr : dynamic_cast<MainScreenA*>(it->second.get());
}

void App::buildMainScreen() {
    std::unique_ptr<MainScreenA> screen = makeMainScreen(host());
    stepPosition = [this]() -> std::optional<StepPosition> {
        MainScreenA const* m = mainScreen();
        if (!m)
            return std::nullopt;
        return StepPosition{m->nav.timeCorrect, m->nav.cursorTick};
    };
    stepNow = [this](int n) {
        if (MainScreenA* m = mainScreen())
            m->nav.stepNow(n);
    };
    // The frame's and the pad bank's way into the model; looked up each time, as the screen can be rebuilt.
    mainLink.sequenceIndex = [this] {
        MainScreenA const* m = mainScreen();
        return m ? m->nav.seqIndex : -1;
    };
    mainLink.selectSequence = [this](int index, int track) {
        if (MainScreenA* m = mainScreen())
            m->nav.select(index, track);  // fires the arm hook
    };
    mainLink.setPosition = [this](double tick, double) {
        // followPlay makes the step number from the tick on the same grid the frame used.
        if (MainScreenA* m = mainScreen())
            m->nav.followPlay(static_cast<std::uint32_t>(std::clamp(tick, 0.0, 4294967295.0)));
    };
    mainLink.noteIndex = [this] {
        MainScreenA const* m = mainScreen();
        return m ? m->nav.timeCorrect : 0;
    };
    mainLink.setPadBank = [this](int bank) {
        if (MainScreenA* m = mainScreen())
            m->nav.padBank = bank & 7;
    };
    // Shown by goTo(ScreenId::main); a rebuilt screen takes the place of the one shown.
    MainScreenA* const made = screen.get();
    IScreen* const old = screenMap.count(ScreenId::main) ? screenMap[ScreenId::main].get() : nullptr;
    screenMap[ScreenId::main] = std::move(screen);
    if (old && baseScreen == old)
        baseScreen = made;
    if (auto it = screenMap.find(ScreenId::stepEdit); it != screenMap.end())
        if (auto* step = dynamic_cast<StepScreenA*>(it->second.get())) {
            step->main = made->stepLink.get();
            step->drawPickPage = [this](juce::Graphics& g, int w, int h, int bank) {
                trackpick::draw(g, w, h, "Tap a pad to select a track", trackpick::cells(host(), bank));
            };
            step->currentPad = [this] { return selectedPad; };  // the last pad played or picked, on any screen
        }
    if (auto it = screenMap.find(ScreenId::song); it != screenMap.end())
        if (auto* song = dynamic_cast<SongScreenA*>(it->second.get())) {
            song->songNext = [this] { songNext(); };
            song->songSudden = [this] { songSudden(); };
        }
    if (auto it = screenMap.find(ScreenId::gridEdit); it != screenMap.end())
        if (auto* grid = dynamic_cast<GridScreenA*>(it->second.get()))
            grid->main = made->gridLink.get();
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
        pendingLocate = tick;
        locateWaitFrames = 0;
    }
    eng([tick](App& app) { app.sequencer_.locate(tick, tick); });
}

}  // namespace orvl
