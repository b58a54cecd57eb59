// Lending the card with stand-in tools first on the search path, the unmount
// answered by the test, and the system paths under a scratch root prefix.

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
#include "SideFixtures.h"
#include "TempRoots.h"
#include "screens/browse/SdAccess.h"
#include "screens/browse/SdAccessScreen.h"
#include "ui/Theme.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;
using usb_msc::SdAccess;

// fakeUnmount has no object to write to, so it reports through these globals. SetUp clears them
// for each test, and the table test clears them again for each row.
std::vector<std::string> gUnmounts;
int gUnmountErrno = 0;

// Keeps the system call's convention: 0 for success, -1 with errno set for failure. With
// gUnmountErrno at EBUSY the table expects "SD card is in use", with EPERM the general "Could not
// unmount SD card".
int fakeUnmount(char const* target) {
    gUnmounts.emplace_back(target);
    // The target is recorded before the result is chosen, so a refused unmount counts as a call
    // too.
    if (gUnmountErrno == 0)
        return 0;
    errno = gUnmountErrno;
    return -1;
}

// Only text ended by a newline counts as a line: "a\nb" gives just "a", and empty text gives an
// empty list. The stub tools end each entry with a newline, so no finished call is lost.
std::vector<std::string> lines(std::string const& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
}

// Fixture in which nothing real is switched or mounted: the tools are shell stubs that log their
// calls, the unmount is a hook, and the device, configfs and proc files are plain files below
// root. Tests arrange those files, run an SdAccess, and compare the log.
class SdLend : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        root = dir / "root";
        env.set("ORVL_SYSROOT", root.string());
        fs::path const bin = dir / "bin";
        // Each stub first sleeps for the time in its .sleep file, if there is one, then logs its
        // name and arguments as one line, then exits with the code in its .rc file or with 0 when
        // that is absent. As the log comes after the sleep, a slow tool shows up in calls only
        // near its end.
        for (char const* tool : {"az0x-usb-gadget", "mount"}) {
            writeFile(bin / tool, "#!/bin/sh\n"
                                  "n=$(basename \"$0\")\n"
                                  "[ -f \"" + dir.path().string() + "/$n.sleep\" ] && sleep \"$(cat \"" +
                                      dir.path().string() + "/$n.sleep\")\"\n"
                                  "echo \"$n $*\" >> \"" + (dir / "calls").string() + "\"\n"
                                  "exit $(cat \"" + dir.path().string() + "/$n.rc\" 2>/dev/null || echo 0)\n");
            // The execute bit is needed: a search along PATH passes over a file without it and
            // could go on to a real tool of the same name.
            fs::permissions(bin / tool, fs::perms::owner_all);
        }
        char const* path = std::getenv("PATH");
        // The old PATH stays behind the stubs' directory because the stubs themselves need sh,
        // basename, cat and sleep.
        env.set("PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin"));
        gUnmounts.clear();
        gUnmountErrno = 0;
        // The hook is shared by the whole process, so the earlier one is kept for TearDown.
        // Otherwise later tests would go on calling fakeUnmount.
        saved = usb_msc::unmountHook();
        usb_msc::unmountHook() = fakeUnmount;
        card = (dir / "card ").string();  // ends in a blank, as the table escapes it
        fs::create_directories(card);
        writeFile(lun(), "");
        // The by-path directory starts empty, so by default the card is found through dev/mmcblk1,
        // the case the table below calls fallback.
        fs::create_directories(root / "dev/disk/by-path");
        writeFile(root / "dev/mmcblk1", "");
    }
    void TearDown() override { usb_msc::unmountHook() = saved; }

    fs::path lun() const { return root / "sys/kernel/config/usb_gadget/ac50/functions/mass_storage.block/lun.0/file"; }
    // Writes a mount table in the /proc/mounts format, with a foreign line first so that the card
    // has to be found by its mount point. A blank inside a field is written there as the four
    // characters \040, so the path must be unescaped before it equals card.
    void mounted() {
        std::string escaped = (dir / "card").string() + "\\040";
        writeFile(root / "proc/mounts", "/dev/mmcblk0p2 /data ext4 rw 0 0\n/dev/mmcblk1p1 " + escaped +
                                            " vfat rw,relatime 0 0\n");
    }
    std::vector<std::string> calls() const { return lines(readFile(dir / "calls")); }
    // Type, options and device repeat the card's line from mounted(), as the remount has to
    // restore what was there before. Change the two together. The path appears here with its real
    // trailing blank.
    std::string mountCall() const { return "mount -t vfat -o rw,relatime /dev/mmcblk1p1 " + card; }
    // True for idle, lent and failed, the states in which no work is under way. The state is
    // loaded once, so both comparisons judge the same value even if the worker changes it in
    // between.
    static bool settled(SdAccess const& a) {
        int const s = a.state.load();
        return s != SdAccess::preparing && s != SdAccess::takingBack;
    }

    // Members are destroyed in reverse order, so env goes before the directory that its values
    // point into.
    TempDir dir;
    fs::path root;
    ScopedEnv env;
    std::string card;
    usb_msc::Unmount saved = nullptr;
};

// Only a normal exit yields its own code, such as 7. A tool killed by a signal, a tool that cannot
// be found and an empty argument list all give -1.
TEST_F(SdLend, RunGivesTheExitStatus) {
    struct Case {
        std::vector<std::string> args;
        int status;
    } const cases[] = {
        {{"true"}, 0},
        {{"sh", "-c", "exit 7"}, 7},
        {{"sh", "-c", "kill -9 $$"}, -1},
        {{"no-such-tool-here"}, -1},
        {{}, -1},
    };
    // back() on an empty vector is undefined, hence the check for the row without arguments.
    for (auto const& c : cases)
        EXPECT_EQ(usb_msc::run(c.args), c.status) << (c.args.empty() ? "(none)" : c.args.back());
}

// Each row stops the lending at a different step, and the last three flags say which traces it
// leaves. Only steps that were taken may be undone: a card that was not mounted is not mounted
// afterwards, and a refused unmount leads to no switch and no mount.
TEST_F(SdLend, EachStepUndoneAsFarAsItWent) {
    // byPath creates dev/mmcblk1 as well, as the target of its link, and fallback creates that
    // file alone.
    enum Card { none, fallback, byPath };
    struct Case {
        char const* name;
        bool isMounted;
        Card device;
        int unmountErrno;
        char const* toolRc;
        bool lunThere;
        int state;
        char const* message;
        // Says that the unmount was attempted, not that it worked: both refused rows have true
        // here.
        bool unmounted;
        bool switchedBack;
        bool remounted;
    } const cases[] = {
        {"lent and back", true, byPath, 0, "0", true, SdAccess::lent, "", true, true, true},
        {"not mounted", false, fallback, 0, "0", true, SdAccess::lent, "", false, true, false},
        {"in use", true, fallback, EBUSY, "0", true, SdAccess::failed, "SD card is in use", true, false, false},
        {"unmount refused", true, fallback, EPERM, "0", true, SdAccess::failed, "Could not unmount SD card", true,
         false, false},
        {"tool fails", true, fallback, 0, "1", true, SdAccess::failed, "USB switch failed", true, false, true},
        {"no drive", true, fallback, 0, "0", false, SdAccess::failed, "USB drive not available", true, true, true},
        {"no card", true, none, 0, "0", true, SdAccess::failed, "No SD card found", false, false, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one directory, and SetUp has already made the device and the LUN file.
        // Everything is removed first, so that a row sees only what it asks for.
        fs::remove(dir / "calls");
        fs::remove(root / "proc/mounts");
        fs::remove(root / "dev/disk/by-path/platform-fe2b0000.mmc");
        fs::remove(root / "dev/mmcblk1");
        fs::remove(lun());
        gUnmounts.clear();
        gUnmountErrno = c.unmountErrno;
        writeFile(dir / "az0x-usb-gadget.rc", c.toolRc);
        if (c.isMounted)
            mounted();
        if (c.device != none)
            writeFile(root / "dev/mmcblk1", "");
        // The relative target resolves from the link's own directory: two levels up from
        // dev/disk/by-path is dev, so it reaches dev/mmcblk1. The LUN check further down expects
        // that resolved path, not the link's.
        if (c.device == byPath)
            fs::create_symlink("../../mmcblk1", root / "dev/disk/by-path/platform-fe2b0000.mmc");
        if (c.lunThere)
            writeFile(lun(), "");

        SdAccess access(card);
        // Two checks 1 ms apart keep the "no drive" row short, since its LUN file never appears.
        // Both values are set before start() begins the work.
        access.lunChecks = 2;
        access.lunGap = std::chrono::milliseconds(1);
        access.start();
        ASSERT_TRUE(waitUntil([&] { return settled(access); }));
        EXPECT_EQ(access.state.load(), c.state);
        EXPECT_EQ(access.messageNow(), c.message);
        // The hook has to receive the unescaped path, blank included, and exactly once.
        EXPECT_EQ(gUnmounts, c.unmounted ? std::vector<std::string>{card} : std::vector<std::string>{});
        if (c.state == SdAccess::lent) {
            EXPECT_EQ(readFile(lun()), (root / "dev/mmcblk1").string());
        }

        // Failed rows are stopped as well, and the log is compared only afterwards. The table
        // therefore fixes which undo steps run and that each runs once, not whether a failure
        // undoes them at once or at stop().
        access.stop();
        ASSERT_TRUE(waitUntil([&] { return access.state.load() == SdAccess::idle; }));
        access.finish();
        std::vector<std::string> expected;
        // The switch is expected once a device was found and the unmount either worked or was not
        // needed. "tool fails" belongs here too, because the stub logs its call before it exits
        // with 1.
        if (c.device != none && (!c.isMounted || c.unmountErrno == 0))
            expected.push_back("az0x-usb-gadget switch sd-access");
        // The blank at the end belongs to the entry: the shell joins the arguments with blanks, so
        // an empty last one leaves only its separator.
        if (c.switchedBack)
            expected.push_back("az0x-usb-gadget switch ");
        if (c.remounted)
            expected.push_back(mountCall());
        EXPECT_EQ(calls(), expected);
        // Only the lent rows had the device path in the LUN file, so only there must a bare
        // newline have replaced it.
        if (c.state == SdAccess::lent) {
            EXPECT_EQ(readFile(lun()), "\n");
        }
        // With everything undone, no mark of a taken step may remain, or a later undo would repeat
        // it. finish() comes before switched and lunSet are read, as those are read without
        // load().
        EXPECT_FALSE(access.wasMounted.load());
        EXPECT_FALSE(access.switched);
        EXPECT_FALSE(access.lunSet);
    }
}

// The 0.3 s sleep keeps the enabling tool busy, so stop() arrives while the lending is still being
// prepared.
TEST_F(SdLend, ExitWhilePreparingWaitsThenUndoes) {
    mounted();
    writeFile(dir / "az0x-usb-gadget.sleep", "0.3");
    SdAccess access(card);
    access.start();
    access.stop();
    // stop() changes the state before it returns, so the screen can say "Exiting..." while the
    // tool is still asleep.
    EXPECT_EQ(access.state.load(), SdAccess::takingBack);
    EXPECT_EQ(sdAccessLines(access).first, "Exiting...");
    ASSERT_TRUE(waitUntil([&] { return access.state.load() == SdAccess::idle; }));
    access.finish();
    // enable ran to its end before the undo, and its success did not overwrite the taking back.
    EXPECT_EQ(calls(), (std::vector<std::string>{"az0x-usb-gadget switch sd-access", "az0x-usb-gadget switch ",
                                                 mountCall()}));
    // SetUp left this file empty, so the newline shows that the undo really wrote to it.
    EXPECT_EQ(readFile(lun()), "\n");
    EXPECT_EQ(access.messageNow(), "");
}

// The state is set by hand and nothing is lent, which leaves only the screen's choice to be
// tested. Soft keys 1 and 2 must change nothing in any state; key 0 is EXIT.
TEST_F(SdLend, ExitActsUnlessIdleOrTakingBack) {
    std::vector<bool> switches;
    app->sdDeviceSwitchFn = [&](bool closing) { switches.push_back(closing); };
    struct Case {
        int state;
        bool stops;
    } const cases[] = {
        {SdAccess::idle, false},       {SdAccess::preparing, true}, {SdAccess::lent, true},
        {SdAccess::takingBack, false}, {SdAccess::failed, true},
    };
    for (auto const& c : cases) {
        SdAccessScreenA s(app->host(), app->sdDeviceSwitchFn, card);
        s.access.state = c.state;
        s.softKey(1, false);
        s.softKey(2, true);
        EXPECT_EQ(s.access.state.load(), c.state);
        s.softKey(0, false);
        EXPECT_EQ(s.access.thread.joinable(), c.stops) << c.state;  // the taking back runs on its own thread
        if (!c.stops) {
            EXPECT_EQ(s.access.state.load(), c.state);
        }
        // finish() has to end in idle for each row, even for takingBack, where the state was only
        // set by hand and no thread was started.
        s.access.finish();
        EXPECT_EQ(s.access.state.load(), SdAccess::idle) << c.state;
    }
    // One false per screen, given as it goes out of scope at the end of its row. It does not
    // depend on EXIT, since the idle and takingBack rows report it too.
    EXPECT_EQ(switches, std::vector<bool>(5, false));
}

TEST_F(SdLend, PopsItselfOnceIdle) {
    writeFile(root / "run/orvelin/sd-busy", "");
    auto screen = std::make_unique<SdAccessScreenA>(app->host(), app->sdDeviceSwitchFn, card);
    // The reference outlives the move of the pointer, as the object itself stays where it is. It
    // ends with the pop, so s is not used after the second tick.
    SdAccessScreenA& s = *screen;
    s.access.state = SdAccess::lent;
    app->stack.push(std::move(screen));
    s.tick();
    ASSERT_EQ(app->stack.stacked().size(), 1u);
    s.access.state = SdAccess::idle;
    s.tick();
    EXPECT_FALSE(app->stack.pushed());
    EXPECT_FALSE(fs::exists(root / "run/orvelin/sd-busy"));
    EXPECT_TRUE(calls().empty());  // nothing was lent, so nothing is undone
}

TEST_F(SdLend, ClosingTheScreenGivesTheCardBack) {
    mounted();
    std::vector<bool> switches;
    app->sdDeviceSwitchFn = [&](bool closing) { switches.push_back(closing); };
    writeFile(root / "run/orvelin/sd-busy", "");
    auto screen = std::make_unique<SdAccessScreenA>(app->host(), app->sdDeviceSwitchFn, card);
    SdAccessScreenA& s = *screen;
    s.access.start();
    app->stack.push(std::move(screen));
    ASSERT_TRUE(waitUntil([&] { return s.access.state.load() == SdAccess::lent; }));

    app->stack.pop();  // left some other way than EXIT
    // There is no wait here: when pop() returns, the busy file must be gone and the card switched
    // back and mounted.
    EXPECT_FALSE(fs::exists(root / "run/orvelin/sd-busy"));
    EXPECT_EQ(calls(), (std::vector<std::string>{"az0x-usb-gadget switch sd-access", "az0x-usb-gadget switch ",
                                                 mountCall()}));
    EXPECT_EQ(switches, std::vector<bool>{false});
}

// A taking back whose mount fails says so on the screen, as the lending's
// own failures do; EXIT then leaves with nothing more to undo.
TEST_F(SdLend, ATakingBackThatCannotMountTheCardSaysSo) {
    mounted();
    // Only the mount stub fails. The lending does not mount anything, so it succeeds, and the
    // fault first shows in the taking back.
    writeFile(dir / "mount.rc", "32");
    auto screen = std::make_unique<SdAccessScreenA>(app->host(), app->sdDeviceSwitchFn, card);
    SdAccessScreenA& s = *screen;
    s.access.start();
    app->stack.push(std::move(screen));
    ASSERT_TRUE(waitUntil([&] { return s.access.state.load() == SdAccess::lent; }));
    s.softKey(0, false);  // EXIT
    // Waits for any settled state, because this taking back ends in failed and not in idle.
    ASSERT_TRUE(waitUntil([&] { return settled(s.access); }));
    EXPECT_EQ(s.access.state.load(), SdAccess::failed);
    EXPECT_EQ(sdAccessLines(s.access), (std::pair<std::string, std::string>{"Could not mount SD card", "Press EXIT"}));
    s.tick();
    ASSERT_EQ(app->stack.top(), &s) << "the screen stays to say the card is not back";

    // The second EXIT goes from failed to idle without another mount, which the single mount line
    // in the log confirms.
    s.softKey(0, false);
    ASSERT_TRUE(waitUntil([&] { return s.access.state.load() == SdAccess::idle; }));
    s.tick();
    EXPECT_FALSE(app->stack.pushed());
    EXPECT_EQ(calls(), (std::vector<std::string>{"az0x-usb-gadget switch sd-access", "az0x-usb-gadget switch ",
                                                 mountCall()}))
        << "the mount is tried once";
}

// Three stages: the row is refused while a held auto save runs, it opens the screen once the save
// has ended, and a save that falls due during the lending does not start.
TEST_F(SdLend, TheProjectWindowLendsTheCardOnlyWhileNoAutoSaveRuns) {
    mounted();
    env.set("ORVL_EXTERNAL", card);
    std::vector<bool> switches;
    app->sdDeviceSwitchFn = [&](bool lending) { switches.push_back(lending); };
    // The exporter spins until hold is cleared, so the auto save lasts exactly as long as the test
    // needs, whatever the machine's speed.
    std::atomic<bool> hold{true};
    app->document.autoSaver.exporter = [&](Project const&, AudioPool const&, std::string const&, std::string*,
                             std::atomic<float>*, XpjSampleSkip const&, XpjWritten*) {
        while (hold.load())
            std::this_thread::yield();
        return true;
    };
    app->document.projectFile = (dir / "Beat.xpj").string();
    app->settings.setAutoSave(true, 1);
    auto edit = [&] {
        app->undoBegin("Edit", app->undoKey(App::UndoInput::kButton, 0), false);
        app->project().bpm += 1;
        app->undoCommit();
    };
    // A failed ASSERT in a lambda leaves only the lambda, so the test itself goes on after it. The
    // turn of 20 is more than the list needs and stops at the last row.
    auto sdRow = [&] {
        app->setShift(true);
        app->padKeys.shiftPad(15);  // SHIFT + pad 16
        app->setShift(false);
        ASSERT_NE(app->stack.top(), nullptr);
        ASSERT_EQ(app->stack.top()->id(), ScreenId::projectWindow);
        app->onEncoder(20);  // the last row
        app->onPush();
    };
    edit();
    // One millisecond past a minute, with the auto-save interval set to 1 above.
    clock.advanceMillis(60001);
    app->files.autoSaveTick();
    ASSERT_TRUE(app->files.autoSaveRunning());
    sdRow();
    ASSERT_TRUE(app->stack.overlay);
    EXPECT_EQ(app->stack.overlay->model.title, "SD CARD ACCESS");
    EXPECT_EQ(app->stack.overlay->model.fields.at(0).text, "An auto save is being written. Try again in a moment.");
    EXPECT_TRUE(switches.empty());
    EXPECT_EQ(app->stack.top()->id(), ScreenId::projectWindow);  // the window stays
    app->stack.closeOverlay();
    hold = false;
    // The second lambda ticks the auto saver during the wait, so that the end of the export gets
    // noticed.
    ASSERT_TRUE(waitUntil([&] { return !app->files.autoSaveRunning(); }, [&] { app->files.autoSaveTick(); }));

    sdRow();
    ASSERT_EQ(app->stack.top()->id(), ScreenId::sdAccess);
    EXPECT_EQ(switches, std::vector<bool>{true});
    EXPECT_TRUE(fs::exists(root / "run/orvelin/sd-busy"));
    auto* screen = dynamic_cast<SdAccessScreenA*>(app->stack.top());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitUntil([&] { return screen->access.state.load() == SdAccess::lent; }));
    EXPECT_EQ(calls(), std::vector<std::string>{"az0x-usb-gadget switch sd-access"});

    edit();  // an auto-save falling due while the card is lent waits: the screen is modal
    clock.advanceMillis(600001);
    app->files.autoSaveTick();
    EXPECT_FALSE(app->files.autoSaveRunning());
    app->stack.pop();
    EXPECT_EQ(switches, (std::vector<bool>{true, false}));
}

TEST_F(SdLend, DrawsTheSecondLineOnlyWhenThereIsOne) {
    juce::Image image(juce::Image::RGB, 320, 240, true);
    // Counts the pixels in rows y0 to y1 - 1 that have exactly the theme's text colour; blended
    // glyph edges do not count. Columns 10 to 309 leave out the margins.
    auto textRows = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 10; x < 310; ++x)
                n += image.getPixelAt(x, y) == theme().text;
        return n;
    };
    // The image is not cleared between the two rows. The empty second line passes only if the
    // drawing covers the text left by the first row, so the order matters.
    for (auto const& [second, shown] : {std::pair{"from the computer", true}, std::pair{"", false}}) {
        juce::Graphics g(image);
        drawSdAccessScreen(g, "Do not exit until safely ejected", second, 320, 240);
        EXPECT_GT(textRows(40, 68), 0);  // the title
        EXPECT_GT(textRows(120, 140), 0);
        EXPECT_EQ(textRows(142, 162) > 0, shown) << second;
    }
}

}  // namespace
}  // namespace orvl::test
