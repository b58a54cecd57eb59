// PNG goldens of the track pick page as the App draws it over Step Edit (after
// a 500 ms hold of the first soft key) and over Grid Edit (switched to tracks
// by a tap, then a track picked during the hold). Remake them as Golden.h says.

#include <gtest/gtest.h>

#include "PanelKeys.h"
#include "Golden.h"
#include "screens/sequence/GridScreen.h"
#include "screens/sequence/StepScreen.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace orvl::test {
namespace {

class TrackPickGolden : public PanelKeys {
protected:
    void SetUp() override {
        PanelKeys::SetUp();
        Sequence& s = seq();
        s.bars = 2;
        for (char const* name : {"Keys", "", "Perc"}) {  // the unnamed one shows its number
            Track& t = s.tracks.emplace_back();
            t.id = project->newId();
            t.name = name;
        }
        NoteEvent n;
        n.d = 240;
        for (std::uint32_t t : {0u, 480u, 960u}) {
            n.t = t;
            s.tracks[0].events.push_back(n);
        }
        frame();
    }
};

TEST_F(TrackPickGolden, OverStepEditAfterAHalfSecondHold) {
    toSequenceScreen(1);
    auto& step = static_cast<StepScreenA&>(*app->stack.baseOf(ScreenId(1)));
    app->onSoftKey(0);
    clock.advanceMillis(400);
    frame();
    EXPECT_FALSE(step.pickPageShown(app->millis(), false));
    clock.advanceMillis(100);
    ASSERT_TRUE(step.pickPageShown(app->millis(), false));
    EXPECT_TRUE(matchesGolden(picture(), "pick-step"));
    app->onSoftKeyUp(0);
    EXPECT_FALSE(step.pickPageShown(app->millis(), false));  // a long hold does not latch
}

TEST_F(TrackPickGolden, OverGridEditAfterAPickDuringTheHold) {
    toSequenceScreen(21);
    auto& grid = static_cast<GridScreenA&>(*app->stack.baseOf(ScreenId(21)));
    soft(0);  // a tap: the page picks tracks
    ASSERT_TRUE(grid.pickTracks);
    app->onSoftKey(0);
    frame();
    app->padKeys.padDown(3, 100, false, 0);  // track 4, at once: the page shows
    app->padKeys.padUp(3, false);
    EXPECT_EQ(app->ui.currentTrack, 3);
    EXPECT_TRUE(std::as_const(seq().tracks[0]).events.size() == 3 && seq().tracks[3].events.empty());
    EXPECT_TRUE(matchesGolden(picture(), "pick-grid"));
    app->onSoftKeyUp(0);
    frame();
    EXPECT_TRUE(grid.pickTracks);
}

}  // namespace
}  // namespace orvl::test
