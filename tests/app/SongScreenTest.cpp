// The Song screen on a headless App: steps built from the pads, delete and
// rename, and the SONG ACTIONS with their refusals, each edit checked and
// taken back by undo (its own keys: tests/screens/sequence).

#include <gtest/gtest.h>

#include <random>

#include "AppFixture.h"
#include "RecordingContext.h"
#include "screens/ActionsScreen.h"
#include "screens/RenameScreen.h"
#include "screens/sequence/SongScreen.h"

namespace orvl::test {
namespace {

// Three sequences: "Seq" (4 bars, one note on the first track), "Two" and "Three".
class SongScreen : public AppTest {
protected:
    // The single note sits at tick 960, inside the first bar of 3840 ticks, so each pass of "Seq"
    // holds it once. The project is complete before make takes it over.
    void SetUp() override {
        Project p = smallProject();
        NoteEvent n;
        n.t = 960;
        n.n = 2;
        n.d = 240;
        p.sequences.front().tracks[0].events.push_back(n);
        p.addSequence("Two").bars = 2;
        p.addSequence("Three").bars = 1;
        make(std::move(p));
    }
    // The cast is unchecked, so id 24 has to stay the Song screen's; tests below compare the id
    // and the type.
    SongScreenA& screen() { return static_cast<SongScreenA&>(*app->stack.baseOf(ScreenId(24))); }
    SongNav& nav() { return screen().nav; }
    // Looked up anew at each call, so it follows the selected song when a test or the screen moves
    // the selection.
    Song& song() { return project->songs[static_cast<std::size_t>(nav().song())]; }
    // Steps name their sequence by id and not by its place in the list, so expected steps go
    // through this.
    std::uint32_t idOf(int i) { return project->sequences[static_cast<std::size_t>(i)].id; }
    // Runs f as one undo step, with the app's locks held from begin to commit, so a single undo
    // takes back all its edits.
    template <class F>
    void input(char const* name, F const& f) {
        App::Lock hold(app->locks());
        app->undoBegin(name, app->undoKey(App::UndoInput::kKnob, 0), true);
        f();
        app->undoCommit();
    }
    // Empty without an overlay or fields, so a refusal that was never shown fails the comparison
    // instead of reading past the list.
    std::string message() const {
        if (!app->stack.overlay || app->stack.overlay->model.fields.empty())
            return {};
        return app->stack.overlay->model.title + " / " + app->stack.overlay->model.fields[0].text;
    }
    // Needs the actions menu on top. Sets its first field to act (0 copies, 1 converts, 2 mixes
    // down) and confirms with the third soft key. A failed ASSERT leaves only this helper; the
    // test goes on.
    void doIt(int act) {
        auto* menu = dynamic_cast<ActionsScreenA*>(app->stack.top());
        ASSERT_NE(menu, nullptr);
        menu->model.fields[0].index = act;
        menu->softKey(2, false);
    }
};

TEST_F(SongScreen, PadsBuildStepsLoopAndConvertUndoTakesItBack) {
    EXPECT_EQ(screen().id(), 24);
    std::vector<Song> const before = project->songs;
    input("Song", [&] {
        // Repeated taps on one pad raise the last step's count instead of adding steps: four taps
        // become one step with 4 passes.
        for (int i = 0; i < 4; ++i)
            screen().pad(0);
        screen().pad(1);
        screen().pad(9);  // no tenth sequence
    });
    ASSERT_EQ(song().steps.size(), 2u);
    EXPECT_EQ(song().steps[0], (SongStep{idOf(0), 4}));
    EXPECT_EQ(song().steps[1], (SongStep{idOf(1), 1}));
    app->undo();
    EXPECT_EQ(project->songs, before);
    // The steps have to be back for the loop and the conversion below.
    app->redo();
    ASSERT_EQ(song().steps.size(), 2u);

    nav().focus = 3;  // step 2 (from 1)
    input("Loop", [&] {
        nav().loopButton();
        nav().loopButton();
    });
    EXPECT_TRUE(song().loop);
    // Both ends are step indices and belong to the loop, so 1 to 1 is the second step alone.
    EXPECT_EQ(song().loopFirst, 1);
    EXPECT_EQ(song().loopLast, 1);

    std::size_t const seqs = project->sequences.size();
    screen().softKey(0, true);
    auto* menu = dynamic_cast<ActionsScreenA*>(app->stack.top());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->model.title, "SONG ACTIONS");
    menu->model.fields[0].index = 1;
    // 4 passes of 4 bars and 1 pass of 2 bars make 18; three sequences exist, so the new one
    // becomes number 4.
    EXPECT_EQ(screen().actionsHint(menu->model), "To 4 Song 01, 18 bars");
    doIt(1);
    ASSERT_EQ(project->sequences.size(), seqs + 1);
    Sequence const& made = project->sequences.back();
    EXPECT_EQ(made.bars, 18);
    std::size_t notes = 0;
    for (Track const& t : made.tracks)
        notes += t.events.size();
    EXPECT_EQ(notes, 4u);  // the one note in each pass of the first sequence
    ASSERT_TRUE(app->notice());
    EXPECT_EQ(app->notice()->title, "Song converted");
    EXPECT_EQ(app->notice()->text, "Song 01 · 18 bars");
}

TEST_F(SongScreen, ConvertAndMixDownRefusals) {
    struct Case {
        std::vector<SongStep> steps;
        int act;
        char const* text;
    } const cases[] = {
        {{}, 1, "CONVERT / The song has no steps."},
        {{{1, SongStep::kEnd}}, 2, "MIX DOWN / The song has no steps."},
        {{{1, SongStep::kHold}}, 1, "CONVERT / The song has a HOLD step."},
        {{{1, 99}, {1, 99}, {1, 99}}, 1, "CONVERT / The song is longer than 999 bars."},
    };
    // A list holding only the end mark counts as empty. In the last case 3 steps of 99 passes of 4
    // bars make 1188 bars, past the limit; two such steps would be 792 and fit.
    for (Case const& c : cases) {
        song().steps = c.steps;
        // Ids are known only once the project exists, so the number in the table is overwritten.
        for (SongStep& s : song().steps)
            s.seq = idOf(0);
        std::size_t const seqs = project->sequences.size();
        // Takes away the refusal of the case before, so message() can only read this one's.
        app->stack.closeOverlay();
        screen().openActions();
        doIt(c.act);
        EXPECT_EQ(message(), c.text);
        EXPECT_EQ(project->sequences.size(), seqs);
    }
    // A song that could be converted, which leaves the full sequence list as the only reason to
    // refuse.
    song().steps = {{idOf(0), 1}};
    while (project->sequences.size() < kMaxSequences)
        project->addSequence("More");
    app->stack.closeOverlay();
    screen().openActions();
    doIt(1);
    EXPECT_EQ(message(), "CONVERT / Convert failed: there are already 128 sequences.");
}

TEST_F(SongScreen, DeleteMovesToTheNearestUsedSongAndNamesStayUnique) {
    for (int i : {1, 4, 6})
        project->songs[static_cast<std::size_t>(i)].steps = {{idOf(0), 1}};
    nav().songIndex = 4;
    screen().confirmDeleteSong();
    ASSERT_TRUE(app->stack.overlay);
    EXPECT_EQ(app->stack.overlay->model.fields[0].text, "Delete Song 05?");
    app->overlaySoftKey(2);
    EXPECT_TRUE(songEmpty(project->songs[4]));
    // Slots 1 and 6 are still used; the selection goes back to 1, three places down, and not on to
    // 6, two places up.
    EXPECT_EQ(nav().songIndex, 1);

    nav().songIndex = 6;
    nav().focus = 0;
    ASSERT_TRUE(screen().pushLong());
    auto* rename = dynamic_cast<RenameScreenA*>(app->stack.top());
    ASSERT_NE(rename, nullptr);
    // The comparison ignores case and covers the default name a slot shows. The slot passed in is
    // left out, so song 6 may keep its own "Song 07".
    EXPECT_EQ(nav().nameShownElsewhere("song 02", 6), true);  // unnamed used slot 1 shows it
    EXPECT_EQ(nav().nameShownElsewhere("Song 07", 6), false);

    // Copy Song names the copy after its source.
    app->stack.pop();
    screen().openActions();
    doIt(0);
    // The source ends up with its shown name stored, and the copy gets the same name with a
    // number. It lands in slot 0, the first unused one, which becomes the selected song.
    EXPECT_EQ(project->songs[6].name, "Song 07");
    EXPECT_EQ(project->songs[0].name, "Song 07 2");
    EXPECT_EQ(nav().song(), 0);
    ASSERT_TRUE(app->notice());
    EXPECT_EQ(app->notice()->title, "Song copied");
}

TEST_F(SongScreen, AddSongRefusedWhenAllSlotsAreUsed) {
    // One step is enough for a slot to count as used.
    for (Song& s : project->songs)
        s.steps = {{idOf(0), 1}};
    screen().softKey(2, false);
    EXPECT_EQ(message(), "ADD SONG / Add song failed: all 32 songs in use.");
}

TEST_F(SongScreen, ASongBuiltFromThePadsPlaysAndTheDrawingFollows) {
    screen().pad(1);  // "Two", 2 bars
    screen().pad(1);
    screen().pad(2);  // "Three", 1 bar
    app->play.songPlay(nav().song(), 0, 0, false);
    // Drives the engine by hand in whole blocks: 0.05 s is 9.375 blocks, cut to 9, or 48 ms.
    // writeStatus has to follow, as playState shows what was last published.
    auto run = [&](double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 48000 / 256); ++i)
            app->engine().advance(256, 48000);
        app->engine().writeStatus();
    };
    // The steps in order with their passes, then the end.
    std::vector<std::pair<int, int>> seen;
    bool drawnFirst = false;
    // Stops once the song has ended. The 400 rounds, about 19 s, are a bound for a song that never
    // does; this one takes 5 bars, 10 s at 2 s a bar.
    for (int i = 0; i < 400 && (seen.empty() || seen.back().first != -1); ++i) {
        run(0.05);
        SongPlayState const st = screen().playState();
        std::pair<int, int> const now{st.playing ? st.step : -1, st.pass};
        if (seen.empty() || seen.back() != now)
            seen.push_back(now);
        // Tick 3840 is the first of the second bar, hence "002."; it is first reached in pass 1 of
        // 2, which the drawing shows as "1/2".
        if (now.first == 0 && st.tick >= 3840 && !drawnFirst) {
            drawnFirst = true;
            EXPECT_EQ(st.repeats, 2);
            EXPECT_EQ(nav().nowText(st.step, st.pass, st.tick).substr(0, 4), "002.");
            RecordingContext rc;
            {
                // The scope ends the Graphics before the recorded texts are searched.
                juce::Graphics g(rc);
                screen().draw(g, 320, 240, false, false);
            }
            EXPECT_NE(rc.findText("1/2"), nullptr);
            EXPECT_NE(rc.findText("▶01"), nullptr);
        }
    }
    EXPECT_TRUE(drawnFirst);
    // Pairs of step and pass, noted only when they change; -1 stands for stopped, where the pass
    // reads 1.
    std::vector<std::pair<int, int>> const want{{0, 1}, {0, 2}, {1, 1}, {-1, 1}};
    EXPECT_EQ(seen, want);
    app->play.transportStop();
}

TEST_F(SongScreen, RandomInputBetweenOutsideEditsStaysInsideTheLists) {
    // A fixed seed, so a failing run can be repeated.
    std::mt19937 rng(9);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    for (int i = 0; i < 3000; ++i) {
        App::Lock hold(app->locks());
        switch (pick(12)) {
        case 0: screen().pad(pick(16)); break;
        case 1: screen().encoder(pick(11) - 5); break;
        case 2: screen().shiftEncoder(pick(11) - 5); break;
        case 3: screen().softKey(pick(3), false); break;
        case 4: screen().erase(false); break;
        case 5: nav().loopButton(); break;
        case 6: screen().softKey(1, true); break;
        case 7:  // a deleted or added sequence
            // Removing a sequence can leave steps that name an id no longer in the list; at least
            // one sequence always stays.
            if (project->sequences.size() > 1 && pick(2) == 0)
                project->sequences.pop_back();
            else
                project->addSequence("New").bars = static_cast<std::uint16_t>(1 + pick(8));
            break;
        case 8: project->songs[static_cast<std::size_t>(pick(32))] = Song{}; break;
        // From -4 to 35, so past both ends of the 32 songs; the loop ends below get -2 to 7 for
        // the same reason.
        case 9: nav().songIndex = pick(40) - 4; break;
        case 10: {
            Song& s = song();
            s.loopFirst = pick(10) - 2;
            s.loopLast = pick(10) - 2;
            break;
        }
        case 11: app->stack.closeOverlay(); break;
        }
        (void)nav().totalSeconds();
        (void)nav().nowText(pick(12) - 1, 1 + pick(3), static_cast<unsigned>(pick(20000)));
        // Goes one place beyond the steps on either side. The results are dropped: the calls only
        // have to cope with such places.
        for (int k = -1; k <= nav().stepCount(); ++k)
            (void)nav().loopMarkOf(k);
        ASSERT_LE(nav().focusInUse(), nav().endPlace());
    }
}

}  // namespace
}  // namespace orvl::test

namespace orvl::test {
namespace {

TEST_F(SongScreen, PlayOnTheSongScreenPlaysTheSongAtItsTempo) {
    screen().pad(1);  // "Two"
    screen().pad(2);  // "Three"
    project->sequences[1].bpm = 97;
    project->bpm = 120;
    struct Case {
        bool oneTempo, master;
        double tempo;
    };
    // 0 means no single tempo. With ignoreTempo the song runs at the 97 of its first step's
    // sequence, unless the project's tempo is master and gives 120.
    for (Case c : {Case{false, false, 0.0}, Case{true, false, 97.0}, Case{true, true, 120.0}}) {
        song().ignoreTempo = c.oneTempo;
        project->bpmIsMaster = c.master;
        EXPECT_EQ(app->play.songTempoOf(nav().song()), c.tempo) << c.oneTempo << c.master;
    }
    EXPECT_EQ(app->play.songTempoOf(-1), 0.0);
    app->goTo(ScreenId::song);  // the Song screen on top
    auto* top = dynamic_cast<SongScreenA*>(app->stack.top());
    ASSERT_EQ(top, &screen());
    app->play.transportPlay();
    for (int i = 0; i < 8; ++i)
        app->engine().advance(256, 48000);
    app->engine().writeStatus();
    EXPECT_NE(app->status().state, 0);  // playing
    EXPECT_TRUE(top->playState().playing);
    app->play.transportStop();
}

}  // namespace
}  // namespace orvl::test

namespace orvl::test {
namespace {

TEST_F(SongScreen, LoopOnTheSongScreenCyclesTheLoopAsOneUndoStep) {
    screen().pad(1);
    screen().pad(2);
    app->goTo(ScreenId::song);
    bool const before = song().loop;
    std::size_t const steps = app->undoHistory().size();
    // The button opens and commits its own undo step, so it is called without the input helper.
    app->padKeys.onLoopButton();
    EXPECT_NE(song().loop, before);
    ASSERT_EQ(app->undoHistory().size(), steps + 1);
    EXPECT_EQ(app->undoHistory().back().name, "Loop");
    app->undo();
    EXPECT_EQ(song().loop, before);
}

}  // namespace
}  // namespace orvl::test

namespace orvl::test {
namespace {

TEST_F(SongScreen, HoldNextAndSudden) {
    auto run = [&](double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 48000 / 256); ++i)
            app->engine().advance(256, 48000);
        app->engine().writeStatus();
    };
    auto playing = [&] {
        SongPlayState const st = screen().playState();
        return st.playing ? st.step : -1;
    };
    // Also used for the second half, so it sets the steps again and starts from the first one.
    auto start = [&] {
        song().steps = {{idOf(2), SongStep::kHold}, {idOf(2), 1}};  // "Three": one bar (2 s at 120 BPM)
        app->play.songPlay(nav().song(), 0, 0, false);
        run(0.1);
        ASSERT_EQ(playing(), 0);
    };
    start();
    run(5.0);  // HOLD keeps the step past its bar
    EXPECT_EQ(playing(), 0);
    // Pressed about 5.1 s in, during the third pass, so the move comes at 6 s. The check after 2.1
    // s more falls near 7.2 s, inside the second step, which lasts until 8 s.
    screen().songNext();  // NEXT: on at the end of the playing pass
    EXPECT_EQ(playing(), 0);
    run(2.1);
    EXPECT_EQ(playing(), 1);
    app->play.transportStop();
    // Lets the engine act on the stop before the song is started again.
    run(0.1);

    start();
    screen().songSudden();  // SUDDEN: on at once
    run(0.1);
    EXPECT_EQ(playing(), 1);
    screen().songSudden();  // and past the last step the transport stops
    run(0.1);
    EXPECT_EQ(app->status().state, 0);
}

}  // namespace
}  // namespace orvl::test
