/*
 * Checks what the app does around each frame: when it asks for one, and what a frame carries out
 * besides drawing, such as a waiting program change, a locate, the freeing of old pool maps, pad
 * colours and the next message. Most tests set up a state, call frame and read wantsRedraw or the
 * fields the frame changed; time moves only when a test moves the clock. StoppedMoveLoop goes
 * through the main loop instead and looks at whether each pass drew a frame.
 */
#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AppFixture.h"
#include "EntryLoopRig.h"
#include "FakeScreens.h"
#include "app/PanelRoutes.h"
#include "screens/sequence/MainScreen.h"
#include "screens/sequence/StepEditView.h"
#include "screens/sequence/StepScreen.h"
#include "sequencer/TimeBase.h"
#include "ui/TextFit.h"

namespace orvl::test {
namespace {

class AppFrameTest : public AppTest {
protected:
    void SetUp() override {
        Project p = smallProject();
        p.addSequence("Two");
        p.addSequence("Three");
        make(std::move(p));
        auto main = std::make_unique<EditScreen>(0, &log);
        mainScreen = main.get();
        app->stack.putBase(ScreenId(0), std::move(main));
        app->goTo(ScreenId::main);
        MainLinkStandIn& link = mainLinkStandIn(*app);
        link.sequenceIndexFn = [this] { return mainSequence; };
        link.selectSequenceFn = [this](int index, int track) {
            mainSequence = index;
            log.push_back("select " + std::to_string(index) + " " + std::to_string(track));
        };
        link.noteIndexFn = [] { return 3; };  // 1/16: 240 ticks a step
        link.setPositionFn = [this](double tick, double step) { shown = {tick, step}; };
        frame();  // the start's own redraw reasons are done with
        log.clear();
    }
    // The app's screen and link point into this class's log and fields, which go before the base
    // class's app does; the app is therefore destroyed first.
    void TearDown() override { app.reset(); }
    void frame() {
        juce::Image image(juce::Image::RGB, 320, 240, true);
        juce::Graphics g(image);
        app->renderFrame(g, 320, 240);
    }

    EditScreen* mainScreen = nullptr;
    int mainSequence = 0;
    std::pair<double, double> shown{-1, -1};
    std::vector<std::string> log;
};

TEST_F(AppFrameTest, EachRedrawReasonAlone) {
    ASSERT_FALSE(app->wantsRedraw());
    struct Reason {
        char const* what;
        std::function<void(App&)> set, clear;
    };
    Reason const reasons[] = {
        {"an animating screen", [this](App&) { mainScreen->isAnimating = true; },
         [this](App&) { mainScreen->isAnimating = false; }},
        {"a notice", [](App& a) { a.notify("T", "x", 500); }, [](App& a) { a.notify("", "", 0); }},
        {"a note", [](App& a) { a.showNote("n", 500); }, [](App& a) { a.ui.screenUi.noteDeadlineMs = 0; }},
        {"a repaint request", [](App& a) { a.ui.screenUi.repaintWanted = true; }, [](App& a) { a.ui.screenUi.repaintWanted = false; }},
        {"a theme pick", [](App& a) { a.ui.themePick.themePicking = true; }, [](App& a) { a.ui.themePick.themePicking = false; }},
        {"a program change", [](App& a) { a.engine().programChangeRequest = 1; }, [](App& a) { a.engine().programChangeRequest = -1; }},
    };
    for (Reason const& r : reasons) {
        r.set(*app);
        EXPECT_TRUE(app->wantsRedraw()) << r.what;
        // Nothing was drawn in between, so no further frame is owed to take anything off the
        // display. Each reason is gone before the next is set.
        r.clear(*app);
        EXPECT_FALSE(app->wantsRedraw()) << "after " << r.what;
    }
}

// Whatever ends by itself gets one frame after its end, which takes it off the
// display, and then no more frames are asked for.
TEST_F(AppFrameTest, OneFrameAfterWhatIsShownEnds) {
    struct Case {
        char const* what;
        std::function<void(App&)> show, end;
    };
    Case const cases[] = {
        {"an animating screen (a song playing to its end)", [this](App&) { mainScreen->isAnimating = true; },
         [this](App&) { mainScreen->isAnimating = false; }},
        {"a notice", [](App& a) { a.notify("Project auto-saved", "", 1200); }, [this](App&) { clock.advanceMillis(1300); }},
        {"a note", [](App& a) { a.showNote("Bank B", 1000); }, [this](App&) { clock.advanceMillis(1100); }},
        {"the theme pick's name",
         [this](App& a) {
             a.ui.themePick.themePickName = "Night";
             a.ui.themePick.themePickUntil = static_cast<std::uint32_t>(clock.nowMillis()) + 1500;
         },
         [this](App&) { clock.advanceMillis(1600); }},
        {"the theme pick held", [](App& a) {
             a.ui.themePick.themePickName = "Night";
             a.ui.themePick.themePicking = true;
             a.ui.themePick.themePickUntil = 0;
         },
         [](App& a) { a.ui.themePick.themePicking = false; }},
        {"the wait for the held push's label",
         [this](App& a) { AppPanel(a).pushPressed(static_cast<std::uint32_t>(clock.nowMillis())); },
         [this](App&) { clock.advanceMillis(260); }},
    };
    // The first frame puts it on the display, so its end owes one more frame. That frame pays it,
    // and 30 seconds later a deadline long past must not start the asking again.
    for (Case const& c : cases) {
        c.show(*app);
        frame();
        EXPECT_TRUE(app->wantsRedraw()) << c.what;
        frame();
        c.end(*app);
        EXPECT_TRUE(app->wantsRedraw()) << "the frame that takes off " << c.what;
        frame();
        EXPECT_FALSE(app->wantsRedraw()) << "after " << c.what;
        clock.advanceMillis(30'000);
        EXPECT_FALSE(app->wantsRedraw()) << "long after " << c.what;
    }
}

TEST_F(AppFrameTest, ANoticeSetJustBeforeTheCounterWrapsStillCounts) {
    clock.setMicros((std::uint64_t{1} << 32) * 1000 - 100'000);  // 100 ms before the wrap
    app->notify("Undo", "Edit", 1500);
    // The clock stands at 4294967196 ms, and 1500 more wrap to 1400. Compared as plain numbers the
    // deadline would be past at once; instead the notice holds at 1200 after the wrap and is gone
    // at 1500.
    EXPECT_LT(app->notice()->deadlineMs, 1500u) << "the deadline wrapped";
    EXPECT_TRUE(app->wantsRedraw());
    clock.advanceMillis(1300);
    EXPECT_TRUE(app->wantsRedraw());
    clock.advanceMillis(300);
    EXPECT_FALSE(app->wantsRedraw());
}

TEST_F(AppFrameTest, ProgramChangesSelectOnlyAnotherExistingSequence) {
    struct Case {
        int request;
        int selected;  // -1: nothing happens
    };
    // There are three sequences, 0 to 2, and the cases build on each other: 5 and 3 name none, 0
    // is the current one, 2 is chosen once and then is current itself, 1 is chosen from there. The
    // request goes back to -1 even when nothing is selected.
    Case const cases[] = {{5, -1}, {3, -1}, {0, -1}, {2, 2}, {2, -1}, {1, 1}};
    for (Case const& c : cases) {
        log.clear();
        app->engine().programChangeRequest = c.request;
        frame();
        EXPECT_EQ(app->engine().programChangeRequest.load(), -1);
        if (c.selected < 0)
            EXPECT_TRUE(log.empty()) << c.request;
        else
            EXPECT_EQ(log, (std::vector<std::string>{"select " + std::to_string(c.selected) + " 0"})) << c.request;
    }
}

TEST_F(AppFrameTest, ALocateWhileStoppedHoldsThePositionAtMostSixtyFrames) {
    app->ui.screenUi.pendingLocate = 960;
    app->ui.screenUi.locateWaitFrames = 0;
    shown = {-1, -1};
    // While the locate is pending no position is passed on, so shown keeps its -1. The wait counts
    // frames, and the 61st gives it up.
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_EQ(shown.first, -1) << "waiting for the engine to report tick 960";
    frame();
    EXPECT_EQ(app->ui.screenUi.pendingLocate, -1);
    EXPECT_EQ(shown.first, 0) << "given up: the engine's position shows";

    // Now the engine already stands at the tick asked for, so one frame ends the wait: 720 ticks
    // at 240 a step are step 3.
    app->sequencer().tick = 720;
    app->ui.screenUi.pendingLocate = 720;
    app->ui.screenUi.locateWaitFrames = 0;
    frame();
    EXPECT_EQ(app->ui.screenUi.pendingLocate, -1) << "reached";
    EXPECT_EQ(shown, std::make_pair(720.0, 3.0));
}

// The main loop over a stopped unit whose engine is moved from outside, with
// the engine on its own copy and no audio thread: its status changes only
// when the test runs a block.
class StoppedMoveLoop : public EntryLoop {
protected:
    void SetUp() override {
        EntryLoop::SetUp();
        {
            App::Lock edit(app->locks());
            project->bpm = 120.0;
            seq().bpm = 120.0;
            app->prefs.midiConfig.mtcStartS = 1;  // MTC Start 00:00:01:00
        }
        app->startAsyncEngine();
        app->goTo(ScreenId::main);
    }
    // One pass of the loop once the last flip is done: whether it drew a frame.
    bool framed() {
        display.handleEvent();
        std::uint64_t const frames = mainLoop->frameCount;
        mainLoop->pass();
        return mainLoop->frameCount != frames;
    }
    void midiIn(std::vector<std::uint8_t> const& bytes) {
        ASSERT_TRUE(app->engine().pushMidiIn(1, bytes.data(), static_cast<int>(bytes.size()), clock.nowMicros()));
        // One block makes the engine read the bytes, and writeStatus is what lets the loop see the
        // move, as no audio thread runs.
        app->engine().advance(256, 48000);
        app->engine().writeStatus();
    }
    void syncIn(int mode) {
        {
            App::Lock edit(app->locks());
            app->prefs.midiConfig.syncIn = mode;
        }
        app->sendParams();
        app->engine().advance(256, 48000);
        app->engine().writeStatus();
        // Uses up those frames, three at most, so that the caller begins with a loop that has
        // nothing to draw.
        for (int i = 0; i < 3; ++i)  // the frames the change itself asks for
            if (!framed())
                break;
    }
};

TEST_F(StoppedMoveLoop, AMoveOfTheEngineIsOnScreenInTheNextFrameAndThenNoMore) {
    struct Move {
        char const* what;
        int syncIn;  // 1 MIDI clock, 2 MTC
        std::vector<std::uint8_t> bytes;
        char const* now;  // the position shown after it
    };
    // At 120 BPM a beat is half a second: 2 s and 15 frames at 30 a second lie 1.5 s after the
    // start, three beats on, at beat 4. The quarter frames spell 10 frames, which is before the 1
    // s start. Six sixteenths are a beat and a half, so halfway through beat 2, shown as 48. Each
    // position differs from the one before it, so each message is a real move.
    Move const moves[] = {
        {"an MTC full frame 00:00:02:15, 1.5 s after MTC Start", 2,
         {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x60, 0, 2, 15, 0xF7}, "001.04.00"},
        {"MTC quarter frames before MTC Start: back to the top", 2,
         {0xF1, 0x0A, 0xF1, 0x10, 0xF1, 0x20, 0xF1, 0x30, 0xF1, 0x40, 0xF1, 0x50, 0xF1, 0x60, 0xF1, 0x76}, "001.01.00"},
        {"a song position pointer at the sixth sixteenth", 1, {0xF2, 6, 0}, "001.02.48"},
    };
    MainScreenA& main = *app->mainScreen();
    auto mainNow = [&] {
        MainView const v = main.nav.view();
        return bbtText(v.bar, v.beat, v.tick);
    };
    struct Shown {
        ScreenId screen;
        std::function<std::string()> now;
    };
    // Each screen is asked for its own position. The second entry reads the screen on top of the
    // stack, so it may be called only while StepEdit is there.
    Shown const screens[] = {
        {ScreenId::main, mainNow},
        {ScreenId::stepEdit,
         [&] { return positionText(&seq(), static_cast<StepScreenA&>(*app->stack.top()).nav.nowTick); }},
    };
    for (Shown const& screen : screens) {
        app->goTo(screen.screen);
        ASSERT_EQ(app->stack.top()->id(), screen.screen);
        for (Move const& m : moves) {
            SCOPED_TRACE(std::string(screenName(screen.screen)) + ": " + m.what);
            syncIn(m.syncIn);
            // Without this a frame left over from the change of screen or sync could pass for the
            // one the move causes.
            ASSERT_FALSE(framed()) << "a stopped unit standing still";
            midiIn(m.bytes);
            ASSERT_EQ(app->status().state, 0);
            EXPECT_TRUE(framed()) << "no frame after the move";
            EXPECT_EQ(screen.now(), m.now);
            EXPECT_FALSE(framed()) << "a frame with no move";
        }
    }

    // A locate typed on the Main screen the engine never reaches holds the
    // shown position: a move meanwhile draws one frame, not one a pass.
    app->goTo(ScreenId::main);
    syncIn(2);
    // Set after syncIn, whose passes would otherwise already draw with the locate pending. The
    // engine then moves to beat 4, but the Main screen goes on showing the old place.
    app->ui.screenUi.pendingLocate = 99999;
    app->ui.screenUi.locateWaitFrames = 0;
    std::string const held = mainNow();
    midiIn(moves[0].bytes);
    EXPECT_TRUE(framed());
    EXPECT_FALSE(framed());
    EXPECT_EQ(mainNow(), held);
}

TEST_F(AppFrameTest, ARetiredPoolMapOutlivesAVoiceStartedBeforeIt) {
    app->startAsyncEngine();
    Sampler& s = app->sampler();
    // The voice carries the serial that is current at the publish, so it counts as started before
    // the swap and may still read the old map.
    s.voiceSerial = 5;
    s.voices[0].active = true;
    s.voices[0].serial = 5;
    app->publish();
    ASSERT_EQ(app->link().retiredPoolCount(), 1u);
    for (int i = 0; i < 20; ++i) {
        app->engine().writeStatus();
        frame();
    }
    EXPECT_EQ(app->link().retiredPoolCount(), 1u) << "the voice may still read the old map";
    s.voices[0].active = false;
    s.voices[1].active = true;
    s.voices[1].serial = 6;  // started after the swap
    // The voice's end alone is not enough: the engine has to write a status after it before a
    // frame lets the map go.
    frame();
    EXPECT_EQ(app->link().retiredPoolCount(), 1u) << "no pass since the voice ended";
    app->engine().writeStatus();
    frame();
    EXPECT_EQ(app->link().retiredPoolCount(), 0u);
}

TEST_F(AppFrameTest, ProgramsGetPadColoursOnce) {
    Program& kit = project->programs.front();
    EXPECT_TRUE(kit.padColorsOn) << "the first frame gave them";
    kit.color = 0x123456;
    frame();
    EXPECT_EQ(kit.color, 0x123456u) << "set colours are left alone";
    Program& added = project->addProgram("New", ProgramType::Drum);
    // Once padColorsOn is set a frame leaves the colours alone, so the defaults have to be in
    // place before the new program's first frame.
    app->prefs.padColors.stored = true;
    app->prefs.padColors.color = 0xABCDEF;
    app->prefs.padColors.pads[4] = 0x00FF00;
    app->prefs.padColors.follow = true;
    frame();
    EXPECT_TRUE(added.padColorsOn);
    EXPECT_EQ(added.color, 0xABCDEFu);
    EXPECT_EQ(added.padColor[4], 0x00FF00u);
    EXPECT_TRUE(added.follow) << "the defaults' follow-track switch";
}

TEST_F(AppFrameTest, TopScreenTicksAndCaptureFollowsTheRecordScreen) {
    int const before = mainScreen->ticks;
    frame();
    EXPECT_EQ(mainScreen->ticks, before + 1);
    // Screen 28 stands in for the record screen. The flag follows the screen on top at each frame,
    // so a frame comes after the push and after the pop.
    app->stack.push(std::make_unique<EditScreen>(28));
    frame();
    EXPECT_TRUE(app->sampleRecArmed.load());
    app->stack.pop();
    frame();
    EXPECT_FALSE(app->sampleRecArmed.load());
}

// While the question covers it, a waiting message asks for no frames; once
// the question is gone, by whatever closed it, it asks for the one that shows it.
TEST_F(AppFrameTest, APendingMessageWaitsForTheOverlayToClose) {
    app->onPowerButton();
    app->showMessage("SAVE FAILED", "Disk full.");
    EXPECT_EQ(app->stack.overlay->model.title, "SHUTDOWN");
    frame();
    EXPECT_EQ(app->stack.overlay->model.title, "SHUTDOWN");
    EXPECT_FALSE(app->wantsRedraw());
    app->stack.closeOverlay();
    EXPECT_TRUE(app->wantsRedraw()) << "the waiting message is never drawn";
    // This frame moves the waiting message into the overlay; the check after it finds nothing left
    // to ask for.
    frame();
    ASSERT_TRUE(app->stack.overlay);
    EXPECT_EQ(app->stack.overlay->model.title, "SAVE FAILED");
    EXPECT_FALSE(app->wantsRedraw());
}

// Cuts a text on every frame, as a field too narrow for it would.
struct CuttingScreen : IScreen {
    ScreenId id() const override { return ScreenId(9); }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
    // Each draw adds the cut again, so rendering twice reports the same text twice.
    void draw(juce::Graphics&, int, int, bool, bool) override { fitTextCuts().push_back(text); }
    std::string text = "Main | A NAME MUCH TOO LONG";
};

// ORVL_FIT_SHOTS is read once per process, perhaps by an earlier test's
// frame: the test sets the folder it names.
TEST_F(AppFrameTest, FitShotsOncePerCutText) {
    namespace fs = std::filesystem;
    fs::path const folder = roots.base() / "fit-shots";
    fs::create_directories(folder);
    App::fitShotsFolder() = folder.string();
    auto cutting = std::make_unique<CuttingScreen>();
    // Taken before the move: the stack owns the screen afterwards, and the test still changes its
    // text through this reference.
    CuttingScreen& s = *cutting;
    app->stack.push(std::move(cutting));
    juce::Image screen(juce::Image::RGB, 320, 240, true);
    auto render = [&] {
        juce::Graphics g(screen);
        app->render(g, 320, 240);
    };
    render();
    render();
    EXPECT_TRUE(fs::exists(folder / "fit_1.png"));
    EXPECT_FALSE(fs::exists(folder / "fit_2.png")) << "the same cut again";
    s.text = "Main | ANOTHER ONE";
    // A notice is up during the second shot; noticeHidden has to be down again once render
    // returns.
    app->notify("Saved", "x");
    render();
    EXPECT_TRUE(fs::exists(folder / "fit_2.png"));
    EXPECT_FALSE(app->ui.screenUi.noticeHidden);
    std::ifstream index(folder / "index.txt");
    std::string line1, line2;
    std::getline(index, line1);
    std::getline(index, line2);
    EXPECT_EQ(line1, "fit_1.png | Main | A NAME MUCH TOO LONG");
    EXPECT_EQ(line2, "fit_2.png | Main | ANOTHER ONE");
    // The folder is kept per process, so this test's choice is taken back at the end.
    App::fitShotsFolder().clear();
}

}  // namespace
}  // namespace orvl::test
