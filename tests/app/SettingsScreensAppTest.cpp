// The SETTINGS screens in a real App, driven through its input calls: the
// files each page writes through the App's writers, the preview volume's
// single deferred write, clearing a home, undo closing an open page, BACK,
// and the games leaving no voice sounding when they go.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "RecordingContext.h"
#include "app/Entry.h"
#include "screens/browse/Games.h"
#include "screens/browse/HomePickScreen.h"
#include "screens/browse/MidiConfigScreen.h"
#include "screens/browse/SettingsMenu.h"
#include "screens/browse/SystemPage.h"
#include "ui/NameField.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;

// Opens the App on the SETTINGS menu with fresh storage. The helpers reach pages only by encoder
// and push, as a user would.
class SettingsScreensApp : public test::AppTest {
protected:
    void SetUp() override {
        // The text input mode belongs to the process, not to the App, and creating an App may set
        // it from a stored file. So it is saved before the base SetUp and put back in TearDown.
        textModeBefore = textInputMode();
        AppTest::SetUp();
        // In these tests goTo and host().open are called under this lock, while input calls such
        // as onEncoder and onPush are made without it.
        App::Lock hold(app->locks());
        app->goTo(ScreenId::settings);
    }
    void TearDown() override { textInputMode() = textModeBefore; }

    // A missing file reads as an empty string, just like an empty one, so tests that care about
    // absence ask fs::exists instead. Binary mode keeps the bytes as written.
    std::string file(char const* name) const {
        std::ifstream in(roots.internal() / "Orvelin" / name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // From the menu: the entry's page with the row focused.
    void openPage(int entry, int row) {
        // Leftovers of an earlier row are cleared first: open pages are popped, and editing is
        // switched off, because the encoder would otherwise change a value and not move the focus.
        while (app->stack.pushed())
            app->stack.pop();
        app->ui.editing = false;
        // Turns back further than needed to stop at the first entry, so the next turn counts from
        // a known place.
        app->onEncoder(-20);
        app->onEncoder(entry);
        app->onPush();
        ASSERT_EQ(app->stack.stacked().size(), 1u);
        app->onEncoder(row);
    }
    // The same, ready to change the row's value.
    void editRow(int entry, int row) {
        openPage(entry, row);
        app->onPush();
        ASSERT_TRUE(app->ui.editing);
    }

    // One audio period: the commands, then the voices rendered.
    void pass() {
        // 256 frames at 48000 Hz are about 5.3 ms. Commands are taken in before rendering, so a
        // note given just before is heard in the same period.
        std::array<float, 256> left{}, right{};
        app->engine().advance(256, 48000);
        app->engine().renderPeriod(left.data(), right.data(), 256, nullptr);
    }

    int textModeBefore = 1;
};

// The rows build on one another: the swing algorithm goes to 1 and back to 0, and the auto save is
// first switched on as "1 5" and then set to "1 10". A file is written whole, so unchanged values
// appear in it too.
TEST_F(SettingsScreensApp, EachPageWritesItsFileThroughTheApp) {
    struct Case {
        int entry, row, delta;
        char const* file;
        char const* bytes;
    };
    Case const cases[] = {
        {0, 0, 1, "track-mute.txt", "muteType=events\n"},
        {0, 1, 1, "input-thru.txt", "on=1\n"},
        {0, 2, 1, "swing-algorithm.txt", "algorithm=1\n"},
        {0, 2, -1, "swing-algorithm.txt", "algorithm=0\n"},
        {3, 2, 2, "knob-takeover.txt", "parameter=0\nknobfx=0\nfader=1\n"},
        {4, 2, 1, "file-browser.txt", "autoPreview=1\npreviewVolume=100\n"},
        {5, 0, 1, "auto-save.txt", "1 5\n"},
        {5, 1, 1, "auto-save.txt", "1 10\n"},
        {5, 2, -1, "mixdown.txt", "tails=0\n"},
        {6, 0, 1, "pad-colors.txt", "source=1\n"},
        {7, 0, 1, "usb-remote.txt", "remote=1\nstream=0\n"},
        {8, 0, -1, "text-input.txt", "jj title\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.file);
        editRow(c.entry, c.row);
        app->onEncoder(c.delta);
        // Read straight after the turn, without a flush: these settings are written at once,
        // unlike the preview volume in the next test.
        EXPECT_EQ(file(c.file), c.bytes);
    }
    EXPECT_EQ(app->prefs.muteType, kMuteEvents);
    EXPECT_TRUE(app->prefs.inputThru);
    EXPECT_EQ(app->prefs.takeoverModes.fader, 1);  // the knob takeover reads it at the next move
    EXPECT_EQ(app->prefs.autoSave, (storage::AutoSave{true, 10}));
    EXPECT_FALSE(app->prefs.mixdownTails);
    EXPECT_EQ(app->prefs.padColors.source, 1);
    EXPECT_TRUE(app->prefs.usbRemote.remote);  // the main loop hands it to the remote server
    EXPECT_EQ(textInputMode(), 0);
    EXPECT_EQ(app->prefs.textInput.mode, 0);
}

TEST_F(SettingsScreensApp, PreviewVolumeIsWrittenOnce600MsAfterTheLastTurn) {
    app->prefs.browser.previewVolume = 95;
    editRow(4, 3);
    // 95 + 20 stops at 100, and the later turn of -10 counts from there, which gives 90.
    app->onEncoder(20);
    EXPECT_EQ(app->prefs.browser.previewVolume, 100);
    clock.advanceMillis(300);
    app->onEncoder(-10);
    // This is 899 ms after the first turn but only 599 after the last, so nothing may be written
    // yet. One more millisecond makes it due.
    clock.advanceMillis(599);
    app->settings.flushSettings(false);
    EXPECT_FALSE(fs::exists(roots.internal() / "Orvelin" / "file-browser.txt"));
    clock.advanceMillis(1);
    app->settings.flushSettings(false);
    EXPECT_EQ(file("file-browser.txt"), "autoPreview=0\npreviewVolume=90\n");
    // The gain is the square of the volume: 0.9 * 0.9 = 0.81.
    EXPECT_FLOAT_EQ(app->files.previewStream().gain.load(), 0.81f);
    // With the file removed, a second write would show by bringing it back.
    fs::remove(roots.internal() / "Orvelin" / "file-browser.txt");
    clock.advanceMillis(1000);
    app->settings.flushSettings(false);
    EXPECT_FALSE(fs::exists(roots.internal() / "Orvelin" / "file-browser.txt"));
}

TEST_F(SettingsScreensApp, ClearingAHomeSaysSoAndTheMenuLeavesForThePreviousMode) {
    openPage(4, 0);
    app->onSoftKey(1);
    ASSERT_TRUE(app->notice().has_value());
    EXPECT_EQ(app->notice()->title, "Project home cleared");
    // Clearing is itself stored, so the file must exist even though no home was set before.
    EXPECT_TRUE(fs::exists(roots.internal() / "Orvelin" / "home-folders.txt"));

    app->onSoftKey(0);  // BACK: the page goes
    EXPECT_FALSE(app->stack.pushed());
    app->onSoftKey(0);  // BACK on the menu: the Main screen, where SETTINGS was opened from
    ASSERT_NE(app->stack.base(), nullptr);
    EXPECT_EQ(app->stack.base()->id(), ScreenId::main);
}

TEST_F(SettingsScreensApp, TheMenuReachesTheMidiConfigurationTheSystemPageAndTheHomePicks) {
    // The System and MIDI entries, and the File Browser page's two home rows.
    struct Case {
        int entry;
        int row;  // -1: the entry itself opens the screen
        char const* what;
    };
    for (Case const c : {Case{2, -1, "midi"}, Case{9, -1, "system"}, Case{4, 0, "projects home"},
                         Case{4, 1, "samples home"}}) {
        SCOPED_TRACE(c.what);
        // The steps of openPage are written out here because two of the entries open a screen
        // directly and have no row to focus.
        while (app->stack.pushed())
            app->stack.pop();
        {
            App::Lock hold(app->locks());
            app->goTo(ScreenId::settings);
        }
        app->ui.editing = false;
        app->onEncoder(-20);
        app->onEncoder(c.entry);
        app->onPush();
        if (c.row >= 0) {
            ASSERT_EQ(app->stack.stacked().size(), 1u);
            app->onEncoder(c.row);
            app->onPush();
        }
        // Both home picks are the same class, so this shows that a pick opened, not which home it
        // is for.
        IScreen* top = app->stack.top();
        ASSERT_NE(top, nullptr);
        if (c.entry == 2)
            EXPECT_NE(dynamic_cast<MidiConfigScreenA*>(top), nullptr);
        else if (c.entry == 9)
            EXPECT_NE(dynamic_cast<SystemScreenA*>(top), nullptr);
        else
            EXPECT_NE(dynamic_cast<HomePickScreenA*>(top), nullptr);
    }
}

TEST_F(SettingsScreensApp, AnUndoClosesAnOpenPage) {
    // Without a step in the history the undo below would have nothing to take back.
    app->undoBegin("Edit", app->undoKey(App::UndoInput::kButton, 0), false);
    app->project().bpm = 99;
    app->undoCommit();
    editRow(0, 0);
    {
        App::Lock hold(app->locks());
        app->host().open(ScreenId::gameMenu);
    }
    // The settings page and the game menu above it: the undo must close both and end the edit, not
    // just remove the top one.
    ASSERT_EQ(app->stack.stacked().size(), 2u);
    app->undo();
    EXPECT_FALSE(app->stack.pushed());
    EXPECT_FALSE(app->ui.editing);
    EXPECT_EQ(app->stack.top()->id(), ScreenId::settings);
}

TEST_F(SettingsScreensApp, LeavingAGameLeavesNoVoiceSounding) {
    constexpr std::uint32_t kSample = 900;
    Project p = test::smallProject();
    for (int pad : {0, 1}) {
        p.programs.front().pads[static_cast<std::size_t>(pad)].layers.emplace_back().sample = kSample;
        p.programs.front().pads[static_cast<std::size_t>(pad)].trig = 2;  // sounds while held
    }
    make(std::move(p));
    SampleAudio audio;
    // 200000 values last far longer than the nine periods of 256 rendered for each game. A voice
    // that falls silent was therefore released and did not run out.
    audio.data.assign(200000, 0.5f);
    app->pool().set(kSample, std::move(audio));
    app->startAsyncEngine();
    app->publish();

    for (ScreenId game : {ScreenId::breakout, ScreenId::simon}) {
        SCOPED_TRACE(static_cast<int>(game));
        {
            App::Lock hold(app->locks());
            app->host().open(game);
        }
        ASSERT_EQ(app->stack.top()->id(), game);
        if (game == ScreenId::breakout) {
            auto& b = static_cast<BreakoutScreenA&>(*app->stack.top());
            juce::Rectangle<float> const r = BreakoutScreenA::brickRect(0);
            b.state = BreakoutScreenA::kRunning;
            // The ball is placed just inside the first brick, 4 from its left edge and 3 above its
            // bottom, moving up. One tick of 1 ms is then enough for the hit.
            b.ballX = r.getX() + 4;
            b.ballY = r.getBottom() - 3;
            b.vx = 0;
            b.vy = -170;
            b.lastTick = app->millis();
            clock.advanceMillis(1);
            b.tick();
            ASSERT_FALSE(b.pending.empty());
        } else {
            auto& s = static_cast<SimonScreenA&>(*app->stack.top());
            s.state = SimonScreenA::kTurn;
            // The expected sequence is the one pad that is pressed next, so the press counts as a
            // right answer.
            s.sequence = {1};
            s.pad(1);
        }
        pass();
        // Makes sure a voice sounds at all, or the zero after leaving would prove nothing.
        ASSERT_GT(app->sampler().activeVoices(), 0);
        app->onSoftKey(0);  // EXIT
        // Eight periods are about 43 ms, well past the release.
        for (int i = 0; i < 8; ++i)  // the release's 10 ms
            pass();
        EXPECT_EQ(app->sampler().activeVoices(), 0);
    }
}

// A screen whose first knob drives a value the positions 60 to 70 stand for.
struct KnobProbe final : IScreen {
    // Takes the Step Edit screen's id, so that goTo(stepEdit) brings up the probe once putBase has
    // stored it.
    ScreenId id() const override { return ScreenId::stepEdit; }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
    // The range is filled in for any knob, but only knob 0 reports that it has one.
    bool knobRange(int knob, bool, int& low, int& high) const override {
        low = 60;
        high = 70;
        return knob == 0;
    }
    // Records only the values that pass the takeover; a move that is held back leaves no trace
    // here.
    void knob(KnobEvent const& e) override { values.push_back(e.value); }
    std::vector<int> values;
};

TEST_F(SettingsScreensApp, TheQLinksPageSetsTheKnobsTakeover) {
    auto probe = std::make_unique<KnobProbe>();
    // The stack takes over ownership, so a plain pointer is kept for looking at the values
    // afterwards.
    KnobProbe* knob = probe.get();
    app->stack.putBase(ScreenId::stepEdit, std::move(probe));
    // Visits the probe for a single knob move and returns to SETTINGS. The first lock ends before
    // onKnob, which is called without it.
    auto moveKnob = [&](int value) {
        {
            App::Lock hold(app->locks());
            app->goTo(ScreenId::stepEdit);
        }
        app->onKnob(0, 1, value);
        App::Lock hold(app->locks());
        app->goTo(ScreenId::settings);
    };
    moveKnob(10);  // Pickup: far from the value, held back
    EXPECT_TRUE(knob->values.empty());
    editRow(3, 0);
    app->onEncoder(1);
    app->onEncoder(1);
    EXPECT_EQ(app->prefs.takeoverModes.parameter, 2);
    // Two single steps take the parameter from 0 to 2, and the other two modes stay as they were.
    EXPECT_EQ(file("knob-takeover.txt"), "parameter=2\nknobfx=0\nfader=0\n");
    while (app->stack.pushed())
        app->stack.pop();
    moveKnob(12);  // Instant: the value jumps to the knob
    // The 10 from the first move is not delivered late; only the new position arrives.
    EXPECT_EQ(knob->values, std::vector<int>{12});
}

// About names the build as the start's log line and the remote page do.
TEST_F(SettingsScreensApp, AboutShowsTheBuildStampOfTheStartsLogLine) {
    openPage(10, 0);
    // Records the drawing calls, so the stamp can be looked up as text and not as pixels.
    test::RecordingContext ctx;
    {
        juce::Graphics g(ctx);
        app->paint(g, 320, 240);
    }
    EXPECT_NE(ctx.findText("Build " + programBuildStamp()), nullptr);
}

// Works without the fixture, because the file has to be there before the App is constructed.
TEST(SettingsStart, TheStoredTextInputModeIsInUseFromTheStart) {
    test::TempRoots roots;
    int const before = textInputMode();
    fs::create_directories(roots.internal() / "Orvelin");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // App reads it.
    std::ofstream(roots.internal() / "Orvelin" / "text-input.txt") << "jj title\n";
    test::ManualClock clock;
    Project project = test::smallProject();
    {
        App app(project, clock);
        EXPECT_EQ(textInputMode(), 0);
    }
    textInputMode() = before;
}

}  // namespace
}  // namespace orvl
