// PNG goldens of the windows the Main screen opens: the sequence actions
// menu, the loop bars, the tempo window and the metronome page. Remake them
// as Golden.h says, with the test program of this folder.

#include <gtest/gtest.h>

#include <memory>

#include "AppFixture.h"
#include "Golden.h"
#include "screens/ActionsScreen.h"
#include "screens/sequence/MainScreen.h"
#include "screens/sequence/SequenceScreens.h"
#include "screens/sequence/TempoScreen.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace orvl::test {
namespace {

class MainWindowsGolden : public AppTest {
protected:
    static juce::Image picture(IScreen& s, bool editing = false) {
        juce::Image image(juce::Image::RGB, 320, 240, true);
        juce::Graphics g(image);
        s.draw(g, 320, 240, false, editing);
        return image;
    }
};

TEST_F(MainWindowsGolden, Windows) {
    seq().bars = 8;
    seq().loopStart = 2;
    seq().loopEnd = 6;
    openSequenceActions(app->host());
    auto* actions = dynamic_cast<ActionsScreenA*>(app->stack.top());
    ASSERT_NE(actions, nullptr);
    actions->encoder(1);  // "Delete Bars"
    EXPECT_TRUE(matchesGolden(picture(*actions, true), "window-sequence-actions"));

    SequenceLoopScreenA loop(app->host(), app->host(), app->host());
    EXPECT_TRUE(matchesGolden(picture(loop), "window-loop"));

    app->play.setTempoBpm(119.99);
    app->engine().writeStatus();
    TempoScreenA tempo(app->host(), app->host(), app->host(), false);
    tempo.fine = true;
    EXPECT_TRUE(matchesGolden(picture(tempo), "window-tempo"));

    MetroScreenA metro(app->host(), app->host(), app->host());
    metro.row = 3;
    EXPECT_TRUE(matchesGolden(picture(metro), "window-metronome"));
}

}  // namespace
}  // namespace orvl::test
