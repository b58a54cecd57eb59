// The System page's core key through the App: the count cycles, the live
// engine's helpers follow from its next block, and "audio-cores.txt" holds
// the count, which the next start gives the engine again.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "AppFixture.h"
#include "screens/browse/SettingsMenu.h"
#include "screens/browse/SystemPage.h"
#include "settings/Storage.h"

namespace orvl::test {
namespace {

std::string readAll(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class AppSystemPage : public AppTest {
protected:
    // The System entry of the SETTINGS menu pushed, as the user opens the page.
    void openSystemPage(bool editing) {
        app->goTo(ScreenId::settings);
        auto* menu = dynamic_cast<SettingsScreenA*>(app->stack.top());
        ASSERT_NE(menu, nullptr);
        menu->cursor = 9;
        app->ui.editing = editing;
        menu->push();
    }
};

TEST_F(AppSystemPage, CoresCycleIntoTheEngineAndTheFile) {
    EXPECT_EQ(app->prefs.audioCores, 3);
    EXPECT_EQ(app->sampler().jobHelpers, 2);
    openSystemPage(true);
    EXPECT_FALSE(app->ui.editing);
    ASSERT_NE(dynamic_cast<SystemScreenA*>(app->stack.top()), nullptr);
    struct Step {
        int cores, helpers;
    };
    Step const steps[] = {{1, 0}, {2, 1}, {3, 2}, {1, 0}};
    for (Step const& s : steps) {
        app->onSoftKey(1);
        app->onSoftKeyUp(1);
        EXPECT_EQ(app->prefs.audioCores, s.cores);
        EXPECT_EQ(app->prefs.audioWorkers, s.helpers);
        EXPECT_EQ(app->sampler().jobHelpers, s.helpers);
        EXPECT_EQ(readAll(storage::audioCoresPath()), "cores=" + std::to_string(s.cores) + "\n");
    }
    ASSERT_NE(app->stack.top(), nullptr);
    EXPECT_EQ(app->stack.top()->id(), ScreenId::settings);
    app->onSoftKey(0);  // BACK
    EXPECT_FALSE(app->stack.pushed());

    // A new start reads the count and gives the engine its helpers.
    app.reset();
    make(smallProject());
    EXPECT_EQ(app->prefs.audioCores, 1);
    EXPECT_EQ(app->sampler().jobHelpers, 0);
}

TEST_F(AppSystemPage, WithTheEngineOnItsOwnThreadTheHelpersChangeAtItsNextBlock) {
    app->startAsyncEngine();
    app->publish();
    openSystemPage(false);
    ASSERT_NE(dynamic_cast<SystemScreenA*>(app->stack.top()), nullptr);
    app->onSoftKey(1);  // 3 -> 1
    EXPECT_EQ(app->prefs.audioCores, 1);
    EXPECT_EQ(app->sampler().jobHelpers, 2) << "the audio side has not run yet";
    tAudioThread = true;
    app->engine().advance(64, 48000);
    tAudioThread = false;
    EXPECT_EQ(app->sampler().jobHelpers, 0);
}

}  // namespace
}  // namespace orvl::test
