// The tempo window and the metronome page over a headless App.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "EntryLoopRig.h"
#include "RecordingContext.h"
#include "platform/Mcu.h"
#include "screens/sequence/MainScreen.h"
#include "screens/sequence/TempoScreen.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace orvl::test {
namespace {

class TempoScreenTest : public AppTest {
protected:
    double shownTempo() {
        app->engine().writeStatus();
        return app->play.tempo();
    }
};

TEST_F(TempoScreenTest, EncoderStepsAndPushSwitchesToHundredths) {
    app->play.setTempoBpm(120.0);
    auto screen = std::make_unique<TempoScreenA>(app->host(), app->host(), app->host(), false);
    TempoScreenA& t = *screen;
    app->stack.push(std::move(screen));
    ASSERT_DOUBLE_EQ(shownTempo(), 120.0);
    t.encoder(-1);
    EXPECT_DOUBLE_EQ(shownTempo(), 119.0);
    t.push();
    t.shiftEncoder(-1);
    EXPECT_DOUBLE_EQ(shownTempo(), 118.99);
    app->setShift(true);
    t.step(5);  // SHIFT + STEP: nothing
    EXPECT_DOUBLE_EQ(shownTempo(), 118.99);
    EXPECT_TRUE(t.undoStep(false));
    app->setShift(false);
    t.step(1);
    EXPECT_DOUBLE_EQ(shownTempo(), 119.0);
    t.softKeyUp(0);  // opened to stay: a release keeps it
    EXPECT_EQ(app->stack.top(), &t);
    t.softKey(0, false);
    EXPECT_NE(app->stack.top(), &t);
}

TEST_F(TempoScreenTest, HeldFromTheMainScreenClosesOnRelease) {
    app->stack.push(std::make_unique<TempoScreenA>(app->host(), app->host(), app->host(), true));
    IScreen* const t = app->stack.top();
    t->softKeyUp(1);
    EXPECT_EQ(app->stack.top(), t);
    t->softKeyUp(0);
    EXPECT_NE(app->stack.top(), t);
}

TEST_F(TempoScreenTest, DigitsSplitAtThePointWithTheChangingPartLit) {
    app->play.setTempoBpm(120.295);
    app->engine().writeStatus();
    TempoScreenA t(app->host(), app->host(), app->host(), false);
    for (bool fine : {false, true}) {
        t.fine = fine;
        RecordingContext rc;
        juce::Graphics g(rc);
        t.draw(g, 320, 240, false, false);
        DrawOp const* whole = rc.findText("120");
        DrawOp const* decimals = rc.findText("29");
        ASSERT_NE(whole, nullptr);
        ASSERT_NE(decimals, nullptr);
        EXPECT_EQ(whole->colour, fine ? theme().text : theme().accent);
        EXPECT_EQ(decimals->colour, fine ? theme().accent : theme().text);
        EXPECT_LT(whole->bounds.getX(), decimals->bounds.getX());
        EXPECT_NE(rc.findText("BPM"), nullptr);
    }
}

// The window over the main loop with the engine on its own copy of the
// project and no audio thread, so the engine's status stands still between
// the passes, as it does until the engine takes an edit.
class TempoWindowLoop : public EntryLoop {
protected:
    void SetUp() override {
        EntryLoop::SetUp();
        app->startAsyncEngine();
    }
    // The window's large digits in the App's next frame.
    std::string drawnTempo() {
        RecordingContext rc;
        {
            juce::Graphics g(rc);
            App::ReadLock hold(app->locks());
            app->render(g, 320, 240);
        }
        std::string digits;
        for (DrawOp const& op : rc.texts())
            if (op.font.getHeight() == 56.0f)
                digits += op.text;
        return digits;
    }
    // One pass of the loop with these encoder events in its batch.
    void turns(std::vector<int> const& detents) {
        for (int d : detents)
            reader.handleMessage(0xB0, kMcuEncoderCc, static_cast<std::uint8_t>(d & 0x7f), 0);
        display.handleEvent();
        mainLoop->pass();
    }
};

TEST_F(TempoWindowLoop, EachDetentShowsTheNewTempoInTheNextFrame) {
    struct Case {
        char const* how;
        bool tapTempo;       // opened by holding TAP TEMPO, else by soft key 1 on Main
        bool master;         // the project's master tempo
        bool tempoChange;    // the sequence's tempo at NOW comes from a tempo change
        char const* before;  // the tempo shown on opening
        std::vector<std::vector<int>> passes;  // the detents of each pass
        std::vector<char const*> shown;        // after each pass
    };
    Case const cases[] = {
        {"soft key 1", false, false, false, "100.00", {{-1}, {1, 1}, {-5}}, {"99.00", "101.00", "96.00"}},
        {"TAP TEMPO", true, false, true, "132.50", {{1}, {-1, -1}, {-1, 2, 3}}, {"133.50", "131.50", "135.50"}},
        {"master tempo", false, true, false, "90.00", {{3}, {-1, -1}}, {"93.00", "91.00"}},
    };
    app->goTo(ScreenId::main);  // as the program starts
    for (Case const& c : cases) {
        SCOPED_TRACE(c.how);
        {
            App::Lock edit(app->locks());
            project->bpm = 90.0;
            project->bpmIsMaster = c.master;
            seq().bpm = 100.0;
            seq().tempo.clear();
            if (c.tempoChange)
                seq().setTempoChange(0, 132.5);
        }
        app->publish();
        app->engine().writeStatus();  // the engine has taken the start
        MainScreenA& main = *app->mainScreen();
        ASSERT_EQ(app->stack.top(), &main);
        if (c.tapTempo) {
            panelApp->call(PanelCall::tapDown, 0, 0);
            panelApp->run(HeldAction::openTempoWindow);  // TAP TEMPO held long enough
        } else {
            panelApp->call(PanelCall::onSoftKey, 0, 0);
        }
        ASSERT_EQ(app->stack.top()->id(), ScreenId::tempo);
        EXPECT_EQ(drawnTempo(), c.before);
        for (std::size_t i = 0; i < c.passes.size(); ++i) {
            std::uint64_t const frames = mainLoop->frameCount;
            turns(c.passes[i]);
            EXPECT_EQ(mainLoop->frameCount, frames + 1) << "no frame after pass " << i;
            EXPECT_EQ(drawnTempo(), c.shown[i]) << "after pass " << i;
            char mainTempo[16];
            std::snprintf(mainTempo, sizeof mainTempo, "%.2f", main.nav.view().tempo);
            EXPECT_STREQ(mainTempo, c.shown[i]) << "the Main screen's tempo after pass " << i;
        }
        if (c.tapTempo) {
            panelApp->call(PanelCall::onSoftKey, 0, 0);  // BACK
            panelApp->call(PanelCall::tapUp, 0, 0);
        } else {
            panelApp->call(PanelCall::onSoftKeyUp, 0, 0);
        }
        ASSERT_EQ(app->stack.top(), &main);
    }
}

// While the engine plays another tempo than the project's, the window shows
// what plays and steps from it; the transport runs, so every pass draws.
TEST_F(TempoWindowLoop, ShowsAndStepsFromTheTempoThatPlays) {
    constexpr std::uint64_t kBlockUs = 5000;  // 240 frames at 48 kHz
    constexpr std::uint64_t kClockUs = 31250;  // 24 clocks a beat at 80 BPM
    struct Case {
        char const* how;
        bool clock;       // else a song at one tempo, its first step's
        char const* shown;
        double stepped;   // the project's tempo at NOW after one detent up
    };
    Case const cases[] = {
        {"a followed MIDI clock at 80 BPM", true, "80.00", 81.0},
        {"a song's own tempo", false, "95.00", 96.0},
    };
    app->goTo(ScreenId::main);
    MainScreenA& main = *app->mainScreen();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.how);
        std::uint32_t playing = 0;
        {
            App::Lock edit(app->locks());
            project->bpmIsMaster = false;
            seq().bpm = 140.07;
            Sequence& first = project->addSequence("First");
            first.bpm = 95.0;
            playing = seq().id;
            Song& song = project->songs[0];
            song.ignoreTempo = true;
            song.steps = {{first.id, 1}, {playing, SongStep::kHold}};
            app->prefs.midiConfig.syncIn = c.clock ? 1 : 0;
        }
        app->publish();
        app->sendParams();
        if (!c.clock)
            app->play.songPlay(0, 1, app->play.songTempoOf(0), false);  // from the second step
        std::uint8_t const start = 0xFA, tick = 0xF8;
        std::uint64_t nextClock = clock.nowMicros();
        if (c.clock) {
            ASSERT_TRUE(app->engine().pushMidiIn(1, &start, 1, nextClock));
        }
        for (int i = 0; i < 600; ++i) {  // 3 s: the follower settles on the clock
            for (; c.clock && nextClock <= clock.nowMicros(); nextClock += kClockUs) {
                ASSERT_TRUE(app->engine().pushMidiIn(1, &tick, 1, nextClock));
            }
            app->engine().advance(240, 48000);
            app->engine().writeStatus();
            clock.advanceMicros(kBlockUs);
        }
        ASSERT_EQ(app->status().state, 1);
        ASSERT_EQ(app->status().currentSequenceId, playing);
        ASSERT_DOUBLE_EQ(app->play.projectTempo(), 140.07);

        panelApp->call(PanelCall::onSoftKey, 0, 0);
        ASSERT_EQ(app->stack.top()->id(), ScreenId::tempo);
        std::uint64_t const frames = mainLoop->frameCount;
        turns({});
        EXPECT_EQ(mainLoop->frameCount, frames + 1) << "no frame while the transport runs";
        EXPECT_EQ(drawnTempo(), c.shown);
        turns({1});
        EXPECT_DOUBLE_EQ(app->play.projectTempo(), c.stepped);
        EXPECT_EQ(drawnTempo(), c.shown) << "what plays is still the same";

        panelApp->call(PanelCall::onSoftKeyUp, 0, 0);
        ASSERT_EQ(app->stack.top(), &main);
        app->play.transportStop();
        app->engine().advance(240, 48000);
        app->engine().writeStatus();
        ASSERT_EQ(app->status().state, 0);
        {
            App::Lock edit(app->locks());
            project->sequences.pop_back();
            project->songs[0] = Song{};
        }
        app->publish();
    }
}

TEST_F(TempoScreenTest, MetronomeRowsApplyWithoutWritingTheFile) {
    MetroScreenA m(app->host(), app->host(), app->host());
    MetroSettings s;
    s.countIn = 2;
    s.level = 1.0f;
    s.accentLevel = 0.5f;
    app->settings.setMetroSettings(s, false);
    m.encoder(1);  // Count-In at Rec+Play stays
    EXPECT_EQ(app->prefs.metroSettings.countIn, 2);
    m.shiftEncoder(3);
    m.encoder(4);  // Level at 100 % stays
    EXPECT_FLOAT_EQ(app->prefs.metroSettings.level, 1.0f);
    m.encoder(-5);
    EXPECT_FLOAT_EQ(app->prefs.metroSettings.level, 0.95f);
    m.shiftEncoder(9);
    m.encoder(-5);
    EXPECT_FLOAT_EQ(app->prefs.metroSettings.accentLevel, 0.45f);
    m.shiftEncoder(-3);
    m.encoder(-1);
    EXPECT_EQ(app->prefs.metroSettings.playMode, 0);
    EXPECT_FALSE(std::filesystem::exists(storage::metronomePath()));
    EXPECT_EQ(metroRowText(app->prefs.metroSettings, 4), "45%");

    MetroSettings odd;
    odd.rate = 9;
    odd.countIn = -2;
    EXPECT_EQ(metroRowText(odd, 2), "1/8T");
    EXPECT_EQ(metroRowText(odd, 0), "Off");
}

}  // namespace
}  // namespace orvl::test
