// The Main screen through a headless App: its places, the action windows,
// TIME CORRECT and the Time Sig knob's gesture. Each key sequence ends in a
// project change that undo takes back by the action's name.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "Notes.h"
#include "screens/ActionsScreen.h"
#include "screens/RenameScreen.h"
#include "screens/sequence/GridScreen.h"
#include "screens/sequence/MainScreen.h"
#include "screens/sequence/SequenceScreens.h"
#include "screens/sequence/StepScreen.h"
#include "screens/sequence/TrackPick.h"
#include "sequencer/TimeBase.h"

namespace orvl::test {
namespace {

// Fixture for the tests below: a fresh headless App per test on smallProject(), with the first
// sequence stretched to 8 bars. In 4/4 a bar is 3840 ticks here, so the sequence ends at tick
// 30720; several expected values further down rest on that length.
class MainScreenTest : public AppTest {
protected:
    // The length is changed before make(), because the project is moved into the App there.
    // loopEnd counts bars from 0 and is exclusive, so 8 keeps the loop over the whole sequence.
    void SetUp() override {
        Project p = smallProject();
        Sequence& s = p.sequences.front();
        s.bars = 8;
        s.loopEnd = 8;
        make(std::move(p));  // the App builds its screens
        ASSERT_NE(app->mainScreen(), nullptr);
    }
    // Looked up anew at each call, since a test may call make() again and get another App. A
    // reference kept across that would point into the old one.
    MainNav& nav() { return app->mainScreen()->nav; }
    // For use right after an action window was opened: it expects that window on top of the stack.
    // The reference lasts no longer than the window stays there.
    ActionsScreenA& actions() {
        auto* a = dynamic_cast<ActionsScreenA*>(app->stack.top());
        EXPECT_NE(a, nullptr);
        return *a;
    }
    // Finds a row by its key, so the tests don't depend on the order of rows in a window. A
    // missing key is recorded as a failure and the first row is returned to have something to
    // refer to, which needs a model with at least one row.
    OverlayField& row(OverlayModel& m, std::string const& key) {
        for (OverlayField& f : m.fields)
            if (f.key == key)
                return f;
        ADD_FAILURE() << "no row " << key;
        return m.fields.front();
    }
    // The soft key's undo frame around DO IT, as the App's key handler opens it.
    void doIt() {
        // The undo name is asked of the top screen before the key acts, because DO IT may take
        // that screen off the stack. Everything changed up to undoCommit() then belongs to one
        // named edit.
        app->undoBegin(app->undoNameFor(app->stack.top()), app->undoKey(App::UndoInput::kButton, 0), false);
        app->stack.top()->softKey(2, false);
        app->undoCommit();
    }
    std::string lastUndoName() { return app->undoHistory().empty() ? "" : app->undoHistory().back().name; }
    // Title and first row of the open overlay as "TITLE / text", or an empty string when none is
    // open. A refusal can so be compared with one string, and a missing one shows up as a
    // mismatch.
    std::string message() {
        return app->stack.overlay ? app->stack.overlay->model.title + " / " + app->stack.overlay->model.fields.front().text : "";
    }
};

// Bar 2 covers ticks 3840 to 7679. Its note at 5000 goes, the one at 8000 moves a bar back to
// 4160, and the tempo change at 4000 inside the cut is pulled to the cut's start at 3840, so the
// bars after it still play at 90. The loop from 2 to 6 lies behind the cut and becomes 1 to 5.
TEST_F(MainScreenTest, DeleteBarsKeepsTheTempoAfterTheCutAndUndoes) {
    seq().setTempoChange(0, 120);
    seq().setTempoChange(4000, 90);
    seq().tracks[0].events.push_back(noteAt(5000, 1, 0));
    seq().tracks[0].events.push_back(noteAt(8000, 2, 0));
    seq().loopStart = 2;
    seq().loopEnd = 6;
    // A full copy by value, so the comparison after undo covers the loop, tempo list and notes at
    // once and not just the fields checked one by one.
    Sequence const before = seq();
    app->mainScreen()->softKey(0, true);  // SHIFT + ACTIONS on SEQUENCE
    ActionsScreenA& a = actions();
    a.encoder(1);  // "Delete Bars"
    row(a.model, "first").value = 2;
    row(a.model, "last").value = 2;
    doIt();
    EXPECT_EQ(seq().bars, 7);
    ASSERT_EQ(seq().tempo.size(), 2u);
    EXPECT_EQ(seq().tempo[1].t, 3840u);
    EXPECT_EQ(seq().tracks[0].events.size(), 1u);
    EXPECT_EQ(seq().tracks[0].events[0].t, 4160u);
    EXPECT_EQ(std::make_pair(seq().loopStart, seq().loopEnd), std::make_pair(1u, 5u));
    EXPECT_EQ(lastUndoName(), "Delete Bars");
    ASSERT_TRUE(app->notice());
    EXPECT_EQ(app->notice()->title, "Bars deleted");
    app->undo();
    EXPECT_EQ(seq(), before);
}

// A refused action has to leave the sequence as it was and explain itself in an overlay. Deleting
// bars 1 to 8 of 8 would leave none; copying 8 bars into a sequence of 995 would make 1003, over
// the limit of 999.
TEST_F(MainScreenTest, SequenceActionRefusals) {
    struct Case {
        char const* what;
        int act;
        int first, last;
        std::string shown;
    } const cases[] = {
        {"every bar", 1, 1, 8, "DELETE BARS / At least one bar has to stay."},
        {"copy past 999 bars", 4, 1, 8, "COPY BARS / A sequence holds 999 bars at most."},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        seq().bars = c.act == 4 ? 995 : 8;
        Sequence const before = seq();
        openSequenceActions(app->host());
        ActionsScreenA& a = actions();
        row(a.model, "act").index = c.act;
        row(a.model, "first").value = c.first;
        row(a.model, "last").value = c.last;
        nav().seqIndex = 0;
        // Serves as a marker: an action that went through would select anew and could move the
        // index, so finding 1 afterwards shows that the refusal returned before that step.
        nav().trackIndex = 1;  // not refreshed after these stops
        a.softKey(2, false);
        EXPECT_EQ(message(), c.shown);
        EXPECT_EQ(seq(), before);
        EXPECT_EQ(nav().trackIndex, 1);
        app->stack.closeOverlay();
    }
}

// The cases build on each other. Copying to index 2, the "(new)" entry behind two sequences, makes
// the third; the copies to 1 and 0 then write over existing places, so the count stays at 3.
TEST_F(MainScreenTest, CopySequenceToNewOtherAndSelf) {
    project->addSequence("Other").tracks.emplace_back().id = project->newId();
    std::uint32_t const otherId = project->sequences[1].id;
    struct Case {
        int to;
        std::size_t count;
    } const cases[] = {{2, 3}, {1, 3}, {0, 3}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.to);
        // Taken by value, because a copy to "(new)" adds to project->sequences and may move its
        // elements, and because the copy onto itself needs the state from before to compare with.
        Sequence const source = seq();
        openSequenceActions(app->host());
        ActionsScreenA& a = actions();
        row(a.model, "act").index = 3;
        EXPECT_EQ(row(a.model, "seqTo").index, static_cast<int>(project->sequences.size()));  // "(new)"
        row(a.model, "seqTo").index = c.to;
        doIt();
        EXPECT_EQ(lastUndoName(), "Copy Sequence");
        EXPECT_EQ(app->notice()->title, "Sequence copied");
        ASSERT_EQ(project->sequences.size(), c.count);
        Sequence const& got = project->sequences[static_cast<std::size_t>(c.to)];
        EXPECT_EQ(got.name, "Seq");
        EXPECT_EQ(got.tracks.size(), source.tracks.size());
        if (c.to == 0) {
            EXPECT_EQ(got, source);
        } else {
            // Tracks copied to another place get ids of their own, so an id still names one track.
            // A sequence that is written over keeps its own id, so whatever refers to it by id
            // still finds it; its name and tracks come from the source.
            EXPECT_NE(got.tracks[0].id, source.tracks[0].id);
            if (c.to == 1) {
                EXPECT_EQ(got.id, otherId);
            }
        }
    }
}

// "(new)" sits behind the target's tracks, so its index depends on the target: 2 in the current
// sequence with two tracks, 3 in the other with three. Keeping the bare index 2 after the switch
// would aim the copy at the other sequence's third track and write over it.
TEST_F(MainScreenTest, ToSeqChangeKeepsNewOnToTrack) {
    Sequence& other = project->addSequence("Other");
    for (int i = 0; i < 3; ++i)
        other.tracks.emplace_back().name = "T";
    openTrackActions(app->host());
    ActionsScreenA& a = actions();
    row(a.model, "act").index = 3;
    EXPECT_EQ(row(a.model, "toTrk").options.back(), "(new)");
    EXPECT_EQ(row(a.model, "toTrk").index, 2);
    // Row 1 is "To Seq". The turn goes through encoder() rather than setting the index directly,
    // because the list of target tracks is rebuilt as part of handling the turn.
    a.model.focus = 1;
    a.encoder(1);  // "To Seq" to the other sequence
    EXPECT_EQ(row(a.model, "toTrk").options.size(), 4u);
    EXPECT_EQ(row(a.model, "toTrk").index, 3);
    doIt();
    ASSERT_EQ(project->sequences[1].tracks.size(), 4u);
    EXPECT_EQ(project->sequences[1].tracks[3].name, "Drums");
    EXPECT_EQ(lastUndoName(), "Copy Track");
    EXPECT_EQ(app->notice()->text, "Other");
}

// Three notes on pads A01, A02 and A05 become two tracks behind the existing two: the pad left out
// of any group gets its own, the two grouped pads share one. A track for a single pad with a
// sample also carries the sample's name, with the underscore of "Kick_01" turned into a dash.
TEST_F(MainScreenTest, ExplodeByColourGroupsNamesPadsAndSamples) {
    Program& kit = *project->findProgram(seq().tracks[0].program);
    Sample& kick = project->samples.emplace_back();
    kick.id = project->newId();
    kick.name = "Kick_01";
    kit.pads[0].layers.emplace_back().sample = kick.id;
    for (int pad : {0, 1, 4})
        seq().tracks[0].events.push_back(noteAt(0, pad, 0));
    openTrackActions(app->host());
    ActionsScreenA& a = actions();
    a.encoder(2);  // "Explode"
    // While Explode is chosen, the window takes the pads for grouping. The two presses below
    // depend on that.
    EXPECT_TRUE(a.ownsPads());
    a.pad(1);  // A02 in group 0, A05 in group 0 too, A01 alone
    a.pad(4);
    doIt();
    ASSERT_EQ(seq().tracks.size(), 4u);
    EXPECT_EQ(seq().tracks[2].name, "A01 Kick-01");
    EXPECT_EQ(seq().tracks[3].name, "A02 A05");
    EXPECT_EQ(app->notice()->text, "2 tracks added to Seq");
    EXPECT_EQ(lastUndoName(), "Explode");
    app->undo();
    EXPECT_EQ(seq().tracks.size(), 2u);
}

// Exploding needs at least one note, so the untouched track is refused. Clearing takes the notes
// but leaves the automation, which is why one AutoEvent is put in and has to survive.
TEST_F(MainScreenTest, ExplodeRefusalsAndTrackClears) {
    openTrackActions(app->host());
    row(actions().model, "act").index = 2;
    actions().softKey(2, false);
    EXPECT_EQ(message(), "EXPLODE / The track has no notes.");
    app->stack.closeOverlay();

    seq().tracks[0].events.push_back(noteAt(0, 3, 0));
    seq().tracks[0].automation.push_back(AutoEvent{});
    openTrackActions(app->host());
    doIt();  // "Clear All Events"
    EXPECT_TRUE(seq().tracks[0].events.empty());
    EXPECT_EQ(seq().tracks[0].automation.size(), 1u);
    EXPECT_EQ(app->notice()->title, "Track cleared");
    EXPECT_EQ(app->notice()->text, "Drums");
}

// The same soft key adds a track or a sequence, depending on the focused place: 2 is the track, 0
// the sequence. Either way the added one becomes current, the track by index and the sequence by
// id.
TEST_F(MainScreenTest, AddTrackAndSequenceFromTheSoftKeys) {
    MainScreenA& m = *app->mainScreen();
    m.nav.focus = 2;
    m.softKey(2, false);
    ASSERT_EQ(seq().tracks.size(), 3u);
    EXPECT_EQ(app->ui.currentTrack, 2);
    // Filled up directly, without the key, to reach the limit of 128 quickly. The next press must
    // then be refused.
    while (seq().tracks.size() < 128)
        seq().tracks.emplace_back();
    m.softKey(2, false);
    EXPECT_EQ(message(), "ADD TRACK / There are already 128 tracks.");
    app->stack.closeOverlay();
    m.nav.focus = 0;
    m.softKey(2, false);
    EXPECT_EQ(project->sequences.size(), 2u);
    EXPECT_EQ(app->ui.currentSequenceId, project->sequences[1].id);
}

// At 1/16 the grid is 240 ticks, and 54 % swing moves the second step of a pair from 240 to 260.
// The note at 130 goes there and the one at 110 goes to 0. The one at 30710 rounds up to 30720,
// the end of the 8 bars, and wraps to 0 as well. Two notes of one pad on one tick leave a single
// note, so two of three remain.
TEST_F(MainScreenTest, TimeCorrectDoItMovesTheArmedTrackAndKeepsTheSettings) {
    for (std::uint32_t t : {130u, 110u, 30710u})
        seq().tracks[0].events.push_back(noteAt(t, 0, 0));
    openTimeCorrect(app->host(), app->host(), app->host());
    ASSERT_TRUE(app->stack.overlay);
    OverlayModel& m = app->stack.overlay->model;
    EXPECT_EQ(m.title, "TIME CORRECT");
    EXPECT_EQ(row(m, "tc").options.back(), "Off");
    EXPECT_EQ(row(m, "tc").index, 2);  // 1/16
    row(m, "sw").value = 54;
    // The frame is opened by hand here: TIME CORRECT is an overlay and takes its keys through
    // overlaySoftKey(), while doIt() sends the key to the top screen.
    app->undoBegin(app->undoNameFor(app->stack.top()), app->undoKey(App::UndoInput::kButton, 0), false);
    app->overlaySoftKey(2);
    app->undoCommit();
    std::vector<std::uint32_t> ticks;
    for (NoteEvent const& e : seq().tracks[0].events)
        ticks.push_back(e.t);
    EXPECT_EQ(ticks, (std::vector<std::uint32_t>{260, 0}));  // the two at 0 leave the later
    EXPECT_EQ(nav().swing(), 54);
    EXPECT_EQ(app->notice()->title, "Track corrected");
    EXPECT_EQ(lastUndoName(), "Time Correct");
}

// Swing, strength and shift timing are the project's: whichever way one is
// changed, it is an edit of its own, and undo and redo take it back and forth
// on screen and in the project without touching the edit before it.
TEST_F(MainScreenTest, TimeCorrectSettingsChangeAsEditsOfTheirOwn) {
    using Shown = std::tuple<int, int, int>;  // swing %, strength %, shift, as TIME CORRECT shows them
    // Reads the settings as the window shows them and closes it without DO IT, so that looking
    // doesn't count as an edit. On the way it checks that the knob cell and the recorder's
    // parameters agree with the window.
    auto shown = [this] {
        openTimeCorrect(app->host(), app->host(), app->host());
        OverlayModel& m = app->stack.overlay->model;
        Shown const s{row(m, "sw").value, row(m, "st").value, row(m, "sh").value};
        app->stack.closeOverlay();
        EXPECT_EQ(std::get<0>(s), nav().view().swing) << "the Main screen's knob cell";
        EXPECT_EQ(std::get<2>(s), nav().view().shiftTiming);
        EngineParams const sent = app->makeParams();  // what the recorder is given
        // Swing runs from 50 % to 75 % and is stored as 0 to 1: 71 % gives (71 - 50) / 25 = 0.84.
        // Strength is the percentage over 100, and the shift goes to the engine as ten times the
        // shown number.
        EXPECT_FLOAT_EQ(sent.tcSwing, static_cast<float>(std::get<0>(s) - 50) / 25.0f);
        EXPECT_FLOAT_EQ(sent.tcStrength, static_cast<float>(std::get<1>(s)) / 100.0f);
        EXPECT_EQ(sent.tcShift10, std::get<2>(s) * 10);
        return s;
    };
    auto inProject = [this] {
        Project const& p = app->project();
        return std::make_tuple(p.tcSwing, p.tcStrength, p.tcShift);
    };
    struct Case {
        char const* name;
        std::function<void()> change;
        Shown after;
        std::tuple<float, float, int> stored;
    };
    // Each case gives the values as shown and as stored, for example 62 % swing as 12 / 25 = 0.48.
    // The lambdas reach the App through the fixture, so they act on the one that the loop has just
    // made and not on the one from the case before.
    Case const cases[] = {
        {"knob 3", [&] { turnKnob(2, false, 28, 107); }, {71, 100, 0}, {0.84f, 1.0f, 0}},
        {"SHIFT + knob 3", [&] { turnKnob(2, true, 63, 127); }, {55, 100, 11}, {0.2f, 1.0f, 11}},
        {"TIME CORRECT", [&] {
             openTimeCorrect(app->host(), app->host(), app->host());
             OverlayModel& m = app->stack.overlay->model;
             row(m, "sw").value = 62;
             row(m, "st").value = 40;
             row(m, "sh").value = -3;
             app->onSoftKey(2);
         }, {62, 40, -3}, {0.48f, 0.4f, -3}},
        {"Step Edit's SHIFT + F2", [&] {
             app->goTo(ScreenId::stepEdit);
             app->setShift(true);
             app->onSoftKey(1);
             app->setShift(false);
             app->goTo(ScreenId::main);
         }, {58, 100, 0}, {0.32f, 1.0f, 0}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Project start = smallProject();
        // 0.2 * 25 + 50 = 55 %, a value no default-looking 50 could be mistaken for. It is set
        // before make() so that the App starts with it instead of recording an edit.
        start.tcSwing = 0.2f;  // 55 %
        make(std::move(start));
        app->goTo(ScreenId::main);
        ASSERT_EQ(shown(), Shown(55, 100, 0));
        // An unrelated edit goes first, to be the one that must survive: a setting merged into it
        // would take the tempo back too when undone.
        app->undoBegin("Tempo", app->undoKey(App::UndoInput::kButton, 0), false);
        app->project().bpm = 100.0;
        app->undoCommit();
        clock.advanceMillis(2000);
        // Read after the tempo edit and a pause of two seconds, so the expected +1 counts just the
        // change under test.
        std::uint64_t const edits = app->editCount();

        c.change();
        // Closes a frame that the change may have left open, such as a knob turn still under way,
        // before the edits are counted and undone.
        app->undoCommit();
        EXPECT_EQ(app->editCount(), edits + 1) << "the unsaved state counts it";
        EXPECT_EQ(shown(), c.after);
        auto const [swing, strength, shift] = c.stored;
        EXPECT_FLOAT_EQ(std::get<0>(inProject()), swing);
        EXPECT_FLOAT_EQ(std::get<1>(inProject()), strength);
        EXPECT_EQ(std::get<2>(inProject()), shift);

        app->undo();
        EXPECT_EQ(shown(), Shown(55, 100, 0));
        EXPECT_EQ(inProject(), std::make_tuple(0.2f, 1.0f, 0));
        EXPECT_EQ(app->project().bpm, 100.0) << "the tempo change before it stays";
        app->redo();
        EXPECT_EQ(shown(), c.after);
        EXPECT_FLOAT_EQ(std::get<0>(inProject()), swing);
        EXPECT_FLOAT_EQ(std::get<1>(inProject()), strength);
        EXPECT_EQ(std::get<2>(inProject()), shift);
    }
}

// Turning through shorter signatures must not eat notes for good. With one bar, 3/4 ends at 2880,
// so the note at 3000 is dropped; going back to 4/4 brings it back if the turn still starts from
// the copy. That holds at a gap of 1500 ms, but not at 2000 ms, nor after another edit, which the
// old copy would overwrite.
TEST_F(MainScreenTest, TimeSigGestureStartsFromTheCopyWithinOneAndAHalfSeconds) {
    seq().bars = 1;
    seq().loopEnd = 1;
    seq().tracks[0].events.push_back(noteAt(3000, 1, 0));  // past the end of a 3/4 bar
    struct Case {
        std::uint32_t gapMs;
        bool editBetween;
        std::size_t notesAfter;
    } const cases[] = {{1500, false, 1}, {2000, false, 0}, {100, true, 0}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.gapMs);
        seq().num = 4;
        seq().tracks[0].events.clear();
        seq().tracks[0].events.push_back(noteAt(3000, 1, 0));
        // Long enough to end the gesture of the case before, so this turn takes a fresh copy with
        // the note in it.
        clock.advanceMillis(5000);
        // The knob position is halved and counts numerators from 1: position 4 gives 3/4, position
        // 6 gives 4/4.
        nav().knobAbs(1, 2 * 2, true);  // 3/4
        EXPECT_EQ(seq().num, 3);
        EXPECT_TRUE(seq().tracks[0].events.empty());
        if (c.editBetween)
            seq().tracks[0].name = "Edited";
        clock.advanceMillis(c.gapMs);
        nav().knobAbs(1, 3 * 2, true);  // 4/4
        EXPECT_EQ(seq().num, 4);
        EXPECT_EQ(seq().tracks[0].events.size(), c.notesAfter);
    }
}

// Three presses lead from 0 through 1 and 2 back to 0. The file is read after each press, so the
// choice is known to be written at once and not on leaving the screen.
TEST_F(MainScreenTest, ScopeKeyCyclesAndIsWritten) {
    MainScreenA& m = *app->mainScreen();
    m.nav.focus = 1;
    for (int want : {1, 2, 0}) {
        m.softKey(1, false);
        EXPECT_EQ(m.nav.timeSigScope, want);
        EXPECT_EQ(storage::readTimeSigScope(storage::timeSigScopePath()), want);
    }
}

// The encoder acts on the focused place: 0 sequence, 2 track, 3 program, 4 panel. Turns past an
// end stop there, as with 5 steps in a list of two programs. The hook hears of the two turns to
// the right that set a program; the left turn that changed nothing adds no entry.
TEST_F(MainScreenTest, PlacesTurnSequenceTrackAndProgram) {
    MainScreenA& m = *app->mainScreen();
    Program& second = project->addProgram("Keys", ProgramType::Keygroup);
    std::vector<std::pair<int, int>> programs;
    m.nav.programHook = [&](Track&, int from, int to) { programs.emplace_back(from, to); };
    m.encoder(1);  // the only sequence: stays, no hook
    EXPECT_EQ(m.nav.seqIndex, 0);
    m.nav.focus = 2;
    m.encoder(1);
    EXPECT_EQ(app->ui.currentTrack, 1);
    m.nav.focus = 3;
    m.encoder(-1);  // the track's program is in no list: a left turn keeps it
    EXPECT_EQ(seq().tracks[1].program, 0u);
    m.encoder(1);
    EXPECT_EQ(seq().tracks[1].program, project->programs[0].id);
    m.encoder(5);
    EXPECT_EQ(seq().tracks[1].program, second.id);
    EXPECT_EQ(programs, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}}));
    m.nav.focus = 4;
    m.encoder(-3);
    EXPECT_EQ(m.nav.panelPage, 0);
    // Seven steps from page 0 land on page 1, although pages 2 and 3 exist.
    m.encoder(7);
    EXPECT_EQ(m.nav.panelPage, 1);
}

// 401 ms after the first push is too late, and that push becomes the first of a new pair; exactly
// 400 ms after it still counts and opens Track Edit. Having opened it, the pair is used up, so the
// next push starts over.
TEST_F(MainScreenTest, DoublePushNeedsTheSamePlaceWithin400Ms) {
    MainScreenA& m = *app->mainScreen();
    m.nav.focus = 2;
    m.push();
    clock.advanceMillis(401);
    m.push();
    EXPECT_TRUE(m.pushPending);  // too slow: this push starts a new pair
    clock.advanceMillis(400);
    m.push();
    EXPECT_FALSE(m.pushPending);
    ASSERT_NE(dynamic_cast<TrackEditScreenA*>(app->stack.top()), nullptr);
    app->stack.pop();
    m.push();
    m.encoder(0);  // a turn between cancels the pair
    m.push();
    EXPECT_TRUE(m.pushPending);
}

// Names of returns are reserved even where no track uses them. The track's own name passes the
// check, or confirming the window unchanged would be refused. A long push on the Time Sig place
// has nothing to rename and reports that by returning false.
TEST_F(MainScreenTest, RenameTrackRefusesReturnNames) {
    MainScreenA& m = *app->mainScreen();
    m.nav.focus = 2;
    ASSERT_TRUE(m.pushLong());
    auto* r = dynamic_cast<RenameScreenA*>(app->stack.top());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->title, "Rename Track");
    EXPECT_EQ(r->check("return 2"), "A return has that name.");
    EXPECT_EQ(r->check("BASS"), "Name already in use.");
    EXPECT_EQ(r->check("Drums"), "");
    r->onDone("Beat");
    EXPECT_EQ(seq().tracks[0].name, "Beat");
    m.nav.focus = 1;
    EXPECT_FALSE(m.pushLong());
}

}  // namespace
}  // namespace orvl::test

namespace orvl::test {
namespace {

// A sine computed from the absolute position in the tap, so a test can work out any sample again
// later without keeping what it wrote.
float tapSignal(std::uint64_t pos, double cyclesPerSample) {
    return static_cast<float>(std::sin(2.0 * M_PI * cyclesPerSample * static_cast<double>(pos)));
}

// count samples into the sampler's mix tap, a block at a time as the engine writes them.
void writeTap(Sampler& s, std::uint64_t count, double cyclesPerSample) {
    // The index handed to the callback starts at 0 in each block. Adding the position read before
    // the write keeps the phase running across blocks and across calls.
    while (count > 0) {
        int const n = static_cast<int>(std::min<std::uint64_t>(count, MixTapRing::kMaxBlock));
        std::uint64_t const at = s.mixTap.written();
        s.mixTap.write(n, [&](int i) { return tapSignal(at + static_cast<std::uint64_t>(i), cyclesPerSample); });
        count -= static_cast<std::uint64_t>(n);
    }
}

TEST_F(MainScreenTest, PanelReadsTheMixTapForWaveAndSpectrum) {
    MainScreenA& m = *app->mainScreen();
    app->engine().engineRate.store(48000);
    EXPECT_FALSE(m.animating());
    m.nav.panelPage = 2;
    // 35 cycles in 2048 samples are about 820 Hz at 48000. The reader is left with 8192 samples,
    // which make 12 full columns of 640; the 512 left over don't show yet. A column spans about 11
    // cycles, so its highest value comes close to 1.
    writeTap(app->sampler(), 20000, 35.0 / 2048.0);  // more than the ring: the reader jumps ahead
    m.tick();
    EXPECT_EQ(m.mixWave.size(), 8192u / 640u);
    EXPECT_GT(m.mixWave.back().second, 0.9f);
    EXPECT_TRUE(m.animating());

    m.nav.panelPage = 3;
    m.tick();
    EXPECT_NEAR(m.scope.level[16], 0.0f, 0.2f);
}

// A reader that keeps up, whatever came between its ticks, draws every sample
// once: the columns of the whole signal from its start.
TEST_F(MainScreenTest, PanelWaveOfAReaderThatKeepsUpHasEverySample) {
    constexpr double kCycles = 0.0007;
    MainScreenA& m = *app->mainScreen();
    app->engine().engineRate.store(48000);  // 640 samples a column
    m.nav.panelPage = 2;
    std::uint64_t total = 0;
    // The amounts split columns in awkward places: no samples at all, 1 and 639 that together fill
    // one column, and up to 7936 at once. They add up to 23833 samples, so 37 columns are complete
    // and the last 153 samples wait for more.
    for (std::uint64_t const between : {0u, 1u, 639u, 7000u, 256u, 7936u, 3000u, 1u, 5000u}) {
        writeTap(app->sampler(), between, kCycles);
        total += between;
        m.tick();
    }
    ASSERT_EQ(m.mixWave.size(), total / 640);
    for (std::size_t k = 0; k < m.mixWave.size(); ++k) {
        float lo = tapSignal(640 * k, kCycles), hi = lo;
        for (std::uint64_t p = 640 * k; p < 640 * (k + 1); ++p) {
            lo = std::min(lo, tapSignal(p, kCycles));
            hi = std::max(hi, tapSignal(p, kCycles));
        }
        // Exact equality is possible because both sides take the lowest and highest of the same
        // computed floats.
        ASSERT_EQ(m.mixWave[k], std::make_pair(lo, hi)) << "column " << k;
    }
}

// A reader that fell more than the ring behind loses a piece: the samples
// after the gap start a column of their own instead of finishing the one the
// samples before it began, so every column is samples in a row.
TEST_F(MainScreenTest, PanelWaveStartsANewColumnAtAGap) {
    // Each sample holds its own tap position / 2^22, exact in a float.
    auto writeRamp = [&](std::uint64_t count) {
        MixTapRing& ring = app->sampler().mixTap;
        while (count > 0) {
            int const n = static_cast<int>(std::min<std::uint64_t>(count, MixTapRing::kMaxBlock));
            std::uint64_t const at = ring.written();
            // On a rising ramp, the lowest value of a column is its first sample and the highest
            // its last. The pair therefore tells which positions went into it, and a column with a
            // gap inside would span more than 639.
            ring.write(n, [&](int i) { return std::ldexp(static_cast<float>(at + static_cast<std::uint64_t>(i)), -22); });
            count -= static_cast<std::uint64_t>(n);
        }
    };
    auto positionOf = [](float v) { return static_cast<std::uint64_t>(std::ldexp(static_cast<double>(v), 22)); };
    MainScreenA& m = *app->mainScreen();
    app->engine().engineRate.store(48000);  // 640 samples a column
    m.nav.panelPage = 2;
    struct Case {
        std::uint64_t before;  // read in time, leaving part of a column
        std::uint64_t lost;    // more than the ring holds: the reader jumps
    } const cases[] = {{100, 20000}, {639, 9000}, {3 * 640 + 5, 30000}, {0, 12000}};
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " then " + std::to_string(c.lost));
        m.mixWave.clear();
        writeRamp(c.before);
        m.tick();
        // Counted rather than worked out from c.before: the ring and the reader run on from case
        // to case, so a piece left from the last one may help to finish a column here.
        std::size_t const kept = m.mixWave.size();
        writeRamp(c.lost);
        m.tick();
        // Where the reader has to resume, taken from the ring after the write. The first new
        // column must begin exactly there; in the first case, finishing the 100 samples read
        // before the loss would instead give it a lowest position of 0.
        std::uint64_t const resumed = MixTapRing::oldestKept(app->sampler().mixTap.written());
        ASSERT_GT(m.mixWave.size(), kept);
        for (std::size_t k = kept; k < m.mixWave.size(); ++k) {
            std::uint64_t const first = resumed + 640 * (k - kept);
            ASSERT_EQ(positionOf(m.mixWave[k].first), first) << "column " << k;
            ASSERT_EQ(positionOf(m.mixWave[k].second), first + 639) << "column " << k;
        }
    }
}

// The 1000 frames change halfway, so ten columns hold 100 frames each and none mixes the two
// levels. Left 1 and right 0 average to 0.5, and -0.5 on both sides stays -0.5.
TEST_F(MainScreenTest, PadPictureOfTheArmedProgramIsCachedByItsKey) {
    SampleAudio audio;
    audio.rate = 48000;
    audio.channels = 2;
    for (int f = 0; f < 1000; ++f) {
        audio.data.push_back(f < 500 ? 1.0f : -0.5f);
        audio.data.push_back(f < 500 ? 0.0f : -0.5f);
    }
    std::uint32_t const id = registerSample(*project, app->pool(), std::move(audio), "Tone");
    project->findProgram(seq().tracks[0].program)->pads[3].layers.emplace_back().sample = id;
    MainScreenA& m = *app->mainScreen();
    m.buildPadWave(3, 10);
    ASSERT_EQ(m.padWave.size(), 10u);
    EXPECT_EQ(m.padWave.front(), std::make_pair(0.5f, 0.5f));  // stereo reads (left + right) / 2
    EXPECT_EQ(m.padWave.back(), std::make_pair(-0.5f, -0.5f));
    // A value the sample can't produce. If it is still there after the next call, the picture was
    // kept; another width builds it anew, and a pad without a sample clears it.
    m.padWave[0] = {9.0f, 9.0f};
    m.buildPadWave(3, 10);
    EXPECT_EQ(m.padWave[0].first, 9.0f);  // same key and width: kept
    m.buildPadWave(3, 20);
    EXPECT_EQ(m.padWave.size(), 20u);
    m.buildPadWave(4, 20);  // a pad without a sample
    EXPECT_TRUE(m.padWave.empty());
}

}  // namespace
}  // namespace orvl::test

namespace orvl::test {
namespace {

// The timeCorrect number 4 stands for steps of 160 ticks, a sixth of a quarter note. With 0 there
// is no correction and the interval is 0, yet note repeat still needs a rate and falls back to 240
// ticks.
TEST_F(MainScreenTest, ParamsCarryTheTimeCorrectSettings) {
    nav().timeCorrect = 4;
    nav().setStrength(50);
    nav().setSwing(75);
    nav().setShiftTiming(-3);
    EngineParams p = app->makeParams();
    EXPECT_EQ(p.noMainScreen, 0);
    EXPECT_EQ(p.tcInterval, 160);
    EXPECT_FLOAT_EQ(p.tcStrength, 0.5f);
    EXPECT_FLOAT_EQ(p.tcSwing, 1.0f);
    EXPECT_EQ(p.tcShift10, -30);
    EXPECT_EQ(p.repeatOn, 0);
    app->goTo(ScreenId::main);  // note repeat is allowed on the Main screen
    app->ui.padUi.noteRepeatOn = true;
    nav().timeCorrect = 0;
    p = app->makeParams();
    EXPECT_EQ(std::make_tuple(p.repeatOn, p.repeatTriplet, p.repeatInterval, p.tcInterval),
              std::make_tuple(std::uint8_t{1}, std::uint8_t{0}, 240, 0));
}

// Undo can leave the screen pointing at things that are gone. The added track was selected at
// index 2; with two tracks left the selection falls to 1, in the nav and in the App's ui state
// alike. The Time Sig copy is dropped as well, since a later turn starting from it would bring
// back a state from before the undo.
TEST_F(MainScreenTest, UndoSelectsAgainAndDropsTheTimeSigCopy) {
    nav().knobAbs(1, 4, true);  // 3/4: a gesture copy is kept
    EXPECT_TRUE(app->mainScreen()->timeSigGesture.valid);
    app->mainScreen()->nav.focus = 2;
    app->mainScreen()->encoder(1);
    app->undoBegin("Add Track", app->undoKey(App::UndoInput::kButton, 0), false);
    nav().addTrack();
    app->undoCommit();
    EXPECT_EQ(nav().trackIndex, 2);
    app->undo();
    EXPECT_FALSE(app->mainScreen()->timeSigGesture.valid);
    EXPECT_EQ(nav().trackIndex, 1);  // clamped to the tracks left
    EXPECT_EQ(app->ui.currentTrack, 1);
}

}  // namespace
}  // namespace orvl::test

namespace orvl::test {
namespace {

// The key by itself deletes nothing: the number of tracks changes after DO IT and not after
// CANCEL, so the question has to be opened a second time for the deletion.
TEST_F(MainScreenTest, DeleteQuestionsAskFirstAndDoItDeletes) {
    ASSERT_GE(seq().tracks.size(), 1u);
    std::size_t const tracks = seq().tracks.size();
    std::string const name = seq().tracks[0].name;
    nav().focus = 2;
    app->mainScreen()->softKey(2, true);  // SHIFT + DELETE TRK
    ASSERT_TRUE(app->stack.overlay.has_value());
    EXPECT_EQ(app->stack.overlay->model.title, "DELETE TRACK");
    // rfind() with position 0 can match just at the start, so this tests for a prefix and leaves
    // the rest of the question's text open.
    EXPECT_EQ(app->stack.overlay->model.fields.front().text.rfind("Delete " + name + "?", 0), 0u)
        << app->stack.overlay->model.fields.front().text;
    app->overlaySoftKey(0);  // CANCEL deletes nothing
    EXPECT_EQ(seq().tracks.size(), tracks);
    app->mainScreen()->softKey(2, true);
    app->overlaySoftKey(2);  // DO IT
    EXPECT_EQ(seq().tracks.size(), tracks - 1);

    nav().focus = 0;
    // Adds a sequence first, so that one is left over after the deletion.
    app->mainScreen()->softKey(2, false);  // ADD SEQ: the new one is current
    std::size_t const sequences = project->sequences.size();
    ASSERT_GE(sequences, 2u);
    app->mainScreen()->softKey(2, true);  // SHIFT + DELETE SEQ
    ASSERT_TRUE(app->stack.overlay.has_value());
    EXPECT_EQ(app->stack.overlay->model.title, "DELETE SEQUENCE");
    app->overlaySoftKey(2);
    EXPECT_EQ(project->sequences.size(), sequences - 1);
}

}  // namespace
}  // namespace orvl::test

namespace orvl::test {
namespace {

// The stack is cleared after each window, so the id found on top belongs to the window just opened
// and not to one from the turn before.
TEST_F(MainScreenTest, TheSmallWindowsOpenAsTheirOwnScreens) {
    app->goTo(ScreenId::main);
    struct Case {
        void (App::*open)();
        ScreenId id;
    };
    for (Case c : {Case{&App::openMetro, ScreenId(36)}, Case{&App::openNextSequence, ScreenId(33)}, Case{&App::openSequenceLoop, ScreenId(53)}}) {
        (app.get()->*c.open)();
        ASSERT_NE(app->stack.top(), nullptr);
        EXPECT_EQ(app->stack.top()->id(), c.id);
        app->clearStack();
    }
    app->mainScreen()->softKey(0, false);  // TEMPO
    ASSERT_NE(app->stack.top(), nullptr);
    EXPECT_EQ(app->stack.top()->id(), 15);
}

}  // namespace
}  // namespace orvl::test

namespace orvl::test {
namespace {

// Step Edit reaches the grid value through its main pointer. Writing from either side and reading
// from the other shows that both work on one state instead of copies that could drift apart.
TEST_F(MainScreenTest, StepEditWorksOnTheMainScreensGridAndTrack) {
    auto* step = dynamic_cast<StepScreenA*>(app->stack.baseOf(ScreenId(1)));
    ASSERT_NE(step, nullptr);
    ASSERT_NE(step->main, nullptr);
    nav().timeCorrect = 6;
    EXPECT_EQ(step->main->timeCorrect(), 6);
    step->main->setTimeCorrect(2);
    EXPECT_EQ(nav().timeCorrect, 2);
    step->main->setCursor(480, 2);
    EXPECT_EQ(nav().cursorTick, 480u);
}

}  // namespace
}  // namespace orvl::test

namespace orvl::test {
namespace {

// Cells follow the tracks of the bank and leave the pads behind the last track empty. A track
// without a name shows "Track" with its number, counted from 1, so that its pad can still be told
// apart.
TEST_F(MainScreenTest, TheTrackPickerArmsTheTrackOfItsPad) {
    seq().tracks.emplace_back().name = "";
    seq().tracks.back().id = 0;
    app->play.armTrack(seq().id, 0);
    std::array<GridCell, 16> const cells = trackpick::cells(app->host(), app->host(), 0);
    EXPECT_EQ(cells[0].label, "1");
    EXPECT_TRUE(cells[0].lit);
    std::size_t const added = seq().tracks.size() - 1;  // its name is empty: it shows its number
    ASSERT_LT(added, 16u);
    EXPECT_EQ(cells[added].text, numberedName("Track", static_cast<int>(added) + 1));
    EXPECT_TRUE(cells[added + 1].text.empty());  // no track there
    struct Case {
        int bank, pad;
        bool picks;
    };
    // The refusals come before the pick on purpose, while track 0 is still armed: pad 0 is that
    // track already, pad 40 has no track and -1 is no bank. Pad 1 then arms the second track,
    // which both the ui state and the nav have to follow.
    for (Case c : {Case{0, 0, false}, Case{0, 40, false}, Case{-1, 0, false}, Case{0, 1, true}}) {
        EXPECT_EQ(trackpick::pick(app->host(), app->host(), app->host(), c.bank, c.pad), c.picks)
            << c.bank << " " << c.pad;
    }
    EXPECT_EQ(app->ui.currentTrack, 1);
    EXPECT_EQ(nav().trackIndex, 1);
    auto* grid = dynamic_cast<GridScreenA*>(app->stack.baseOf(ScreenId(21)));
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->main, nullptr);
    EXPECT_EQ(grid->main->timeCorrect(), nav().timeCorrect);
}

}  // namespace
}  // namespace orvl::test
