#include "screens/sequence/Install.h"

#include <memory>

#include "screens/ScreenHost.h"
#include "screens/ScreenRegistry.h"
#include "screens/sequence/GridScreen.h"
#include "screens/sequence/MainScreen.h"
#include "screens/sequence/SequenceScreens.h"
#include "screens/sequence/SongScreen.h"
#include "screens/sequence/StepScreen.h"
#include "screens/sequence/TrackPick.h"

namespace orvl {

namespace {

// The Main screen, with Step Edit and Grid Edit joined to its navigation
// (they are made before it, and a rebuilt Main screen joins them again).
std::unique_ptr<IScreen> makeJoinedMainScreen(ScreenHost& host) {
    std::unique_ptr<MainScreenA> screen = makeMainScreen(host);
    if (auto* step = dynamic_cast<StepScreenA*>(host.baseScreen(ScreenId::stepEdit))) {
        step->main = screen->stepLink.get();
        step->drawPickPage = [&host](juce::Graphics& g, int w, int h, int bank) {
            trackpick::draw(g, w, h, "Tap a pad to select a track", trackpick::cells(host, host, bank));
        };
        step->currentPad = [&host] { return host.selectedPad(); };  // the last pad played or picked, on any screen
    }
    if (auto* grid = dynamic_cast<GridScreenA*>(host.baseScreen(ScreenId::gridEdit)))
        grid->main = screen->gridLink.get();
    return screen;
}

}  // namespace

void installSequenceScreens(ScreenRegistry& registry) {
    addSequenceWindows(registry);
    registry.setUndoName(ScreenId::tempo, "Edit Sequence");
    registry.setUndoName(ScreenId::nextSequence, "Edit Sequence");
    registry.setUndoName(ScreenId::trackEdit, "Edit Track");
    // Step Edit (on the track with the most notes until it follows the current track), Grid Edit, the Song screen.
    BaseInfo const events{.group = ModeGroup::sequence, .undoName = "Edit Events"};
    registry.setBase(ScreenId::stepEdit, [](ScreenHost& host) { return std::make_unique<StepScreenA>(host); }, events);
    registry.setBase(ScreenId::gridEdit, [](ScreenHost& host) { return std::make_unique<GridScreenA>(host); }, events);
    registry.setBase(
        ScreenId::song,
        [](ScreenHost& host) {
            auto song = std::make_unique<SongScreenA>(host);
            song->songNext = [&host] { host.songNext(); };
            song->songSudden = [&host] { host.songSudden(); };
            return song;
        },
        {.group = ModeGroup::sequence, .undoName = "Edit Song"});
    // The Main screen follows the armed track: it is made once that is picked.
    registry.setBase(ScreenId::main, makeJoinedMainScreen,
                     {.group = ModeGroup::sequence, .undoName = "Edit Sequence", .late = true});
}

}  // namespace orvl
