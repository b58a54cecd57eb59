/*
 * Checks how Audio opens, switches and closes its devices, with a Rig whose scripted sound system
 * records each open, close and control write as a text event. A test first describes the cards,
 * names and controls that exist, then calls open() and after it setCodecInput(), setUsb() or
 * openUsbOut(), and compares the events and log lines in order. No audio thread is started: a test
 * that needs passes calls the loop's begin(), pass() and end() itself, or sets threadAlive to
 * pretend. Pitch changes travel from the loop through its two wanted values to
 * performPitchRequests(), which writes the controls.
 */
#include "engine/Audio.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "AllocGuard.h"
#include "AudioRig.h"

namespace orvl::test {
namespace {

// The codec's card is tried first, through plughw and then hw, before the general names. The one
// name that opens but fails its set-up has to be closed and passed over like those that don't
// open.
TEST(Audio, OpenTriesTheCandidatesInOrderAndLogsEachOutcome) {
    Rig r;
    r.sound.cardList.list = {card(0, "Codec", "codec"), card(1, "UAC2Gadget", "UAC2")};
    r.sound.mixers["hw:0"] = {"[orvelin] alsa mixer: 'Master' switch=on\n"};
    r.sound.playable = {"hw:0,0", "sysdefault"};
    r.sound.badSetUp = {"hw:0,0"};
    r.sound.period = 96;
    ASSERT_TRUE(r.audio.open(nullptr));

    EXPECT_EQ(r.sound.eventsStarting("open playback "),
              (std::vector<std::string>{"open playback plughw:0,0", "open playback hw:0,0", "open playback default",
                                        "open playback sysdefault"}));
    // The failed set-up closed its PCM before the next name was tried.
    auto const events = r.sound.eventsNow();
    auto const closed = std::find(events.begin(), events.end(), "close pcm hw:0,0");
    auto const next = std::find(events.begin(), events.end(), "open playback default");
    EXPECT_LT(closed, next);
    EXPECT_EQ(r.audio.deviceName, "sysdefault");
    // The period is what the device granted, not a fixed size. The buffer is four of them: 4 * 96
    // = 384 frames, and 8.7 ms for that means a rate of 44100.
    EXPECT_EQ(r.audio.loop.periodFrames, 96u);
    // Card 0 was found to be the codec, but playback ended up on another name, so no codec card is
    // recorded and the codec's switches stay out of use.
    EXPECT_EQ(r.audio.codecCard, -1);
    EXPECT_EQ(r.audio.openFailure, "") << "a device opened";
    EXPECT_EQ(r.text(),
              "[orvelin] alsa: card 0 = 'Codec' (Codec long)\n"
              "[orvelin] alsa mixer: 'Master' switch=on\n"
              "[orvelin] alsa: card 1 = 'UAC2Gadget' (UAC2Gadget long)\n"
              "[orvelin] alsa: /dev/snd/by-path/platform-sound -> (missing), card index -1\n"
              "[orvelin] alsa: on-board codec = card 0 'Codec'\n"
              "[orvelin] alsa: plughw:0,0     -> No such file or directory\n"
              "[orvelin] alsa: hw:0,0 opened but its buffer setup failed\n"
              "[orvelin] alsa: default        -> No such file or directory\n"
              "[orvelin] alsa: out buffer 384 frames in periods of 96 (8.7 ms)\n"
              "[orvelin] alsa: using 'sysdefault'\n");
}

// With no codec found, the general names come first and then card slots 0 to 4 blindly. The
// failure kept for the user is that of the first name, not of the last one tried.
TEST(Audio, OpenWithoutAnyDeviceTriesEveryCardSlotAndFails) {
    Rig r;
    EXPECT_FALSE(r.audio.open(nullptr));
    EXPECT_EQ(r.sound.eventsStarting("open playback "),
              (std::vector<std::string>{"open playback default", "open playback sysdefault",
                                        "open playback plughw:0,0", "open playback plughw:1,0",
                                        "open playback plughw:2,0", "open playback plughw:3,0",
                                        "open playback plughw:4,0"}));
    EXPECT_EQ(r.audio.loop.out, nullptr);
    // The start's line says why the first choice failed.
    EXPECT_EQ(r.audio.openFailure, "default -> No such file or directory");
}

TEST(Audio, CodecInputWritesTheSwitchesOnceAndRetiresTheCapture) {
    Rig r;
    r.codec();
    ASSERT_TRUE(r.audio.open(nullptr));
    EXPECT_EQ(r.audio.codecCard, 1);
    r.lines.clear();

    // The second, equal request must write nothing: the events below hold one write per switch.
    r.audio.setCodecInput(1);
    r.audio.setCodecInput(1);
    EXPECT_EQ(r.sound.eventsStarting("write hw:1 "),
              (std::vector<std::string>{"write hw:1 Builtin Microphone Switch=0", "write hw:1 TRS Switch=1"}));
    ASSERT_NE(r.audio.capture, nullptr);
    EXPECT_EQ(r.audio.loop.captureLive.load(), r.audio.capture.get());

    r.audio.setCodecInput(2);  // the open capture serves the microphone too
    EXPECT_EQ(r.sound.eventsStarting("open capture ").size(), 1u);
    // Retiring a capture normally waits for the audio thread to let go of it. With threadAlive
    // false there is nothing to wait for, so the deferred list stays empty.
    r.audio.setCodecInput(0);  // no audio thread: closed at once
    EXPECT_EQ(r.audio.capture, nullptr);
    EXPECT_EQ(r.audio.loop.captureLive.load(), nullptr);
    EXPECT_TRUE(r.audio.deferredClose.empty());
    EXPECT_EQ(r.text(),
              "[orvelin] record: capture plughw:1,0 -> open\n"
              "[orvelin] record: TRS Switch=1 Builtin Microphone Switch=0\n"
              "[orvelin] record: TRS Switch=0 Builtin Microphone Switch=1\n"
              "[orvelin] record: TRS Switch=0 Builtin Microphone Switch=0\n");
}

// Neither a missing capture nor a failed switch write stops the request: the choice is still
// stored in codecInput, and the log carries both failures.
TEST(Audio, CodecInputReportsAFailedSwitchAndAMissingCapture) {
    Rig r;
    r.codec();
    r.sound.capturable.clear();
    r.sound.elements["hw:1 TRS Switch"].failWrites = true;
    ASSERT_TRUE(r.audio.open(nullptr));
    r.lines.clear();
    r.audio.setCodecInput(1);
    EXPECT_EQ(r.audio.capture, nullptr);
    EXPECT_EQ(r.audio.loop.codecInput.load(), 1);
    EXPECT_EQ(r.text(),
              "[orvelin] record: capture plughw:1,0 -> No such device\n"
              "[orvelin] record: TRS Switch=1 Builtin Microphone Switch=0 (write FAILED)\n");
}

// Playback opened through the general name, so codecCard isn't set and a request for the
// microphone neither changes codecInput nor opens anything.
TEST(Audio, WithoutACodecCardTheInputIsLeftAlone) {
    Rig r;
    r.sound.playable.insert("default");
    ASSERT_TRUE(r.audio.open(nullptr));
    r.audio.setCodecInput(2);
    EXPECT_EQ(r.audio.loop.codecInput.load(), 0);
    EXPECT_TRUE(r.sound.eventsStarting("open capture").empty());
}

TEST(Audio, ACaptureTheThreadStillHoldsIsKeptForExit) {
    Rig r;
    r.codec();
    ASSERT_TRUE(r.audio.open(nullptr));
    r.audio.setCodecInput(1);
    // Three tries keep the test short; the log line still speaks of 2 s because its text is fixed.
    r.audio.retireTries = 3;
    r.audio.loop.threadAlive.store(true);  // alive but making no passes
    r.lines.clear();
    r.audio.setCodecInput(0);
    EXPECT_EQ(r.audio.capture, nullptr);
    // The thread might still be reading from the capture, so closing it now could pull it away in
    // mid-read. Ownership moves to deferredClose and the close event must not appear yet.
    ASSERT_EQ(r.audio.deferredClose.size(), 1u);
    EXPECT_TRUE(r.sound.eventsStarting("close pcm capture plughw:1,0").empty());
    EXPECT_EQ(r.lines.front(),
              "[orvelin] audio: the audio thread didn't finish a pass in 2 s; the device is closed at exit instead\n");
    // No thread stands behind the flag, so it is put back before close(), which then closes the
    // kept capture exactly once.
    r.audio.loop.threadAlive.store(false);
    r.audio.close();
    EXPECT_EQ(r.sound.eventsStarting("close pcm capture plughw:1,0").size(), 1u);
}

TEST(Audio, PitchControlsGetTheNominalValueClampedIntoTheirRange) {
    struct Case {
        long min, max, written;
    };
    // The nominal 1000000 is above the first range and gives its maximum 999500, below the second
    // and gives its minimum 1000100, and inside the third. The last range is upside down and
    // yields its minimum; std::clamp would be undefined there.
    for (Case c : {Case{999000, 999500, 999500}, Case{1000100, 1000500, 1000100}, Case{999000, 1001000, 1000000},
                   Case{1000200, 1000100, 1000200}}) {
        Rig r;
        r.sound.playable.insert("default");
        r.gadget(range(c.min, c.max), range(c.min, c.max));
        ASSERT_TRUE(r.audio.open(nullptr));
        r.audio.setUsb(true);
        r.audio.openUsbOut();
        std::string const v = "=" + std::to_string(c.written);
        EXPECT_EQ(r.sound.eventsStarting("write hw:UAC2Gadget "),
                  (std::vector<std::string>{"write hw:UAC2Gadget Capture Pitch 1000000" + v,
                                            "write hw:UAC2Gadget Playback Pitch 1000000" + v}))
            << c.min << ".." << c.max;
        EXPECT_EQ(r.audio.usbCapturePitchNow, c.written);
        EXPECT_EQ(r.audio.usbOutPitchNow, c.written);
    }
}

// A wanted value of 0 means no request. Taking one sets it back to 0, and the current pitch
// changes just when the write went through.
TEST(Audio, PitchRequestsAreTakenOnceClampedAndKeptOnlyWhenWritten) {
    Rig r;
    r.sound.playable.insert("default");
    r.gadget(range(999000, 1001000), range(999000, 1001000));
    ASSERT_TRUE(r.audio.open(nullptr));
    r.audio.setUsb(true);
    r.audio.openUsbOut();
    r.audio.loop.usbInPitchWanted.store(1000300);
    // Beyond the control's maximum, so 1001000 is written.
    r.audio.loop.usbOutPitchWanted.store(1005000);
    r.audio.performPitchRequests();
    EXPECT_EQ(r.audio.usbCapturePitchNow, 1000300);
    EXPECT_EQ(r.audio.usbOutPitchNow, 1001000);
    EXPECT_EQ(r.audio.loop.usbInPitchWanted.load(), 0);
    EXPECT_EQ(r.audio.loop.usbOutPitchWanted.load(), 0);

    auto const writes = r.sound.eventsStarting("write ").size();
    r.audio.performPitchRequests();  // nothing asked: nothing written
    EXPECT_EQ(r.sound.eventsStarting("write ").size(), writes);

    r.sound.elements["hw:UAC2Gadget Capture Pitch 1000000"].failWrites = true;
    r.audio.loop.usbInPitchWanted.store(999500);
    r.audio.performPitchRequests();
    // The write of 999500 failed, so the remembered pitch stays at the last value the control
    // really took.
    EXPECT_EQ(r.audio.usbCapturePitchNow, 1000300);
}

// The main loop asks for the USB capture on every pass while USB is the
// record source: without a gadget each pass tries again, but the failure is
// said once, until it changes.
TEST(Audio, AUsbCaptureThatKeepsFailingIsTriedEachPassAndLoggedOnce) {
    Rig r;
    r.sound.playable.insert("default");
    ASSERT_TRUE(r.audio.open(nullptr));
    r.lines.clear();
    for (int pass = 0; pass < 5; ++pass)
        r.audio.setUsb(true);
    EXPECT_EQ(r.sound.eventsStarting("open capture plughw:UAC2Gadget").size(), 5u) << "each pass tries";
    EXPECT_EQ(r.text(), "[orvelin] record: capture plughw:UAC2Gadget -> No such device\n");
    EXPECT_EQ(r.audio.usbCapture, nullptr);

    r.gadget(range(999000, 1001000), range(999000, 1001000));  // the computer configures the gadget
    r.lines.clear();
    r.audio.setUsb(true);
    ASSERT_NE(r.audio.usbCapture, nullptr);
    // Only the start of the text is compared, since lines about the pitch control may follow.
    EXPECT_EQ(r.text().rfind("[orvelin] record: capture plughw:UAC2Gadget -> open\n", 0), 0u) << r.text();
}

TEST(Audio, UsbStreamsWithoutPitchControlsSayHowTheyKeepInStep) {
    Rig r;
    r.sound.playable.insert("default");
    // A default element stands for a control of the wrong type, and the one erased below for a
    // control that isn't there. The two cases give different reasons in the log.
    ScriptedSound::Element boolean;  // not an integer element
    r.gadget(boolean, boolean);
    r.sound.elements.erase("hw:UAC2Gadget Playback Pitch 1000000");
    ASSERT_TRUE(r.audio.open(nullptr));
    r.lines.clear();
    r.audio.setUsb(true);
    r.audio.openUsbOut();
    EXPECT_FALSE(r.audio.usbCapturePitch);
    EXPECT_EQ(r.audio.usbCaptureCtl, nullptr);
    EXPECT_FALSE(r.audio.loop.usbInPitchControl);
    // A missing pitch control doesn't cost the stream: the capture still goes live for the loop,
    // just without clock locking.
    EXPECT_EQ(r.audio.loop.usbCaptureLive.load(), r.audio.usbCapture.get());
    EXPECT_EQ(r.text(),
              "[orvelin] record: capture plughw:UAC2Gadget -> open\n"
              "[orvelin] record: USB Capture Pitch control not available (wrong type); USB input not clock-locked\n"
              "[orvelin] usb out: open (2 channels)\n"
              "[orvelin] usb out: Playback Pitch control not available (No such file or directory); keeping in "
              "step by dropping / refilling\n");
}

// The set bits of the mask are counted and held between 2 and 16: 0x1 has one bit and still gives
// 2 channels, 0xFF gives 8, and 0x3FFFF has 18 bits and gives 16.
TEST(Audio, UsbOutputChannelsFollowTheGadgetMask) {
    struct Case {
        unsigned mask;
        int channels;
    };
    for (Case c : {Case{0x1, 2}, Case{0x3, 2}, Case{0xFF, 8}, Case{0x3FFFF, 16}}) {
        Rig r;
        r.mask = c.mask;
        r.sound.playable.insert("default");
        r.sound.streamOpens = true;
        ASSERT_TRUE(r.audio.open(nullptr));
        r.audio.openUsbOut();
        EXPECT_EQ(r.sound.eventsStarting("open stream "),
                  std::vector<std::string>{"open stream plughw:UAC2Gadget x" + std::to_string(c.channels)});
        EXPECT_EQ(r.audio.loop.usbOutChannels.load(), c.channels);
    }
}

TEST(Audio, AReopenedUsbOutputStartsFromCleanTracking) {
    Rig r;
    r.sound.playable.insert("default");
    ASSERT_TRUE(r.audio.open(nullptr));
    AudioLoop& l = r.audio.loop;
    // Leftovers of an earlier stream. Carried into a new one, they would steer its pitch by a
    // level and a drift that no longer apply.
    l.usbOutIntegral = 1500.0;
    l.usbOutWaiting = 900.0;
    l.usbOutSettle = 40;
    l.usbOutPitchLast = 1000700;
    r.audio.openUsbOut();  // fails (no gadget) and still resets
    EXPECT_EQ(r.audio.usbOut, nullptr);
    EXPECT_EQ(l.usbOutIntegral, 0.0);
    // -1 marks that no level has been measured yet, as 0 would be a real reading of an empty
    // queue.
    EXPECT_EQ(l.usbOutWaiting, -1.0);
    EXPECT_EQ(l.usbOutSettle, 0);
    EXPECT_EQ(l.usbOutPitchLast, Audio::kNominalPitch);
    EXPECT_EQ(r.text().find("[orvelin] usb out: No such device (2 channels)\n") != std::string::npos, true);

    r.sound.streamOpens = true;
    r.audio.usbPaused = true;  // the card is lent: no reopening
    r.audio.openUsbOut();
    EXPECT_EQ(r.audio.usbOut, nullptr);
    r.audio.usbPaused = false;
    r.audio.openUsbOut();
    EXPECT_NE(r.audio.usbOut, nullptr);
    r.audio.openUsbOut();  // already open: left as it is
    // The failed try and the successful one make two; the paused call and the call on an open
    // stream never reached the device.
    EXPECT_EQ(r.sound.eventsStarting("open stream ").size(), 2u);
}

TEST(Audio, TheSpeakerPlaysOnlyWithNothingPluggedAndNoLiveMicrophone) {
    struct Case {
        int phones, line;
        bool mic, on;
    };
    // A jack reading of -1 means there is no such control and counts as unplugged, so a device
    // without jack detection still plays.
    for (Case c : {Case{0, 0, false, true}, Case{1, 0, false, false}, Case{0, 1, false, false},
                   Case{-1, -1, false, true}, Case{0, 0, true, false}})
        EXPECT_EQ(speakerWanted(c.phones, c.line, c.mic), c.on) << c.phones << " " << c.line << " " << c.mic;

    struct Mic {
        bool shown;
        int input, monitor, state;
        bool live;
    };
    // With monitor 2 the microphone is live in any state, with 1 just when state isn't 0, and with
    // 0 not at all. Input 8 and an input that isn't shown are never live.
    for (Mic m : {Mic{true, 9, 2, 0, true}, Mic{true, 9, 1, 0, false}, Mic{true, 10, 1, 1, true},
                  Mic{true, 11, 1, 2, true}, Mic{true, 8, 2, 0, false}, Mic{true, 9, 0, 2, false},
                  Mic{false, 9, 2, 1, false}})
        EXPECT_EQ(speakerMicLive(m.shown, m.input, m.monitor, m.state), m.live)
            << m.shown << " " << m.input << " " << m.monitor << " " << m.state;
}

// The line is formatted into the ring on the calling side and written to a file later by
// drainLog(), which keeps allocation and file work off the audio thread.
TEST(Audio, TheAudioThreadsLinesGoThroughTheRingWithoutAllocating) {
    Rig r;
    std::size_t allocations = 0;
    {
        AllocGuard guard;
        r.audio.logLine("[orvelin] audio: %s %d\n", "a line", 7);
        allocations = guard.count();
    }
    EXPECT_EQ(allocations, 0u);
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    r.audio.drainLog(out);
    // The second drain must add nothing, or the text read back would hold the line twice.
    r.audio.drainLog(out);  // taken once
    std::rewind(out);
    char text[128] = {};
    std::size_t const n = std::fread(text, 1, sizeof text - 1, out);
    std::fclose(out);
    EXPECT_EQ(std::string(text, n), "[orvelin] audio: a line 7\n");
}

TEST(Audio, UsbStreamsAHundredPpmOffSettleNearTwoPeriodsWithThePitchTakingUpTheDrift) {
    Rig r;
    r.codec();
    // The range is a full percent each way, so the 100 ppm needed is well inside it and clamping
    // can't hide a control that overshoots.
    r.gadget(range(990000, 1010000), range(990000, 1010000));
    r.sound.captureDriftPpm = 100.0;  // the computer sends 100 ppm fast
    r.sound.streamDriftPpm = -100.0;  // and takes 100 ppm slow
    ASSERT_TRUE(r.audio.open(nullptr));
    r.audio.setUsb(true);
    r.audio.openUsbOut();
    AudioLoop& l = r.audio.loop;
    l.usbOutActive.store(true);
    AudioLoad load;
    l.load = &load;
    l.begin();
    std::size_t allocations = 0;
    for (int i = 0; i < 40000; ++i) {  // about 2 minutes of periods, as fast as they go
        {
            // The guard covers the pass alone, because the pitch writes below belong to the main
            // loop and may allocate.
            AllocGuard guard;
            l.pass();
            allocations += guard.count();
        }
        r.audio.performPitchRequests();  // as the main loop does
    }
    l.end();
    EXPECT_EQ(allocations, 0u);
    // Two periods of 128 are the target level on both sides.
    EXPECT_NEAR(l.usbInWaiting, 256.0, 8.0);
    // A sender 100 ppm fast is slowed to 1e6 / 1.0001, about 999900; the output, taken 100 ppm
    // slow, ends near 1000100. Each may be off by 5 ppm.
    EXPECT_NEAR(static_cast<double>(r.audio.usbCapturePitchNow), 1e6 / 1.0001, 5.0);
    EXPECT_NEAR(l.usbOutWaiting, 256.0, 8.0);
    EXPECT_NEAR(static_cast<double>(r.audio.usbOutPitchNow), 1e6 / 0.9999, 5.0);
}

}  // namespace
}  // namespace orvl::test
