#include "app/EntryLoop.h"

#include <gtest/gtest.h>

#include <chrono>

#include <poll.h>

#include "../platform/RecordingPanelApp.h"
#include "EntryLoopRig.h"
#include "WaitUntil.h"
#include "platform/display/MemoryDisplay.h"
#include "ui/Theme.h"

namespace orvl::test {
namespace {

TEST_F(EntryLoop, AFrameWaitsForThePendingFlipAndIsDrawnOnceItCompletes) {
    display.pending = true;
    mainLoop->pass();
    EXPECT_EQ(display.presents, 0);
    EXPECT_TRUE(mainLoop->redraw);
    display.handleEvent();
    mainLoop->pass();
    EXPECT_EQ(display.presents, 1);
    EXPECT_FALSE(mainLoop->redraw);
    EXPECT_EQ(mainLoop->frameCount, 1u);
    mainLoop->pass();  // nothing new: no frame
    EXPECT_EQ(display.presents, 1);
}

// On the headless display a loop with a frame due on every pass, as while the
// transport runs, draws one a refresh of the display's clock, however many
// passes come between; a late refresh gives one frame, not a burst.
TEST_F(EntryLoop, TheHeadlessDisplayTakesOneFrameARefresh) {
    MemoryDisplay screen(320, 240, clock, roots.base().string());
    ASSERT_TRUE(screen.open());
    MainLoop loop(*app, rig.audio, screen, image, reader, *panel);
    struct Step {
        std::uint64_t advanceMicros;
        int passes;
        std::uint64_t frames;
    };
    Step const steps[] = {
        {0, 1, 1},                      // the first frame
        {0, 3, 1},                      // the clock stands: the flip is still pending
        {kRefreshMicros - 1, 2, 1},     // not yet
        {1, 1, 2},                      // the refresh: the next frame
        {3 * kRefreshMicros, 2, 3},     // late: one frame, then a wait again
        {kRefreshMicros, 1, 4},
    };
    for (Step const& s : steps) {
        clock.advanceMicros(s.advanceMicros);
        for (int i = 0; i < s.passes; ++i) {
            loop.redraw = true;
            loop.pass();
        }
        EXPECT_EQ(loop.frameCount, s.frames) << "after " << s.advanceMicros << " us";
    }
    screen.close();
}

TEST_F(EntryLoop, TheFrameReplacesWhatTheImageHeld) {
    image.clear(image.getBounds(), juce::Colours::red);  // the splash, say
    mainLoop->pass();
    EXPECT_EQ(image.getPixelAt(5, 120).getARGB(), theme().base.getARGB());
}

TEST_F(EntryLoop, InputMarksAFrameDue) {
    mainLoop->pass();
    display.handleEvent();
    McuEvent knob;
    knob.kind = kMcuControl;
    knob.id = 19;  // the main volume
    knob.value = 0;
    panel->dispatch(knob);
    mainLoop->pass();
    EXPECT_EQ(display.presents, 2);
    EXPECT_EQ(rig.audio.loop.outputGain.load(), mainVolumeGain(0));
}

TEST_F(EntryLoop, TheRecordInputSettingPicksTheCodecInputAndTheUsbCapture) {
    struct Case {
        int input;
        int codec;
        bool usb;
    };
    for (Case c : {Case{0, 1, false}, Case{9, 2, false}, Case{4, 0, true}, Case{7, 0, false}}) {
        app->prefs.sampleRecord.input = c.input;
        mainLoop->pass();
        EXPECT_EQ(rig.audio.loop.codecInput.load(), c.codec) << c.input;
        EXPECT_EQ(rig.audio.usbCapture != nullptr, c.usb) << c.input;
    }
    rig.audio.usbPaused = true;  // the card is lent: no USB capture
    app->prefs.sampleRecord.input = 3;
    mainLoop->pass();
    EXPECT_EQ(rig.audio.usbCapture, nullptr);
}

TEST_F(EntryLoop, PitchRequestsReachTheControlsEveryPass) {
    app->prefs.sampleRecord.input = 3;
    mainLoop->pass();
    ASSERT_NE(rig.audio.usbCapture, nullptr);
    rig.audio.loop.usbInPitchWanted.store(999700);
    mainLoop->pass();
    EXPECT_EQ(rig.audio.usbCapturePitchNow, 999700);
}

// A pass that runs late, after the push's hold has run out, still finds the
// release the reader took in time: that is a push, not a long push.
TEST_F(EntryLoop, AReleaseAlreadyInBeatsALongPressTimerThatRanOutMeanwhile) {
    RecordingPanelApp calls;
    PanelInput quick(calls, 1);
    MainLoop loop(*app, rig.audio, display, image, reader, quick);
    reader.handleMessage(0x90, 111, 127, 1000);
    loop.pass();
    ASSERT_TRUE(quick.longArmed);
    pollfd p{quick.timerFd(), POLLIN, 0};
    auto const guardMs = std::chrono::duration_cast<std::chrono::milliseconds>(kLastGuard).count();
    ASSERT_EQ(::poll(&p, 1, static_cast<int>(guardMs)), 1) << "the hold never ran out";
    reader.handleMessage(0x80, 111, 0, 31000);
    loop.pass();
    EXPECT_EQ(calls.take(), (std::vector<std::string>{"onPush(0)"}));
    EXPECT_FALSE(quick.longArmed);
}

}  // namespace
}  // namespace orvl::test
