/*
 * Tests two jobs done beside the main loop: closing USB audio and MIDI while the SD card is lent
 * and reopening them afterwards, and stopping the transport and copying the logs to the card
 * before power-off. The lending tests flip sdDeviceSwitch, let time pass with loopFor and read the
 * log lines with their times; the reopen deadline carries the state from one call to the next. The
 * power-off tests lay out files in a temporary directory, call prepareShutdown and look at what
 * reached the card folder.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "AppFixture.h"
#include "CardAway.h"
#include "Emulation.h"
#include "ManualClock.h"
#include "SideFixtures.h"
#include "TempRoots.h"
#include "platform/MidiDevices.h"
#include "app/SideThreads.h"
#include "engine/AudioLoop.h"
#include "LendingRig.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

// ---- SD card lending --------------------------------------------------------------

TEST_F(Lending, LendingClosesUsbAudioAndMidi) {
    struct Case {
        bool running;
        bool closed;
    } const cases[] = {{false, true}, {true, false}};  // a stuck audio thread keeps its PCM
    for (auto const& c : cases) {
        audio.closes = 0;
        audio.paused = false;
        audio.usbCapture = true;
        // A loop still running at the switch is the stuck audio thread: no close may be counted,
        // and the log gets one more line.
        audio.loop_.running = c.running;
        audio.loop_.usbOutActive = true;
        // Any nonzero deadline will do: lending has to cancel a reopening that is still due, or it
        // would run while the card is lent.
        lending.reopenDeadline = 1234;
        log.clear();
        // The case before closed the MIDI pair; it has to be open again, or the checks below would
        // hold without any work done.
        if (!midiOut.usb)
            midiOut.open(midi), midiIn.open(midi, {});
        sdDeviceSwitch(lending, true);
        EXPECT_EQ(lending.reopenDeadline, 0);
        EXPECT_TRUE(audio.paused);
        EXPECT_FALSE(audio.usbCapture);
        EXPECT_FALSE(audio.loop_.usbOutActive.load());
        EXPECT_EQ(audio.closes, c.closed ? 1 : 0);
        EXPECT_FALSE(midiOut.usb || midiOut.isRunning() || midiOut.thread.joinable());
        EXPECT_FALSE(midiIn.usb || midiIn.running.load() || midiIn.thread.joinable());
        std::vector<std::string> expected;
        if (!c.closed)
            expected.push_back(
                "[orvelin] audio: the audio thread didn't finish a pass in 2 s; the device is closed at exit instead\n");
        expected.push_back("[orvelin] usb: audio + MIDI closed for SD card access\n");
        std::vector<std::string> got;
        for (auto const& l : log)
            got.push_back(l.text);
        EXPECT_EQ(got, expected) << c.running;
    }
}

TEST_F(Lending, EverythingBackOnTheFirstTry) {
    lend();
    std::uint64_t const back = clock.nowMillis();
    sdDeviceSwitch(lending, false);
    midi.up = true;
    audio.opensNow = true;
    // 480 ms end just before the first try at 500 ms; the 40 ms after that go past it, and only
    // then may the output open and the pause end.
    loopFor(480);
    EXPECT_EQ(audio.opens, 0);
    EXPECT_TRUE(audio.paused);
    loopFor(40);
    EXPECT_EQ(audio.opens, 1);
    EXPECT_FALSE(audio.paused);
    EXPECT_TRUE(audio.loop_.usbOutActive.load());
    EXPECT_TRUE(midiIn.usb && midiOut.usb);
    EXPECT_EQ(lending.reopenDeadline, 0);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].text, "[orvelin] usb: audio back, MIDI out back, MIDI in back\n");
    EXPECT_EQ(log[1].atMs - back, 500u);
}

TEST_F(Lending, AudioThatStaysAwayIsReportedAtTenSeconds) {
    lend();
    std::uint64_t const back = clock.nowMillis();
    sdDeviceSwitch(lending, false);
    midi.up = true;  // MIDI comes back, the USB output does not
    loopFor(12000);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].text, "[orvelin] usb: audio not back, MIDI out back, MIDI in back\n");
    // Tries at 500 ms, then every second; the one past 10 s gives up.
    EXPECT_EQ(log[1].atMs - back, 10500u);
    // (10500 - 500) / 1000 + 1 = 11 tries. The loop ran to 12000 ms, so a twelfth try at 11500 ms
    // would be counted here.
    EXPECT_EQ(audio.opens, 11);
    EXPECT_EQ(lending.reopenDeadline, 0);
}

TEST_F(Lending, MidiLateThenEverythingBack) {
    lend();
    sdDeviceSwitch(lending, false);
    audio.opensNow = true;
    loopFor(1000);  // the first try: audio back, no MIDI yet
    EXPECT_TRUE(audio.outOpen);
    // A part still missing keeps the deadline set, and a try that brings back only some parts logs
    // nothing.
    EXPECT_NE(lending.reopenDeadline, 0);
    midi.up = true;
    loopFor(1000);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].text, "[orvelin] usb: audio back, MIDI out back, MIDI in back\n");
    EXPECT_EQ(audio.opens, 1);  // an open output is not opened again
}

TEST_F(Lending, LendingAgainRestartsTheSchedule) {
    lend();
    std::uint64_t const firstBack = clock.nowMillis();
    sdDeviceSwitch(lending, false);
    loopFor(3000);
    lend();  // lent again within 10 s
    loopFor(1000);
    std::uint64_t const secondBack = clock.nowMillis();
    sdDeviceSwitch(lending, false);
    loopFor(15000);
    // One line for each lending and one report: the first return was cut short after 3000 ms and
    // its schedule dropped without a line.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].text, "[orvelin] usb: audio not back, MIDI out not back, MIDI in not back\n");
    EXPECT_EQ(log[2].atMs - secondBack, 10500u);
    EXPECT_GT(log[2].atMs - firstBack, 14000u);
}

// ---- before power-off ----------------------------------------------------------------

class ShutdownCopy : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        env.set("ORVL_SYSROOT", (dir / "root").string());
        env.set("ORVL_CARD_DIR", (dir / "card").string());
        fs::create_directories(dir / "card");
        fs::create_directories(dir / "root/tmp");
    }
    fs::path tmp(char const* name) const { return dir / "root/tmp" / name; }
    // Members are destroyed in reverse order, so env goes first, while the directory its variables
    // name still exists.
    TempDir dir;
    ScopedEnv env;
};

TEST_F(ShutdownCopy, StopsTheTransportAndCopiesBothLogs) {
    app->play.transportPlay();
    app->ui.recArmed = true;
    ASSERT_EQ(app->transport().state, 1);
    writeFile(tmp("orvelin.log.1"), "older\n");
    writeFile(tmp("orvelin.log"), "newer\n");
    // Longer than the 12 bytes of the two logs together, so a copy that did not cut the old file
    // would leave a tail.
    writeFile(dir / "card/orvelin.log", "a longer log of the previous power-off\n");
    prepareShutdown(*app);
    EXPECT_EQ(app->transport().state, 0);
    EXPECT_FALSE(app->ui.recArmed);
    EXPECT_EQ(readFile(dir / "card/orvelin.log"), "older\nnewer\n");
}

TEST_F(ShutdownCopy, MissingPiecesAndLinks) {
    struct Case {
        char const* name;
        bool older, newer, newerIsLink, cardIsLink;
        char const* copied;  // null: no card log
    } const cases[] = {
        {"no predecessor", false, true, false, false, "newer\n"},
        {"no log", true, false, false, false, nullptr},
        {"log is a link", true, true, true, false, "older\n"},
        {"card log is a link", true, true, false, true, nullptr},
    };
    // The older log is copied only together with a current one: alone it gives no card log. A
    // current log that is a link is skipped but the older one still goes over, and a link in the
    // card log's place stops the copy.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // remove takes away a link itself, not its target, and accepts a missing file, so each
        // case starts from nothing.
        fs::remove(tmp("orvelin.log"));
        fs::remove(tmp("orvelin.log.1"));
        fs::remove(dir / "card/orvelin.log");
        writeFile(dir / "secret", "secret\n");
        if (c.older)
            writeFile(tmp("orvelin.log.1"), "older\n");
        if (c.newerIsLink)
            fs::create_symlink(dir / "secret", tmp("orvelin.log"));
        else if (c.newer)
            writeFile(tmp("orvelin.log"), "newer\n");
        if (c.cardIsLink)
            fs::create_symlink(dir / "secret", dir / "card/orvelin.log");
        prepareShutdown(*app);
        EXPECT_EQ(readFile(dir / "secret"), "secret\n");
        if (c.cardIsLink)
            EXPECT_TRUE(fs::is_symlink(dir / "card/orvelin.log"));
        else if (c.copied)
            EXPECT_EQ(readFile(dir / "card/orvelin.log"), c.copied);
        else
            EXPECT_FALSE(fs::exists(dir / "card/orvelin.log"));
    }
}

// The program's folder at the card's root, and the card gone: nothing is
// written where it was, the bare mount point above all.
TEST_F(ShutdownCopy, NoCopyOntoACardThatIsAway) {
    writeFile(tmp("orvelin.log"), "newer\n");
    env.set("ORVL_CARD_DIR", roots.external().string());
    for (CardAway::Away how : {CardAway::Away::takenOut, CardAway::Away::fileInItsPlace,
                               CardAway::Away::mountPointLeft}) {
        SCOPED_TRACE(static_cast<int>(how));
        // Lives for one round; the copy after the loop counts on the card being back once this has
        // gone out of scope.
        CardAway away(roots, how);
        prepareShutdown(*app);
        EXPECT_TRUE(away.asLeft()) << "nothing made where the card was";
    }
    prepareShutdown(*app);
    EXPECT_EQ(readFile(roots.external() / "orvelin.log"), "newer\n") << "the card back, the copy goes there again";
}

TEST_F(ShutdownCopy, NoCardFolderNoCopy) {
    writeFile(tmp("orvelin.log"), "newer\n");
    for (bool empty : {true, false}) {
        if (empty)
            env.set("ORVL_CARD_DIR", "");
        else
            env.unset("ORVL_CARD_DIR");
        prepareShutdown(*app);
        // The folder itself still exists, so a missing file comes from the variable and not from a
        // place that can't be written.
        EXPECT_FALSE(fs::exists(dir / "card/orvelin.log"));
    }
}

}  // namespace
}  // namespace orvl::test
