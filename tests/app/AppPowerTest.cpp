/*
 * Exercises the path from the power key to switching off. A press opens the SHUTDOWN overlay and
 * soft key 2 answers it. With a save on the stack the answer only sets powerOffPending, and a
 * later renderFrame either completes the shutdown or, if powerOffCancel is set, drops it. The
 * tests set that mark by hand in place of a failing job.
 */
#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "FakeScreens.h"
#include "platform/Power.h"

namespace orvl::test {
namespace {

// The power actions write what ran into `journal` instead of switching anything off.
class AppPowerTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The hooks outlive a test and the replacements capture this fixture, so the originals are
        // kept for TearDown.
        savedHook = Power::hook();
        savedPre = Power::preShutdown();
        Power::preShutdown() = [this] { journal.push_back("preShutdown"); };
        Power::hook() = [this] { journal.push_back("powerOff"); };
        app->stack.putBase(ScreenId(0), std::make_unique<EditScreen>(0));
        app->goTo(ScreenId::main);
    }
    void TearDown() override {
        // The app goes first, so anything its destruction triggers still meets the journal hooks.
        app.reset();
        Power::hook() = savedHook;
        Power::preShutdown() = savedPre;
    }
    // The picture is thrown away; tests call this because drawing a frame also moves a waiting
    // shutdown along.
    void frame() {
        juce::Image image(juce::Image::RGB, 320, 240, true);
        juce::Graphics g(image);
        app->renderFrame(g, 320, 240);
    }
    // The power key, then SHUT DOWN.
    void shutDown() {
        app->onPowerButton();
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(app->stack.overlay);
        EXPECT_EQ(app->stack.overlay->model.title, "SHUTDOWN");
        EXPECT_EQ(app->stack.overlay->model.softKeys[2], "SHUT DOWN");
        app->onSoftKey(2);
    }
    // No save runs: a screen with id 46 on the stack is what makes the shutdown wait, and popping
    // it ends the wait.
    void startSave() { app->stack.push(std::make_unique<EditScreen>(46)); }
    bool noticeShown() const {
        return app->notice() && app->notice()->title == "Shutting down" &&
               app->notice()->text == "Finishing the save first.";
    }

    std::vector<std::string> journal;
    std::function<void()> savedHook, savedPre;
};

TEST_F(AppPowerTest, NothingRunningPowersOffAtOnce) {
    // Started first so that state 0 below shows the shutdown stopped the transport.
    app->play.transportPlay();
    shutDown();
    EXPECT_EQ(journal, (std::vector<std::string>{"preShutdown", "powerOff"}));
    EXPECT_EQ(app->transport().state, 0);
    EXPECT_FALSE(app->stack.overlay);
}

TEST_F(AppPowerTest, CancelAsksNothingMore) {
    app->onPowerButton();
    app->onSoftKey(0);
    EXPECT_FALSE(app->stack.overlay);
    frame();
    EXPECT_TRUE(journal.empty());
}

TEST_F(AppPowerTest, WaitsForTheSaveThenPowersOff) {
    startSave();
    shutDown();
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(app->ui.screenUi.powerOffPending);
    EXPECT_TRUE(noticeShown());
    frame();
    frame();
    EXPECT_TRUE(journal.empty()) << "the save is still on the stack";
    app->stack.pop();
    frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"preShutdown", "powerOff"}));
    EXPECT_FALSE(app->ui.screenUi.powerOffPending);
}

TEST_F(AppPowerTest, AFailedSaveKeepsTheUnitOn) {
    startSave();
    shutDown();
    // Set before the pop, since the next frame without the save would otherwise power off.
    app->ui.screenUi.powerOffCancel = true;  // the job failed and shows why
    app->stack.pop();
    frame();
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(app->ui.screenUi.powerOffPending);
    EXPECT_FALSE(app->ui.screenUi.powerOffCancel);
    EXPECT_FALSE(noticeShown());
    EXPECT_TRUE(app->notice()->title.empty());
}

TEST_F(AppPowerTest, AFailureWhileAskingMakesTheFirstAnswerOnlyClearIt) {
    app->onPowerButton();
    frame();  // the question is open: the mark is kept
    app->ui.screenUi.powerOffCancel = true;
    frame();
    EXPECT_TRUE(app->ui.screenUi.powerOffCancel);
    // This answer uses up the mark; only the second shutDown() reaches the journal.
    app->onSoftKey(2);
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(app->ui.screenUi.powerOffCancel);
    shutDown();
    EXPECT_EQ(journal, (std::vector<std::string>{"preShutdown", "powerOff"}));
}

TEST_F(AppPowerTest, FramesDropAStaleFailureMark) {
    // Left in place, the mark would make the next SHUT DOWN only clear it.
    app->ui.screenUi.powerOffCancel = true;
    frame();
    EXPECT_FALSE(app->ui.screenUi.powerOffCancel) << "no question open, nothing waiting";
}

TEST_F(AppPowerTest, ASecondPressCancelsTheWaitAndAsksAgain) {
    startSave();
    shutDown();
    ASSERT_TRUE(app->ui.screenUi.powerOffPending);
    // The press drops the pending request before asking again, so the pop and frame below have
    // nothing to carry out.
    app->onPowerButton();
    EXPECT_FALSE(app->ui.screenUi.powerOffPending);
    EXPECT_FALSE(noticeShown());
    ASSERT_TRUE(app->stack.overlay);
    EXPECT_EQ(app->stack.overlay->model.title, "SHUTDOWN");
    app->stack.pop();
    frame();
    EXPECT_TRUE(journal.empty()) << "the cancelled wait does not power off by itself";
}

}  // namespace
}  // namespace orvl::test
