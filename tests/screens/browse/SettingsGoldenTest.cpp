// Pictures of the SETTINGS menu, each page (one row being edited), the About
// page with a fixed build stamp, the game menu and both games mid-game.
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/browse/orvl_test_screens_browse --gtest_filter='SettingsGolden*'

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "../FakeScreenHost.h"
#include "FakeSettingsCalls.h"
#include "Golden.h"
#include "TempRoots.h"
#include "screens/browse/Games.h"
#include "screens/browse/SettingsMenu.h"
#include "sequencer/TimeBase.h"

namespace orvl {
namespace {

// Draws one screen off screen at 320 by 240 and returns the picture for a golden comparison. The
// image is created cleared, so a pixel the screen leaves untouched comes out black instead of as
// leftover memory, which would differ between runs.
juce::Image paint(IScreen& screen, bool editing) {
    juce::Image img(juce::Image::RGB, 320, 240, true);
    juce::Graphics g(img);
    screen.draw(g, 320, 240, false, editing);
    return img;
}

// The games' clock: the fixture's own.
struct GameClock final : GameCalls {
    // Stands still unless a test moves it, so a fade or a light measured against it gives the same
    // picture in each run.
    double now = 50000;
    double nowMs() override { return now; }
    void beep(int) override {}
};

struct SettingsGolden : ::testing::Test {
    test::TempRoots roots;
    test::FakeScreenHost host;
    test::FakeSettingsCalls calls;
    GameClock games;
    double& now = games.now;

    // Sets the values before a test builds its screen, so the pictures do not hang on whatever
    // defaults the fakes start with.
    void SetUp() override {
        calls.mute = kMuteEvents;
        calls.thru = true;
        calls.modes = {1, 2, 0};
        calls.save = {true, 10};
        calls.tails = false;
        calls.colours.source = 1;
        calls.usb = {true, false};
        calls.stamp = "2026-11-15 22:46:56";
        host.browser.autoPreview = true;
        host.browser.previewVolume = 80;
        host.nowMs = 77;
    }
};

TEST_F(SettingsGolden, TheMenuAndEachPage) {
    SettingsScreenA menu(host, &calls);
    menu.cursor = 6;
    EXPECT_TRUE(test::matchesGolden(paint(menu, false), "settings-menu"));
    struct Case {
        int group, row;
        bool editing;
        char const* golden;
    };
    Case const cases[] = {
        {SettingsGroupScreenA::kPlayback, 2, true, "settings-playback"},
        {SettingsGroupScreenA::kQLinks, 1, false, "settings-qlinks"},
        {SettingsGroupScreenA::kFileBrowser, 0, true, "settings-file-browser"},  // opens a screen: never editing
        {SettingsGroupScreenA::kProject, 1, true, "settings-project"},
        {SettingsGroupScreenA::kCustomization, 0, false, "settings-customization"},
        {SettingsGroupScreenA::kUsb, 1, false, "settings-usb"},
        {SettingsGroupScreenA::kTextEntry, 0, true, "settings-text-entry"},
        {SettingsGroupScreenA::kAbout, 0, false, "settings-about"},
    };
    // A new page for each case keeps the row and any other page state of one picture out of the
    // next. The trace names the golden that failed.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.golden);
        SettingsGroupScreenA page(host, c.group, &calls);
        page.row = c.row;
        EXPECT_TRUE(test::matchesGolden(paint(page, c.editing), c.golden));
    }
}

TEST_F(SettingsGolden, TheGames) {
    GameMenuScreenA menu(host);
    EXPECT_TRUE(test::matchesGolden(paint(menu, false), "game-menu"));

    BreakoutScreenA b(host, &games);
    for (int n : {0, 1, 2, 17, 18, 40, 63})
        b.bricks[static_cast<std::size_t>(n)] = false;
    // With the clock at 50000 this is 49925, so brick 40, already broken above, was hit 75 ms ago.
    b.hitTime[40] = now - 75;  // fading
    b.score = 123;
    b.level = 2;
    b.lives = 2;
    b.state = BreakoutScreenA::kRunning;
    b.paddleX = 120;
    b.ballX = 180.4;
    b.ballY = 160.6;
    EXPECT_TRUE(test::matchesGolden(paint(b, false), "breakout-mid-game"));
    // The same screen goes on: bricks, score and ball stay as set above, and only the state and
    // the lives differ from the picture before.
    b.state = BreakoutScreenA::kOver;
    b.lives = 0;
    EXPECT_TRUE(test::matchesGolden(paint(b, false), "breakout-game-over"));

    SimonScreenA s(host, &games);
    s.sequence = {3, 7, 12};
    s.best = 2;
    s.state = SimonScreenA::kTurn;
    // Pad 7 is the second step of the sequence. Its light runs until 50100, 100 ms past the fixed
    // clock.
    s.litUntil[7] = now + 100;
    EXPECT_TRUE(test::matchesGolden(paint(s, false), "simon-your-turn"));
}

}  // namespace
}  // namespace orvl
