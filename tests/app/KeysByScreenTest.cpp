// Keys whose meaning changes with the screen or the place, driven through the
// App's input calls as the front panel makes them and checked against what the
// operator's manual says of them: F1 on the Main screen, SHIFT with a pad,
// SHIFT with - and +, the Now place's scope key, and CANCEL on the auto-save
// question of a start.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Notes.h"
#include "PanelKeys.h"
#include "files/ProjectPaths.h"
#include "screens/RenameScreen.h"
#include "screens/sequence/MainScreen.h"
#include "screens/sequence/StepScreen.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

class KeysByScreen : public PanelKeys {
protected:
    void SetUp() override {
        PanelKeys::SetUp();
        app->prefs.takeoverModes = {2, 2, 2};  // Instant: each knob move applies as it comes
        {
            App::Lock edit(app->locks());
            app->goTo(ScreenId::main);  // as the program's start shows it
        }
        frame();
    }
    MainNav& nav() { return app->mainScreen()->nav; }
    int topId() const { return top() ? static_cast<int>(top()->id()) : -1; }
    double tempo() {
        app->engine().writeStatus();
        return app->play.tempo();
    }
    Program& kit() { return *project->findProgram(seq().tracks[0].program); }
    void shiftHit(int pad) {
        shift(true);
        hit(pad);
        shift(false);
    }
    void shiftStep(int d) {
        shift(true);
        step(d);
        shift(false);
    }
    void muteButton() {
        app->padKeys.onMuteDown();
        app->padKeys.onMuteUp();
        frame();
    }
    // A new App on a new project; the old App goes first, as it holds the project.
    void fresh() {
        app.reset();
        SetUp();
    }
};

// F1 on every place of the Main screen shows the tempo window only while it is
// held, and a turn meanwhile sets the tempo; with note repeat on it chooses
// the rate instead.
TEST_F(KeysByScreen, F1HeldShowsTheTempoWindowOnEveryPlaceUntilReleased) {
    for (int place = 0; place < 5; ++place) {
        SCOPED_TRACE(place);
        ASSERT_EQ(nav().focus, place);
        app->play.setTempoBpm(120.0);
        app->onSoftKey(0);
        frame();
        ASSERT_EQ(topId(), ScreenId::tempo);
        turn(2);
        EXPECT_DOUBLE_EQ(tempo(), 122.0);
        app->onSoftKeyUp(0);
        frame();
        EXPECT_EQ(top(), app->mainScreen());
        EXPECT_EQ(nav().focus, place) << "the turn went to the window";
        turn(1);  // on to the next place
    }
    app->padKeys.onNoteRepeatDown();
    app->padKeys.onNoteRepeatUp();  // a tap latches it
    soft(0);
    EXPECT_EQ(top(), app->mainScreen());
    EXPECT_EQ(app->ui.noteRepeatRate, 1) << "1/8";
}

// SHIFT with a pad reaches the pad's shortcut (pad 14, index 13: TIME CORRECT;
// pad 1, index 0: Full Level) from the Main screen and from a screen whose pads
// place notes; where the pads have a job of their own SHIFT goes with it, and
// with note repeat on pad 10 leaves Rec Quantize alone.
TEST_F(KeysByScreen, ShiftWithAPadReachesItsShortcutUnlessThePadsHaveAJob) {
    struct Case {
        char const* what;
        std::function<void()> into;
        int pad;
        std::function<void()> check;
    };
    auto timeCorrectShown = [this] { return app->stack.overlay && app->stack.overlay->model.title == "TIME CORRECT"; };
    auto rename = [this] { return dynamic_cast<RenameScreenA*>(top()); };
    Case const cases[] = {
        {"the Main screen", [] {}, 13, [&] { EXPECT_TRUE(timeCorrectShown()); }},
        {"Grid Edit", [this] { toSequenceScreen(ScreenId::gridEdit); }, 13,
         [&] {
             EXPECT_TRUE(timeCorrectShown());
             EXPECT_TRUE(seq().tracks[0].events.empty()) << "no note placed";
         }},
        {"Track Mute", [this] { muteButton(); }, 0,
         [this] {
             EXPECT_TRUE(seq().tracks[0].solo);
             EXPECT_FALSE(app->ui.padUi.fullLevel);
         }},
        {"Pad Mute",
         [this] {
             muteButton();
             muteButton();
         },
         0,
         [this] {
             EXPECT_TRUE(kit().pads[0].solo);
             EXPECT_FALSE(seq().tracks[0].solo);
             EXPECT_FALSE(app->ui.padUi.fullLevel);
         }},
        {"the name entry typed on the pads",
         [this, &rename] {
             app->onPushLong();  // on the Sequence place: its name
             frame();
             ASSERT_NE(rename(), nullptr);
             ASSERT_TRUE(rename()->padMode);
         },
         13,
         [&] {
             ASSERT_NE(rename(), nullptr);
             EXPECT_EQ(rename()->name.trimmedName(), "Seqa");
             EXPECT_FALSE(app->stack.overlay);
         }},
        {"note repeat on",
         [this] {
             app->padKeys.onNoteRepeatDown();
             app->padKeys.onNoteRepeatUp();
             ASSERT_TRUE(app->ui.padUi.recQuantize);
         },
         9, [this] { EXPECT_TRUE(app->ui.padUi.recQuantize) << "pad 10 keeps Rec Quantize"; }},
        {"the next sequence window",
         [this] {
             project->addSequence("Second").bars = 2;
             app->openNextSequence();
             frame();
             ASSERT_EQ(topId(), ScreenId::nextSequence);
         },
         1,
         [this] {
             EXPECT_EQ(app->ui.currentSequenceId, project->sequences[1].id) << "switched to at once";
             EXPECT_EQ(project->sequences[0].bars, 2u) << "not halved";
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        seq().bars = 2;
        c.into();
        if (HasFatalFailure())
            return;
        shiftHit(c.pad);
        c.check();
    }
}

// In Step Edit SHIFT with - and + go from event to event and move a picked-up
// note by a step; the project's undo history is not touched. On Grid Edit the
// same keys undo, and Step Edit's move is one step of it.
TEST_F(KeysByScreen, ShiftMinusInStepEditMovesRatherThanUndoes) {
    knob(0, 3 * 16);  // BARS: an edit an undo would take back
    unsigned const bars = seq().bars;
    ASSERT_NE(bars, 2u);
    seq().tracks[0].events = {noteAt(0, 3), noteAt(960, 4)};
    frame();
    toSequenceScreen(ScreenId::stepEdit);
    auto& stepEdit = static_cast<StepScreenA&>(*app->stack.baseOf(ScreenId::stepEdit));
    ASSERT_EQ(stepEdit.nav.selected, 0);
    std::size_t const redos = app->redoHistory().size();
    struct Case {
        int d;
        int selected;
    } const moves[] = {{1, 1}, {1, 1}, {-1, 0}, {-1, 0}};  // clamped at the ends
    for (Case const& m : moves) {
        shiftStep(m.d);
        EXPECT_EQ(stepEdit.nav.selected, m.selected);
    }
    EXPECT_EQ(seq().bars, bars) << "not undone";
    EXPECT_EQ(app->redoHistory().size(), redos);

    push();  // picks up the note at 0
    ASSERT_TRUE(stepEdit.nav.held);
    shiftStep(1);
    push();  // puts it down
    EXPECT_EQ(seq().tracks[0].events[0].t, stepEdit.nav.gridStep);
    EXPECT_EQ(seq().bars, bars);

    toSequenceScreen(ScreenId::gridEdit);
    shiftStep(-1);
    EXPECT_EQ(seq().tracks[0].events[0].t, 0u) << "Grid Edit undoes the move";
    EXPECT_EQ(seq().bars, bars) << "and only the move";
}

// The Now place's F2 chooses which bars SHIFT and knob 2 (TIME SIG) change:
// all of them, the bar of the position, or that bar and those after it.
TEST_F(KeysByScreen, TheNowPlacesScopeKeyChoosesTheBarsTheTimeSigKnobChanges) {
    seq().bars = 4;
    seq().loopEnd = 4;
    // Now on bar 2: sixteen sixteenths on. No frames meanwhile, so the place
    // keeps the position it was given.
    app->onEncoder(1);
    app->onPush();
    app->onEncoder(16);
    app->onPush();
    ASSERT_EQ(nav().focus, 1);
    ASSERT_EQ(nav().cursorTick, barStart(seq(), 1));
    TimeSignature const four{4, 4}, three{3, 4};
    struct Case {
        char const* scope;
        std::vector<TimeSignature> bars;
    } const cases[] = {
        {"ALL BARS", {three, three, three, three}},
        {"THIS BAR", {four, three, four, four}},
        {"TO END", {four, three, three, three}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.scope);
        setBarSigs(seq(), {four, four, four, four});
        clock.advanceMillis(2000);  // a new knob gesture
        EXPECT_EQ(app->mainScreen()->softKeyLabels(false)[1], c.scope);
        app->setShift(true);
        app->onKnob(1, 0, 2 * 2);  // 3/4
        app->setShift(false);
        EXPECT_EQ(barSigs(seq()), c.bars);
        app->onSoftKey(1);
        app->onSoftKeyUp(1);
    }
}

// A start with a project whose auto-save holds unsaved changes asks first;
// CANCEL keeps the project as it was saved, which is open, and the auto-save,
// so the next start asks again.
TEST_F(KeysByScreen, CancelOnTheStartsAutoSaveQuestionKeepsItForTheNextStart) {
    std::string const file = (roots.internal() / "Live.xpj").string();
    std::ofstream(file) << "{}";
    fs::create_directories(autoSaveFolder(file));
    std::ofstream(autoSaveFile(file)) << "{}";
    auto start = [&] {
        app->files.setProjectPath(file);
        bool const asked = app->files.offerRecovery(file);
        frame();
        return asked;
    };
    ASSERT_TRUE(start());
    ASSERT_EQ(topId(), ScreenId::autoSaveFound);
    auto const before = project->sequences;
    soft(0);  // CANCEL
    EXPECT_EQ(top(), app->mainScreen());
    EXPECT_EQ(project->sequences, before) << "nothing loaded";
    EXPECT_EQ(app->files.projectPath(), file);
    EXPECT_TRUE(fs::exists(autoSaveFile(file)));

    fresh();  // the next start
    EXPECT_TRUE(start());
    EXPECT_EQ(topId(), ScreenId::autoSaveFound);
}

}  // namespace
}  // namespace orvl::test
