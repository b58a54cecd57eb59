// Step Edit on a headless App: key sequences that end in a checked project
// change which undo takes back, the track pick, the menus, following the play
// position, and a randomized run of input mixed with edits from elsewhere.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "AppFixture.h"
#include "Notes.h"
#include "screens/ActionsScreen.h"
#include "screens/sequence/StepScreen.h"

namespace orvl::test {
namespace {

// The Main screen as far as Step Edit sees it.
struct FakeMain final : StepEditMain {
    int tc = 3;
    int swingPct = 50;
    std::uint32_t cursor = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> cursorSets;
    std::vector<int> steps, picks;
    int timeCorrect() const override { return tc; }
    void setTimeCorrect(int v) override { tc = v; }
    void cycleSwing(int) override { swingPct = swingPct == 75 ? 50 : swingPct + 4; }
    std::uint32_t cursorTick() const override { return cursor; }
    // Keeps the tick, which cursorTick() hands back on the next read, and logs each call with its
    // step count so that a test can check the pair.
    void setCursor(std::uint32_t t, std::uint32_t count) override {
        cursor = t;
        cursorSets.emplace_back(t, count);
    }
    // Logs the direction only. The cursor stays put, so in these tests it moves only through
    // setCursor or a direct write to `cursor`.
    void stepNow(int d) override { steps.push_back(d); }
    void pickTrack(int t) override { picks.push_back(t); }
};

// Calls the screen's own methods instead of the App's input handlers, so a test has to supply what
// a handler would: the lock and the undo step (input()) and the record of held keys. The screen
// belongs to the App's stack and outlives a test's local FakeMain, so a test that sets `main` puts
// it back to nullptr before it ends.
class StepScreen : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The clip is static, shared by every test in the program. A copy left in it would add
        // "Paste" to the insert menu of a later test, which counts the options; hence the reset
        // here and again in TearDown.
        StepEditNav::clip() = StepEditNav::Clip{};
        screen().tick();
    }
    void TearDown() override { StepEditNav::clip() = StepEditNav::Clip{}; }
    // The cast is unchecked: it relies on screen id 1 being Step Edit, which the first test
    // confirms only as far as the id.
    StepScreenA& screen() { return static_cast<StepScreenA&>(*app->stack.baseOf(ScreenId(1))); }
    StepEditNav& nav() { return screen().nav; }
    Track& track() { return seq().tracks[0]; }
    // One input the way the App's handler wraps it, checked by undo afterwards.
    template <class F>
    void input(F const& f) {
        // The lock spans the whole step. All that `f` changes between undoBegin and undoCommit
        // becomes one step, so a push, a turn and a second push are taken back by a single undo.
        App::Lock hold(app->locks());
        app->undoBegin("Step Edit", app->undoKey(App::UndoInput::kKnob, 0), true);
        f();
        app->undoCommit();
    }
    // Compares every sequence of the project, not just the edited one, so a stray change elsewhere
    // fails too. `before` has to be a copy taken ahead of input().
    void expectUndoRestores(std::deque<Sequence> const& before) {
        app->undo();
        EXPECT_EQ(project->sequences, before);
    }
    // `selected` counts rows, which are sorted by time, while `index` is the place in the row's
    // own event list; the two differ once a note moves. at() throws on a selection outside the
    // rows instead of reading past them.
    std::size_t selectedNote() { return nav().items.at(static_cast<std::size_t>(nav().selected)).index; }
    // DO IT on the menu at the top of the stack, after choosing option `act` of its first row.
    void doIt(int act) {
        // A failed ASSERT leaves only this helper, not the test that called it; the cast gives
        // null when the top screen is no actions menu.
        auto* menu = dynamic_cast<ActionsScreenA*>(app->stack.top());
        ASSERT_NE(menu, nullptr);
        menu->model.fields[0].index = act;
        menu->softKey(2, false);
    }
};

TEST_F(StepScreen, BuiltOnTheAppAndFollowingItsTrack) {
    EXPECT_EQ(screen().id(), 1);
    seq().tracks[1].events = {noteAt(0, 1)};
    app->play.armTrack(seqId(), 1);
    // Set by hand so that the tick has something to let go of: following the armed track to
    // another one must drop a held note, which belongs to the old track.
    nav().held = true;
    screen().tick();
    EXPECT_EQ(nav().trackIndex, 1);
    EXPECT_FALSE(nav().held);
    EXPECT_EQ(nav().items.size(), 1u);
}

TEST_F(StepScreen, PushTurnPushMovesTheHeldNoteByGridSteps) {
    track().events = {noteAt(0, 3), noteAt(240, 4)};
    auto const before = project->sequences;
    input([&] {
        screen().push();
        EXPECT_TRUE(app->ui.editing);
        screen().encoder(2);
        screen().push();
    });
    EXPECT_FALSE(app->ui.editing);
    // Two detents of 240 ticks each take the note from 0 to 480, past the one at 240. Its row
    // becomes 1, but it keeps place 0 in the event list, unlike a nudged note, which is written
    // back at the end.
    EXPECT_EQ(std::as_const(track()).events[0].t, 480u);
    EXPECT_EQ(nav().selected, 1);  // 480 sorts after 240
    EXPECT_EQ(selectedNote(), 0u);
    expectUndoRestores(before);
}

TEST_F(StepScreen, NudgeStaysWithinHalfAGrid) {
    // `label` is what the screen shows before the turn, `after` the note's tick once turned. A
    // nudge unit is 10 ticks from the nearest grid line: 245 is 5 past 240, and round(0.5) gives
    // +1. Ten more detents reach +11, so 240 + 110 = 350; thirty stop at the same place. From 480,
    // -11 gives 370.
    struct Case {
        std::uint32_t tick;
        int turns;
        char const* label;
        std::uint32_t after;
    } const cases[] = {
        {245, 0, "Nudge: +1", 245},
        {245, 10, "Nudge: +1", 350},  // +11 at most with the 1/16 grid
        {245, 30, "Nudge: +1", 350},
        {480, -30, "Nudge: 0", 370},  // -11
        {5, -2, "Nudge: +1", 4 * 3840 - 10},  // round(0.5) - 2 = -1 wraps to the end
    };
    for (Case const& c : cases) {
        track().events = {noteAt(c.tick, 1), noteAt(3000, 2)};
        nav().selected = 0;
        nav().reindex();
        EXPECT_EQ(screen().heldLabel(), c.label) << c.tick;
        auto const before = project->sequences;
        input([&] { EXPECT_TRUE(screen().heldTurn(c.turns)); });
        // The checks below expect a note that moved and was written back at the end of the list.
        // The turn of 0 is there only for the label and for heldTurn's true result.
        if (c.turns == 0)
            continue;
        ASSERT_EQ(track().events.size(), 2u);
        EXPECT_EQ(std::as_const(track()).events[1].t, c.after) << c.tick;  // written back at the end
        EXPECT_EQ(selectedNote(), 1u);
        expectUndoRestores(before);
    }
    // With the notes gone, the tempo change is what is left to select. Such a row has no nudge:
    // heldTurn answers false and the label is empty.
    seq().tempo = {TempoChange{0, 100.0, {}}};
    track().events.clear();
    nav().reindex();
    EXPECT_FALSE(screen().heldTurn(1));  // a tempo row
    EXPECT_EQ(screen().heldLabel(), "");
}

TEST_F(StepScreen, KnobsSetVelocityAndWithShiftTune) {
    track().events = {noteAt(0, 3)};
    nav().reindex();
    auto const before = project->sequences;
    input([&] {
        // The last member is SHIFT and 127 is the top knob position: velocity 127 without SHIFT,
        // tune +24 with it. Both turns sit in one input(), so one undo takes back both.
        screen().knob({0, 1, 127, false});
        screen().knob({0, 1, 127, true});
        screen().knob({3, 1, 0, false});  // the slider does nothing
    });
    EXPECT_EQ(std::as_const(track()).events[0].v, 127);
    EXPECT_EQ(std::as_const(track()).events[0].tu, 24.0f);
    int lo = 0, hi = 0;
    EXPECT_TRUE(screen().knobRange(0, false, lo, hi));
    // The range starts at the velocity just set; for knob 3, the slider, knobRange answers false.
    EXPECT_EQ(lo, 127);
    EXPECT_FALSE(screen().knobRange(3, false, lo, hi));
    expectUndoRestores(before);
}

TEST_F(StepScreen, InsertNoteAtTheStepCursor) {
    FakeMain main;
    main.cursor = 1920;
    screen().main = &main;
    // Stands in for the last pad hit. Pad 5 becomes note 5 in Drum and Clip programs and note 41,
    // 36 higher, in the others.
    screen().currentPad = [] { return 5; };
    struct Case {
        ProgramType type;
        bool noteSelected;
        std::uint16_t note;
    } const cases[] = {{ProgramType::Drum, false, 5},   {ProgramType::Keygroup, false, 41},
                       {ProgramType::Midi, false, 41},  {ProgramType::Plugin, false, 41},
                       {ProgramType::Clip, false, 5},   // plays pads, as everywhere else
                       {ProgramType::Drum, true, 9}};
    for (Case const& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        project->programs[0].type = c.type;
        track().events.clear();
        // A selected note wins over the pad: the new note takes number 9 from it, though the
        // current pad is 5.
        if (c.noteSelected)
            track().events = {noteAt(4000, 9)};
        // The events were written straight into the track, so the rows have to be rebuilt before
        // the screen is used.
        nav().reindex();
        auto const before = project->sequences;
        input([&] {
            screen().softKey(2, false);
            doIt(0);
        });
        auto const& notes = std::as_const(track()).events;
        ASSERT_EQ(notes.size(), c.noteSelected ? 2u : 1u);
        EXPECT_EQ(notes.back().n, c.note);
        EXPECT_EQ(notes.back().t, 1920u);
        EXPECT_EQ(notes.back().d, 240u);
        // The new note is appended, so it is last in the event list even where 1920 comes before
        // the other note's 4000, and its row is the selected one.
        EXPECT_EQ(selectedNote(), notes.size() - 1);
        EXPECT_EQ(app->stack.top(), app->stack.base());
        expectUndoRestores(before);
    }
    screen().main = nullptr;
}

TEST_F(StepScreen, CopiedTempoChangePastesIntoAnotherSequence) {
    FakeMain main;
    screen().main = &main;
    seq().tempo = {TempoChange{960, 133.0, SharedText("{}")}};
    nav().reindex();
    EXPECT_EQ(screen().insertModel().fields[0].options.size(), 3u);  // no Paste before a copy
    // With SHIFT, erase copies the selected row instead of removing it. That fills the clip, and
    // the menu gains a fourth option, index 3, which doIt(3) picks below.
    screen().erase(true);
    EXPECT_EQ(seq().tempo.size(), 1u);  // a copy changes nothing
    EXPECT_EQ(screen().insertModel().fields[0].options.size(), 4u);

    Sequence& other = project->addSequence("Other");
    other.tracks.emplace_back();
    // Arming the other sequence's track and ticking is what moves the screen there. The paste then
    // lands at the cursor, 3840, not at the copied change's own tick, 960.
    app->play.armTrack(other.id, 0);
    main.cursor = 3840;
    screen().tick();
    auto const before = project->sequences;
    input([&] {
        screen().softKey(2, false);
        doIt(3);
    });
    ASSERT_EQ(other.tempo.size(), 1u);
    EXPECT_EQ(std::as_const(other.tempo)[0].t, 3840u);
    EXPECT_EQ(std::as_const(other.tempo)[0].bpm, 133.0);
    expectUndoRestores(before);
    screen().main = nullptr;
}

TEST_F(StepScreen, EraseOfTheLastRowSelectsTheNewLast) {
    screen().erase(false);  // an empty list: nothing
    track().events = {noteAt(0, 1), noteAt(10, 2), noteAt(20, 3)};
    nav().reindex();
    // The last of three rows. After the erase only rows 0 and 1 are left, so the selection has to
    // drop to 1 or it would point past the list.
    nav().selected = 2;
    auto const before = project->sequences;
    input([&] { screen().erase(false); });
    EXPECT_EQ(track().events.size(), 2u);
    EXPECT_EQ(nav().selected, 1);
    expectUndoRestores(before);
}

TEST_F(StepScreen, TrackPickTapHoldAndPads) {
    // Twenty tracks need a second bank of 16 pads: with bank 1 shown, pad 1 is track 16 + 1 = 17.
    seq().tracks.resize(20);
    clock.advanceMillis(1000);
    screen().softKey(0, false);
    EXPECT_TRUE(screen().ownsPads());
    // The page is still hidden 400 ms after the press and shown at 500 ms; the pads pick tracks
    // from the press on, before the page appears.
    clock.advanceMillis(400);
    EXPECT_FALSE(screen().pickPageShown(app->millis(), false));
    clock.advanceMillis(100);
    EXPECT_TRUE(screen().pickPageShown(app->millis(), false));
    EXPECT_FALSE(screen().pickPageShown(app->millis(), true));  // SHIFT hides it
    screen().softKeyUp(0);
    EXPECT_FALSE(screen().trackPickLatched);  // a long hold does not latch

    screen().softKey(0, false);
    clock.advanceMillis(100);
    // Released after 100 ms, before the page would show, the press counts as a tap and latches the
    // pick. The next tap ends it, and bankStep then answers false.
    screen().softKeyUp(0);
    EXPECT_TRUE(screen().trackPickLatched);
    EXPECT_TRUE(screen().bankStep(1));
    screen().pad(1);  // track 17
    EXPECT_EQ(app->ui.currentTrack, 17);
    EXPECT_TRUE(screen().trackPickLatched);
    screen().softKey(0, false);
    screen().softKeyUp(0);
    EXPECT_FALSE(screen().trackPickLatched);
    EXPECT_FALSE(screen().bankStep(1));

    app->ui.heldKeys.softKeyHeld[0] = true;  // the App's record of the key being down, as its handler keeps it
    screen().softKey(0, false);
    // Track 17 is armed, and 17 / 16 gives bank 1, so pad 2 picks track 18 with no bank step.
    EXPECT_EQ(screen().trackPickBank, 1);  // the armed track's bank
    screen().pad(2);
    EXPECT_EQ(app->ui.currentTrack, 18);
    // No time has passed since the press: the pick alone brings the page up. It also keeps the
    // quick release below from latching as a tap would.
    EXPECT_TRUE(screen().pickPageShown(app->millis(), false));  // used during the hold
    app->ui.heldKeys.softKeyHeld[0] = false;
    screen().softKeyUp(0);
    EXPECT_FALSE(screen().trackPickLatched);
    EXPECT_FALSE(screen().ownsPads());
}

TEST_F(StepScreen, DrawsTheListAndThePickPageOverIt) {
    track().events = {noteAt(0, 1)};
    nav().reindex();
    std::vector<int> pages;
    screen().drawPickPage = [&pages](juce::Graphics&, int, int, int bank) { pages.push_back(bank); };
    juce::Image img(juce::Image::RGB, 320, 240, true);
    juce::Graphics g(img);
    screen().draw(g, 320, 240, false, false);
    EXPECT_TRUE(pages.empty());
    screen().softKey(0, false);
    // Exactly the hold time after which the page shows, so of the two draws that follow only SHIFT
    // keeps the first from drawing it.
    clock.advanceMillis(500);
    screen().draw(g, 320, 240, true, false);  // not under SHIFT
    EXPECT_TRUE(pages.empty());
    screen().draw(g, 320, 240, false, false);
    EXPECT_EQ(pages, std::vector<int>{0});
}

TEST_F(StepScreen, FollowWhileStoppedPlayingAndWithHold) {
    FakeMain main;
    screen().main = &main;
    track().events = {noteAt(0, 1), noteAt(960, 2), noteAt(1920, 3)};
    nav().reindex();
    screen().tick();

    // Stopped: walking the list puts the step cursor on the selected event.
    screen().encoder(1);
    screen().tick();
    EXPECT_EQ(main.cursor, 960u);
    ASSERT_FALSE(main.cursorSets.empty());
    EXPECT_EQ(main.cursorSets.back(), std::make_pair(960u, 4u));  // 960 / 240 steps

    // Playing: the selection runs with the position.
    app->play.transportPlay();
    // The position is set directly in the sequencer, so the test needs no running audio. At 1925
    // no note lies ahead and the last row is selected; at 10 it is row 1, the note at 960 still to
    // come, not the one just passed at 0.
    app->eng([](Engine& engine) { engine.sequencer().tick = 1925; });
    screen().tick();
    EXPECT_EQ(nav().selected, 2);
    app->eng([](Engine& engine) { engine.sequencer().tick = 10; });
    screen().tick();
    EXPECT_EQ(nav().selected, 1);

    // Hold: the selection stays, and stopping returns the cursor to it.
    app->stepSettings.hold = true;
    // Without hold, 1950 would select row 2, as 1925 did above. With hold, row 1 stays, and its
    // tick, 960, is where the cursor goes on stopping.
    app->eng([](Engine& engine) { engine.sequencer().tick = 1950; });
    screen().tick();
    EXPECT_EQ(nav().selected, 1);
    app->play.transportStop();
    screen().tick();
    EXPECT_EQ(main.cursor, 960u);
    screen().main = nullptr;
}

TEST_F(StepScreen, AddAutomationMenu) {
    nav().nowTick = 480;
    OverlayModel m = screen().addAutomationModel();
    // Holds the model by reference, so each call lists the rows visible for the action chosen at
    // that moment.
    auto shown = [&m] {
        std::vector<std::string> keys;
        for (int i : m.visibleIndices())
            keys.push_back(m.fields[static_cast<std::size_t>(i)].key);
        return keys;
    };
    struct Rows {
        int act;
        std::vector<std::string> keys;
    } const rows[] = {{0, {"act"}},          {2, {"act", "pad"}}, {4, {"act"}},
                      {5, {"act", "pad", "slot", "set"}}, {6, {"act", "slot", "set"}}};
    for (Rows const& r : rows) {
        m.fields[0].index = r.act;
        EXPECT_EQ(shown(), r.keys) << r.act;
    }

    auto const before = project->sequences;
    m.fields[0].index = 0;  // Track Mute, twice: one event
    // Both additions fall at tick 480 with the same parameter, so the second must not leave a
    // duplicate.
    input([&] {
        screen().addAutomation(m);
        screen().addAutomation(m);
    });
    ASSERT_EQ(track().automation.size(), 1u);
    EXPECT_EQ(std::as_const(track()).automation[0].p, 256u);
    EXPECT_EQ(std::as_const(track()).automation[0].t, 480u);
    expectUndoRestores(before);

    m.fields[0].index = 6;  // Program Effect on the empty slot 2, setting 3
    m.fields[2].value = 2;
    m.fields[3].value = 3;
    // Added outside input() and not undone, so it stays as entry 0, and the Program Change below
    // becomes entry 1. The mute is already gone through the undo above.
    screen().addAutomation(m);
    ASSERT_EQ(track().automation.size(), 1u);
    AutoEvent const& fx = std::as_const(track()).automation[0];
    EXPECT_EQ(fx.p, 0x7000u + 2);
    EXPECT_EQ(fx.tg, -2);
    EXPECT_EQ(fx.v, 0.5f);

    m.fields[0].index = 4;  // Program Change names the track's program position
    project->addProgram("Second", ProgramType::Drum);
    screen().addAutomation(m);
    // The value is the position of the program the track uses, still 0, and not that of the
    // program just added.
    EXPECT_EQ(std::as_const(track()).automation[1].v, 0.0f);
}

TEST_F(StepScreen, OptionsShowAndStoreTheStepRecordSettings) {
    app->stepSettings.lengthPercent = 150;
    OverlayModel m = screen().optionsModel();
    auto pctShown = [&m] {
        for (int i : m.visibleIndices())
            if (m.fields[static_cast<std::size_t>(i)].key == "pct")
                return true;
        return false;
    };
    EXPECT_TRUE(pctShown());
    m.fields[1].index = 1;  // As Played
    EXPECT_FALSE(pctShown());
    m.fields[1].index = 0;
    EXPECT_TRUE(pctShown());
    EXPECT_EQ(m.intValue("pct"), 150);
    // "As Played" hides the percentage row, yet applyOptions has to keep its 150 for when a
    // percentage is chosen again.
    m.fields[1].index = 1;
    m.fields[3].index = 1;
    m.fields[0].index = 1;
    screen().applyOptions(m);
    EXPECT_TRUE(app->stepSettings.hold);
    EXPECT_TRUE(app->stepSettings.autoStep);
    EXPECT_EQ(app->stepSettings.noteLength, StepRecordSettings::NoteLength::kAsPlayed);
    EXPECT_EQ(app->stepSettings.lengthPercent, 150);
}

// Front-panel input mixed with edits from elsewhere (recording, undo, removed
// events and tracks) between inputs: no operation reads past a list or a
// missing track (the sanitizer build stops the run at such a read), and after
// every input the undo history stays within its limit.
TEST_F(StepScreen, RandomInputAmongOutsideEdits) {
    FakeMain main;
    screen().main = &main;
    // The fixed seed repeats the same run with the same standard library, so the input number in a
    // failure message leads back to the same state.
    std::mt19937 rng(32);
    auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    StepEditNav::clip().kind = 0;
    for (int i = 0; i < 4000; ++i) {
        App::Lock hold(app->locks());
        // Values 5 to 9 make no outside edit, so about half the inputs meet an untouched project.
        // The rows are not rebuilt after an edit: the input that follows may find them out of date
        // and has to cope.
        switch (pick(10)) {
        case 0: {  // recorded notes and automation
            // Null when the armed track was removed or never existed.
            if (Track* t = app->play.armedTrack()) {
                t->events.push_back(noteAt(static_cast<std::uint32_t>(pick(16000)), static_cast<std::uint16_t>(pick(128))));
                AutoEvent a;
                a.t = static_cast<std::uint32_t>(pick(16000));
                a.p = static_cast<std::uint32_t>(pick(3) == 0 ? 0x6000 + pick(8) : pick(300));
                // Inserted at the front, it shifts the index of every automation event the
                // screen's rows refer to.
                t->automation.insert(t->automation.begin(), a);
            }
            break;
        }
        case 1:  // events deleted elsewhere
            if (Track* t = app->play.armedTrack()) {
                if (!t->events.empty())
                    t->events.erase(t->events.begin() + pick(static_cast<int>(t->events.size())));
                if (pick(4) == 0)
                    t->automation.clear();
            }
            if (pick(3) == 0)
                seq().tempo.clear();
            break;
        case 2:  // tracks come and go
            // One track is always kept. When the pop is refused, the else branch adds a track
            // instead.
            if (pick(2) == 0 && seq().tracks.size() > 1)
                seq().tracks.pop_back();
            else
                seq().tracks.emplace_back();
            break;
        case 3:
            // May name a track the sequence doesn't have, which is how the inputs come to run with
            // no armed track.
            app->play.armTrack(seqId(), pick(4));
            break;
        case 4:
            seq().tempo = {TempoChange{static_cast<std::uint32_t>(pick(4000)), 100.0, {}}};
            seq().seqAuto = {AutoEvent{static_cast<std::uint32_t>(pick(4000)), 1, -1, autotarget::kFlexMix, 0.5f,
                                       false, {}}};
            break;
        default: break;
        }
        // Opened after the outside edit, so the step covers only the screen's input, while later
        // undos meet a project that others have changed.
        app->undoBegin("Step Edit", app->undoKey(App::UndoInput::kKnob, 0), true);
        switch (pick(16)) {
        case 0: screen().encoder(pick(7) - 3); break;
        case 1: screen().push(); break;
        case 2: screen().heldTurn(pick(5) - 2); break;
        case 3: screen().undoStep(pick(2) == 0); break;
        case 4: screen().softKey(pick(3), pick(2) == 0); break;
        case 5: screen().pad(pick(16)); break;
        case 6: screen().softKeyUp(0); break;
        case 7: screen().knob({pick(4), pick(5) - 2, pick(128), pick(2) == 0}); break;
        case 8: screen().erase(pick(2) == 0); break;
        case 9: screen().step(pick(2) == 0 ? -1 : 1); break;
        case 10: nav().paste(); break;
        case 11: screen().insertNote(); break;
        case 12: screen().insertTempoChange(); break;
        case 13: screen().setShift(pick(2) == 0); break;
        case 14: {
            int lo = 0, hi = 0;
            screen().knobRange(pick(3), pick(2) == 0, lo, hi);
            (void)screen().heldLabel();
            break;
        }
        default: screen().tick(); break;
        }
        app->undoCommit();
        if (pick(20) == 0)
            app->undo();
        // An input may have opened a menu. It is closed here so that menus don't pile up over 4000
        // inputs; the test for null ends the loop if the stack runs empty.
        while (app->stack.top() != app->stack.base() && app->stack.top())
            app->stack.pop();
        ASSERT_LE(app->undoHistory().size(), UndoHistory::kMaxSteps) << "after input " << i;
        ASSERT_LE(app->redoHistory().size(), UndoHistory::kMaxSteps) << "after input " << i;
    }
    screen().main = nullptr;
}

}  // namespace
}  // namespace orvl::test
