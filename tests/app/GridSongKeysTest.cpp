// Grid Edit and the Song screen driven through the App's own input calls, as
// the front panel routes them: pads held on the test clock, SHIFT + ERASE,
// LOOP, the SONG ACTIONS menu. Each sequence ends in a checked change of the
// project that undo takes back step by step.

#include <gtest/gtest.h>

#include <vector>

#include "PanelKeys.h"
#include "screens/ActionsScreen.h"
#include "screens/sequence/GridScreen.h"
#include "screens/sequence/SongScreen.h"
#include "sequencer/TimeBase.h"

namespace orvl::test {
namespace {

class GridKeys : public PanelKeys {
protected:
    void SetUp() override {
        PanelKeys::SetUp();
        seq().bars = 4;  // 64 steps at 1/16
        frame();
        toSequenceScreen(21);
    }
    std::vector<std::uint32_t> ticks() {
        std::vector<std::uint32_t> out;
        for (NoteEvent const& n : std::as_const(seq().tracks[0]).events)
            out.push_back(n.t);
        return out;
    }
};

// A pad held on Grid Edit is one gesture: its note and the length its release
// sets are one undo step, even when an input that changes nothing came while
// it was held (it used to take the length into its own step).
TEST_F(GridKeys, AHeldNotesLengthIsUndoneWithItsPress) {
    for (bool between : {false, true}) {
        SCOPED_TRACE(between);
        std::size_t const steps = app->undoHistory().size();
        app->padKeys.padDown(3, 100, false, 0);
        frame();
        clock.advanceMillis(250);
        if (between)
            soft(2);  // FOLLOW: the screen's own switch, no change of the project
        clock.advanceMillis(250);
        app->padKeys.padUp(3, false);
        frame();
        ASSERT_EQ(ticks(), (std::vector<std::uint32_t>{3 * 240}));
        // 500 ms at 120 BPM, and the 50 ms the soft key was down.
        EXPECT_EQ(std::as_const(seq().tracks[0]).events[0].d, between ? 1056u : 960u);
        app->undoCommit();
        EXPECT_EQ(app->undoHistory().size(), steps + 1);
        app->undo();
        EXPECT_TRUE(ticks().empty()) << "one undo takes the note and its length";
        if (between)
            soft(2);  // FOLLOW back
    }
}

TEST_F(GridKeys, PadsPlaceAndRemoveNotesAndShiftErasePastesEachUndone) {
    std::deque<Sequence> const before = project->sequences;
    soft(2);  // page 2: steps 16..31
    hit(3, 500);
    hit(7, 500);
    ASSERT_EQ(ticks(), (std::vector<std::uint32_t>{19 * 240, 23 * 240}));
    for (NoteEvent const& n : std::as_const(seq().tracks[0]).events) {
        EXPECT_EQ(n.d, 960u);  // 500 ms at 120 BPM
        EXPECT_EQ(n.v, 100);
        EXPECT_EQ(n.n, 0);
    }
    hit(3);  // removes its note
    EXPECT_EQ(ticks(), (std::vector<std::uint32_t>{23 * 240}));

    shift(true);
    erase();  // copies the note under the cursor (step 23, where the last note went)
    shift(false);
    EXPECT_EQ(ticks(), (std::vector<std::uint32_t>{23 * 240}));
    hit(0);  // the empty step 16
    ASSERT_EQ(ticks(), (std::vector<std::uint32_t>{23 * 240, 16 * 240}));
    EXPECT_EQ(std::as_const(seq().tracks[0]).events[1].d, 960u);  // the copy's length

    std::vector<std::uint32_t> const afterUndo[] = {{23 * 240}, {19 * 240, 23 * 240}, {19 * 240}, {}};
    for (auto const& want : afterUndo) {
        app->undo();
        EXPECT_EQ(ticks(), want);
    }
    EXPECT_EQ(project->sequences, before);
}

TEST_F(GridKeys, PadBankJumpsToTheBanksFirstRowAndThePickPageSetsTheRow) {
    std::deque<Sequence> const before = project->sequences;
    app->padKeys.onPadBank();  // bank B: row 16
    app->onPadBankUp();
    frame();
    hit(2);
    app->onSoftKey(0);  // held: the pads pick the row
    frame();
    hit(5);  // row 16 + 5
    app->onSoftKeyUp(0);
    frame();
    hit(4);
    auto const& notes = std::as_const(seq().tracks[0]).events;
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].n, 16);
    EXPECT_EQ(notes[0].t, 2u * 240);
    EXPECT_EQ(notes[1].n, 21);
    EXPECT_EQ(notes[1].t, 4u * 240);
    app->undo();
    app->undo();
    EXPECT_EQ(project->sequences, before);
}

// Three sequences: "Seq" (4 bars, one note at 960 on its first track), "Two" (2 bars) and "Three".
class SongKeys : public PanelKeys {
protected:
    void SetUp() override {
        Project p = smallProject();
        Sequence& s = p.sequences.front();
        s.bars = 4;
        s.loopEnd = 4;
        NoteEvent n;
        n.t = 960;
        n.n = 2;
        n.d = 240;
        s.tracks[0].events.push_back(n);
        p.addSequence("Two").bars = 2;
        p.addSequence("Three").bars = 1;
        make(std::move(p));
        frame();
        shift(true);
        hit(11);  // SHIFT + pad 12: the Song screen
        shift(false);
        ASSERT_EQ(base(), 24);
    }
    SongNav& nav() { return static_cast<SongScreenA&>(*app->stack.baseOf(ScreenId(24))).nav; }
    Song& song() { return project->songs[static_cast<std::size_t>(nav().song())]; }
    std::uint32_t idOf(int i) { return project->sequences[static_cast<std::size_t>(i)].id; }
};

TEST_F(SongKeys, PadsLoopAndConvertToSequenceEachUndone) {
    std::deque<Sequence> const seqsBefore = project->sequences;
    std::vector<Song> const songsBefore = project->songs;
    for (int i = 0; i < 4; ++i)
        hit(0);
    hit(1);
    ASSERT_EQ(song().steps.size(), 2u);
    EXPECT_EQ(song().steps[0], (SongStep{idOf(0), 4}));
    EXPECT_EQ(song().steps[1], (SongStep{idOf(1), 1}));
    EXPECT_EQ(project->sequences, seqsBefore);  // the pads played nothing into the sequences

    turn(3);  // the focus on step 2
    loopButton();
    loopButton();
    EXPECT_TRUE(song().loop);
    EXPECT_EQ(song().loopFirst, 1);
    EXPECT_EQ(song().loopLast, 1);

    shiftSoft(0);  // SHIFT + ACTIONS
    auto* menu = dynamic_cast<ActionsScreenA*>(top());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->model.title, "SONG ACTIONS");
    push();
    turn(1);  // "Convert to Sequence"
    soft(2);  // DO IT
    EXPECT_EQ(base(), 24);
    EXPECT_EQ(top(), app->stack.base());
    ASSERT_EQ(project->sequences.size(), seqsBefore.size() + 1);
    Sequence const& made = project->sequences.back();
    EXPECT_EQ(made.bars, 18);  // 4 passes of 4 bars, then 2
    std::vector<std::uint32_t> noteTicks;
    for (Track const& t : made.tracks)
        for (NoteEvent const& n : std::as_const(t).events)
            noteTicks.push_back(n.t);
    std::uint32_t const pass = barStart(seqsBefore.front(), 4);
    EXPECT_EQ(noteTicks, (std::vector<std::uint32_t>{960, pass + 960, 2 * pass + 960, 3 * pass + 960}));
    ASSERT_TRUE(app->notice());
    EXPECT_EQ(app->notice()->title, "Song converted");
    EXPECT_EQ(app->notice()->text, "Song 01 · 18 bars");

    app->undo();
    EXPECT_EQ(app->notice()->text, "Convert to Sequence");
    EXPECT_EQ(project->sequences, seqsBefore);
    EXPECT_TRUE(song().loop);
    app->undo();  // the second LOOP: 2 to last
    EXPECT_EQ(song().loopLast, -1);
    app->undo();
    EXPECT_FALSE(song().loop);
    for (int i = 0; i < 5; ++i)
        app->undo();  // the five pads, one step each
    EXPECT_EQ(project->songs, songsBefore);
    EXPECT_EQ(project->sequences, seqsBefore);
}

TEST_F(SongKeys, DeleteSongAsksFirstAndUndoBringsItBack) {
    hit(0);
    hit(1);
    EXPECT_EQ(nav().song(), 0);
    project->songs[3].steps = {{idOf(2), 1}};  // an empty shown slot would fall back to this one
    std::vector<Song> const before = project->songs;
    shiftSoft(2);  // SHIFT + DELETE SNG
    ASSERT_TRUE(app->stack.overlay);
    EXPECT_EQ(app->stack.overlay->model.title, "DELETE SONG");
    EXPECT_EQ(app->stack.overlay->model.fields.at(0).text, "Delete Song 01?");
    EXPECT_EQ(project->songs, before);  // nothing before DO IT
    soft(2);
    EXPECT_FALSE(app->stack.overlay);
    EXPECT_TRUE(project->songs[0].steps.empty());
    EXPECT_EQ(nav().song(), 3);  // the nearest used slot
    app->undo();
    EXPECT_EQ(app->notice()->text, "Delete Song");
    EXPECT_EQ(project->songs, before);
}

}  // namespace
}  // namespace orvl::test
