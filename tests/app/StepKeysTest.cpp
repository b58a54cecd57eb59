// Step Edit driven through the App's own input calls, as the front panel
// routes them: every sequence ends in a checked change of the project that one
// undo (named as the App names the step) takes back. Grid Edit shares the
// SWING key's case.

#include <gtest/gtest.h>

#include <vector>

#include "Notes.h"
#include "PanelKeys.h"
#include "RecordingContext.h"
#include "screens/ActionsScreen.h"
#include "screens/sequence/GridScreen.h"
#include "screens/sequence/MainScreen.h"
#include "screens/sequence/StepScreen.h"

namespace orvl::test {
namespace {

class StepKeys : public PanelKeys {
protected:
    void SetUp() override {
        PanelKeys::SetUp();
        app->prefs.takeoverModes = {2, 2, 2};  // Instant: each knob move applies as it comes
        StepEditNav::clip() = StepEditNav::Clip{};
        seq().bars = 4;
    }
    void TearDown() override { StepEditNav::clip() = StepEditNav::Clip{}; }
    // Step Edit on the first track with these notes, reached with SHIFT + SEQ.
    void open(std::vector<NoteEvent> notes) {
        track().events = std::move(notes);
        frame();
        toSequenceScreen(1);
        before = project->sequences;
    }
    Track& track() { return seq().tracks[0]; }
    auto const& notes() { return std::as_const(track()).events; }
    StepEditNav& nav() { return static_cast<StepScreenA&>(*app->stack.baseOf(ScreenId(1))).nav; }
    StepEditNav::Item selectedRow() { return nav().items.at(static_cast<std::size_t>(nav().selected)); }
    std::string menuTitle() {
        auto* menu = dynamic_cast<ActionsScreenA*>(top());
        return menu ? menu->model.title : "";
    }
    // One undo restores the project as it was before the sequence and names the step.
    void expectOneUndo(std::string const& name) {
        app->undo();
        ASSERT_TRUE(app->notice());
        EXPECT_EQ(app->notice()->text, name);
        EXPECT_EQ(project->sequences, before);
    }
    std::deque<Sequence> before;
};

TEST_F(StepKeys, PushTurnTwoPushMovesTheNoteTwoGridSteps) {
    open({noteAt(0, 3), noteAt(240, 4)});
    push();
    EXPECT_TRUE(app->ui.editing);  // the note is held
    turn(2);
    push();
    EXPECT_FALSE(app->ui.editing);
    EXPECT_FALSE(nav().held);
    EXPECT_EQ(notes()[0].t, 480u);
    EXPECT_EQ(nav().selected, 1);  // 480 sorts after 240, and its row stays selected
    EXPECT_TRUE(selectedRow().isNote());
    EXPECT_EQ(selectedRow().index, 0u);
    expectOneUndo("Edit Events");
}

TEST_F(StepKeys, HeldEncoderTurnedTenDetentsNudgesElevenTensAtMost) {
    open({noteAt(245, 1), noteAt(3000, 2)});
    EXPECT_EQ(top()->heldLabel(), "Nudge: +1");
    heldTurns(10);
    ASSERT_EQ(notes().size(), 2u);
    EXPECT_EQ(notes()[1].t, 350u);  // written back at the end of the list
    EXPECT_EQ(notes()[1].n, 1);
    EXPECT_EQ(selectedRow().index, 1u);
    EXPECT_EQ(top()->heldLabel(), "Nudge: +11");
    expectOneUndo("Edit Events");  // the ten detents are one step
}

// SHIFT and a turn move a picked-up note by one tick of the position shown,
// ten of the sequencer's: 96 to a quarter note.
TEST_F(StepKeys, ShiftAndATurnMoveAPickedUpNoteOneShownTickADetent) {
    struct Case {
        std::uint32_t from;
        int detents;
        std::uint32_t to;
        char const* shown;
    } const cases[] = {
        {950, 1, 960, "001.02.00"},  // the 96th shown tick of beat 1 is beat 2
        {240, 3, 270, "001.01.27"},
        {480, -2, 460, "001.01.46"},
    };
    for (Case const& c : cases) {
        open({noteAt(c.from, 1)});
        push();
        shift(true);
        turn(c.detents);
        shift(false);
        push();
        ASSERT_EQ(notes().size(), 1u);
        EXPECT_EQ(notes()[0].t, c.to) << c.from << " by " << c.detents;
        RecordingContext rc;
        {
            juce::Graphics g(rc);
            app->renderFrame(g, 320, 240);
        }
        EXPECT_NE(rc.findText(c.shown), nullptr) << c.from << " by " << c.detents;
    }
}

TEST_F(StepKeys, KnobsSetVelocityAndWithShiftTuneEachItsOwnStep) {
    open({noteAt(0, 3)});
    float const tuneBefore = notes()[0].tu;
    knob(0, 127);
    shift(true);
    knob(0, 0);
    knob(0, 127);
    shift(false);
    EXPECT_EQ(notes()[0].v, 127);
    EXPECT_EQ(notes()[0].tu, 24.0f);
    app->undo();  // the tune turns first
    EXPECT_EQ(notes()[0].v, 127);
    EXPECT_EQ(notes()[0].tu, tuneBefore);
    expectOneUndo("Edit Events");
}

TEST_F(StepKeys, InsertNoteAtTheStepCursorWithTheLastPadHit) {
    struct Case {
        ProgramType type;
        std::uint16_t note;
    } const cases[] = {{ProgramType::Drum, 5}, {ProgramType::Keygroup, 41}};
    for (Case const& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        make(smallProject());
        project->programs[0].type = c.type;
        seq().bars = 4;
        open({});
        hit(5);  // played, not recorded: it makes pad 5 the current pad
        for (int i = 0; i < 8; ++i)
            step(+1);
        ASSERT_NE(app->mainScreen(), nullptr);
        EXPECT_EQ(app->mainScreen()->nav.cursorTick, 1920u);
        EXPECT_EQ(project->sequences, before);
        soft(2);
        EXPECT_EQ(menuTitle(), "INSERT EVENT");
        soft(2);  // DO IT on "Note"
        EXPECT_EQ(top(), app->stack.base());
        ASSERT_EQ(notes().size(), 1u);
        EXPECT_EQ(notes()[0].n, c.note);
        EXPECT_EQ(notes()[0].t, 1920u);
        EXPECT_EQ(notes()[0].d, 240u);
        EXPECT_EQ(selectedRow().index, 0u);
        expectOneUndo("Note");
    }
}

TEST_F(StepKeys, CopiedTempoChangePastesIntoAnotherSequence) {
    seq().tempo = {TempoChange{960, 133.0, {}}};
    Sequence& other = project->addSequence("Other");
    other.tracks.emplace_back().id = project->newId();
    std::uint32_t const otherId = other.id;
    open({noteAt(0, 1)});
    turn(1);  // the tempo row
    ASSERT_TRUE(selectedRow().tempo);
    shift(true);
    erase();
    shift(false);
    EXPECT_EQ(project->sequences, before);  // a copy changes nothing
    EXPECT_EQ(StepEditNav::clip().kind, 2);

    app->padKeys.onSeq();  // the Main screen: the next sequence
    app->padKeys.onSeqUp();
    push();
    turn(1);
    push();
    ASSERT_EQ(app->ui.currentSequenceId, otherId);
    toSequenceScreen(1);
    for (int i = 0; i < 6; ++i)
        step(+1);
    // The cursor follows the engine, which starts the new sequence at 0; six steps from there.
    EXPECT_EQ(app->mainScreen()->nav.cursorTick, 1440u);
    before = project->sequences;
    soft(2);
    push();
    turn(3);  // "Paste"
    soft(2);
    Sequence const& pasted = *project->findSequence(otherId);
    ASSERT_EQ(pasted.tempo.size(), 1u);
    EXPECT_EQ(std::as_const(pasted.tempo)[0].t, 1440u);
    EXPECT_EQ(std::as_const(pasted.tempo)[0].bpm, 133.0);
    EXPECT_EQ(std::as_const(seq().tempo).size(), 1u);  // the copy stays where it was
    expectOneUndo("Paste");
}

TEST_F(StepKeys, InsertTempoChangeTakesTheTempoInForceAndAddsNoSecondOne) {
    seq().tempo = {TempoChange{0, 90.0, {}}};
    open({noteAt(0, 1)});
    for (int i = 0; i < 4; ++i)
        step(+1);
    for (int again = 0; again < 2; ++again) {
        soft(2);
        push();
        turn(2);  // "Tempo Change"
        soft(2);
        auto const& changes = std::as_const(seq().tempo);
        ASSERT_EQ(changes.size(), 2u) << again;
        EXPECT_EQ(changes[1].t, 960u);
        EXPECT_EQ(changes[1].bpm, 90.0);
        ASSERT_TRUE(selectedRow().tempo);
        EXPECT_EQ(selectedRow().index, 1u);
    }
    expectOneUndo("Tempo Change");
}

TEST_F(StepKeys, EraseOfTheLastRowSelectsTheNewLast) {
    open({noteAt(0, 1), noteAt(10, 2), noteAt(20, 3)});
    turn(5);  // stops on the last row
    EXPECT_EQ(nav().selected, 2);
    erase();
    ASSERT_EQ(notes().size(), 2u);
    EXPECT_EQ(notes()[0].n, 1);
    EXPECT_EQ(notes()[1].n, 2);
    EXPECT_EQ(nav().selected, 1);
    expectOneUndo("Erase");
}

// TRACK held, INSERT tapped meanwhile: TRACK's release reaches the menu, not
// Step Edit. Back on the list, the pick page is gone and a pad plays again
// instead of picking a track.
TEST_F(StepKeys, TrackPickEndsWhenItsReleaseWentToAMenu) {
    open({noteAt(0, 1)});
    auto& screen = static_cast<StepScreenA&>(*app->stack.baseOf(ScreenId(1)));
    app->onSoftKey(0);
    frame();
    soft(2);
    EXPECT_EQ(menuTitle(), "INSERT EVENT");
    app->onSoftKeyUp(0);
    frame();
    soft(2);  // DO IT: a note at the cursor
    ASSERT_EQ(top(), app->stack.base());
    clock.advanceMillis(600);
    frame();
    EXPECT_FALSE(screen.pickPageShown(app->millis(), false));
    EXPECT_FALSE(screen.ownsPads());
    hit(1);
    EXPECT_EQ(app->ui.currentTrack, 0);
    EXPECT_EQ(app->ui.padUi.selectedPad, 1);  // played
}

// SHIFT + SWING on Grid Edit and Step Edit steps the project's swing, with the
// Main screen joined to them or not, and shows it; one undo takes it back.
TEST_F(StepKeys, SwingKeyStepsTheProjectsSwingWithOrWithoutTheMainScreen) {
    auto& grid = static_cast<GridScreenA&>(*app->stack.baseOf(ScreenId::gridEdit));
    auto& step = static_cast<StepScreenA&>(*app->stack.baseOf(ScreenId::stepEdit));
    GridEditMain* const gridMain = grid.main;
    StepEditMain* const stepMain = step.main;
    ASSERT_NE(gridMain, nullptr);
    ASSERT_NE(stepMain, nullptr);
    auto shown = [&](char const* text) {
        RecordingContext rc;
        {
            juce::Graphics g(rc);
            app->renderFrame(g, 320, 240);
        }
        return rc.findText(text) != nullptr;
    };
    struct Case {
        char const* name;
        ScreenId screen;
        bool withMain;
    } const cases[] = {
        {"Grid Edit", ScreenId::gridEdit, true},
        {"Grid Edit without the Main screen", ScreenId::gridEdit, false},
        {"Step Edit", ScreenId::stepEdit, true},
        {"Step Edit without the Main screen", ScreenId::stepEdit, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        grid.main = c.withMain ? gridMain : nullptr;
        step.main = c.withMain ? stepMain : nullptr;
        toSequenceScreen(c.screen);
        before = project->sequences;
        shift(true);
        EXPECT_TRUE(shown("SWING 50%"));
        soft(1);
        EXPECT_FLOAT_EQ(project->tcSwing, (54 - 50) / 25.0f);
        EXPECT_TRUE(shown("SWING 54%"));
        shift(false);
        expectOneUndo("Edit Events");
        EXPECT_FLOAT_EQ(project->tcSwing, 0.0f);
    }
    grid.main = gridMain;
    step.main = stepMain;
}

}  // namespace
}  // namespace orvl::test
