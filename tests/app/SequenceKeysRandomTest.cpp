// Random front-panel input across Step Edit, Grid Edit and the Song screen,
// only through the App's own input calls, mixed with what happens elsewhere
// between inputs (recorded notes, deleted tracks, sequences and song steps,
// undo and redo). After every input the undo history stays within its limit
// and the screen's cursor inside its list; nothing may read past a list or a
// missing track (the sanitizer build stops the run at such a read).

#include <gtest/gtest.h>

#include <array>
#include <random>

#include "PanelKeys.h"
#include "screens/sequence/GridScreen.h"
#include "screens/sequence/SongScreen.h"
#include "screens/sequence/StepScreen.h"

namespace orvl::test {
namespace {

// Starts from a small project with two sequences and a song that uses both, and offers one check
// of all the invariants for the random run to repeat after each input.
class SequenceKeysRandom : public PanelKeys {
protected:
    void SetUp() override {
        Project p = smallProject();
        Sequence& s = p.sequences.front();
        s.bars = 2;
        s.setTempoChange(1920, 100.0);
        NoteEvent n;
        n.d = 240;
        for (std::uint32_t t : {0u, 480u, 3000u}) {
            n.t = t;
            // Gives the note numbers 0, 4 and 4, since 480 % 7 and 3000 % 7 are both 4: two events
            // at different times share a note.
            n.n = static_cast<std::uint16_t>(t % 7);
            s.tracks[0].events.push_back(n);
        }
        p.addSequence("Two").tracks.emplace_back().id = p.newId();
        p.songs[0].steps = {{s.id, 2}, {p.sequences.back().id, 1}};
        make(std::move(p));
        app->goTo(ScreenId::main);  // as the program starts
        frame();
    }

    // What holds after every input and its frame.
    ::testing::AssertionResult invariantsHold() const {
        // Undo and redo are bounded separately, each by kMaxSteps.
        if (app->undoHistory().size() > UndoHistory::kMaxSteps || app->redoHistory().size() > UndoHistory::kMaxSteps)
            return ::testing::AssertionFailure() << "undo " << app->undoHistory().size() << ", redo "
                                                 << app->redoHistory().size() << " steps";
        // The type of the base screen picks the check. On any other screen only the history limit
        // is tested.
        if (auto const* step = dynamic_cast<StepScreenA const*>(app->stack.base())) {
            StepEditNav const& n = step->nav;
            // An empty list still has a defined row, 0; neither -1 nor an old index may be left
            // behind when the last item goes.
            bool const inside = n.items.empty() ? n.selected == 0
                                                : n.selected >= 0 && n.selected < static_cast<int>(n.items.size());
            if (!inside)
                return ::testing::AssertionFailure() << "Step Edit row " << n.selected << " of " << n.items.size();
        } else if (auto const* grid = dynamic_cast<GridScreenA const*>(app->stack.base())) {
            // The page may follow playback away from the cursor; both stay on the grid.
            GridNav const& n = grid->nav;
            // The grid always has at least one step. The page is named by its first step, so it
            // must be a multiple of kPageSteps and lie below the total.
            if (n.totalSteps() < 1 || n.cursorInUse() < 0 || n.cursorInUse() >= n.totalSteps() || n.pageInUse() < 0 ||
                n.pageInUse() % GridNav::kPageSteps != 0 || n.pageInUse() >= n.totalSteps())
                return ::testing::AssertionFailure() << "Grid Edit step " << n.cursorInUse() << ", page "
                                                     << n.pageInUse() << " of " << n.totalSteps() << " steps";
        } else if (auto const* song = dynamic_cast<SongScreenA const*>(app->stack.base())) {
            SongNav const& n = song->nav;
            // The focus may equal endPlace(), while the grid's cursor has to stay below its total.
            if (n.song() < 0 || n.song() >= static_cast<int>(project->songs.size()) || n.focusInUse() < 0 ||
                n.focusInUse() > n.endPlace())
                return ::testing::AssertionFailure() << "song " << n.song() << ", place " << n.focusInUse() << " of "
                                                     << n.endPlace();
        }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(SequenceKeysRandom, InputAmongOutsideEditsStaysInsideTheLists) {
    // The fixed seed repeats the same inputs on every run with the same standard library, so the
    // index in a failure message leads back to the same input.
    std::mt19937 rng(33);
    // Gives 0 to n - 1, so n must be at least 1.
    auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    // These mirror what is held down, so that a key or pad is released only after it was pressed.
    // Presses can span many other inputs.
    std::array<bool, 3> keyDown{};
    std::array<bool, 16> padDown{};
    bool shiftDown = false;
    std::array<int, 3> framesOn{};  // Step Edit, Grid Edit, Song
    for (int i = 0; i < 3000; ++i) {
        // About one wait in four is drawn from 0 to 699 ms, the others from 0 to 39 ms, so inputs
        // come both in bursts and after pauses.
        clock.advanceMillis(static_cast<std::uint64_t>(pick(4) == 0 ? pick(700) : pick(40)));
        // Draws 0 to 21. Inputs with two case labels come twice as often, and default stands for
        // 21 alone, which makes redo as frequent as undo.
        switch (pick(22)) {
        case 0:
            shiftDown = !shiftDown;
            app->setShift(shiftDown);
            break;
        case 1:
        case 2: {
            int const k = pick(3);
            if (keyDown[static_cast<std::size_t>(k)])
                app->onSoftKeyUp(k);
            else
                app->onSoftKey(k);
            keyDown[static_cast<std::size_t>(k)] = !keyDown[static_cast<std::size_t>(k)];
            break;
        }
        case 3: app->onEncoder(pick(11) - 5); break;
        case 4: push(); break;
        case 5: {
            // Draws -3 to 3 and turns 0 into 1, so a held turn always moves.
            int const d = pick(7) - 3;
            heldTurns(d == 0 ? 1 : d);
            break;
        }
        case 6:
            panel().pushPressed(app->millis());
            app->onPushLong();
            panel().pushReleased();
            break;
        case 7:
        case 8: {
            // The velocity of a press is 1 to 127, never 0.
            int const p = pick(16);
            if (padDown[static_cast<std::size_t>(p)])
                app->padKeys.padUp(p, false);
            else
                app->padKeys.padDown(p, static_cast<unsigned char>(1 + pick(127)), false, 0);
            padDown[static_cast<std::size_t>(p)] = !padDown[static_cast<std::size_t>(p)];
            break;
        }
        case 9:
            app->padKeys.onErase();
            app->padKeys.onEraseUp();
            break;
        case 10: app->onStep(pick(2) == 0 ? -1 : 1); break;
        case 11: {
            int const k = pick(4);
            int const value = pick(128);
            // Knob 3 passes only its position, with a movement of 0; the others also pass a
            // movement of -4 to 4.
            app->onKnob(k, k == 3 ? 0 : pick(9) - 4, value);
            break;
        }
        case 12:
            app->padKeys.onLoopButton();
            app->padKeys.onLoopUp();
            break;
        case 13:  // SHIFT + SEQ: Grid Edit and Step Edit by turns
            app->setShift(true);
            app->padKeys.onSeq();
            app->padKeys.onSeqUp();
            // Goes back to the run's own SHIFT state, not simply to off, so that a held SHIFT
            // survives this input.
            app->setShift(shiftDown);
            break;
        case 14:  // SHIFT + pad 12: the Song screen
            app->setShift(true);
            app->padKeys.padDown(11, 100, false, 0);
            app->padKeys.padUp(11, false);
            app->setShift(shiftDown);
            break;
        case 15:
            if (pick(2) == 0)
                app->play.transportPlay();
            else
                app->play.transportStop();
            break;
        case 16:
            app->padKeys.onPadBank();
            app->onPadBankUp();
            break;
        case 17:  // recorded notes land behind the screens' backs
            // There may be no armed track, since other inputs delete tracks. The lock is taken
            // because the events are changed directly and not through one of the App's calls.
            if (Track* t = app->play.armedTrack()) {
                App::Lock hold(app->locks());
                NoteEvent n;
                n.t = static_cast<std::uint32_t>(pick(9000));
                n.n = static_cast<std::uint16_t>(pick(24));
                n.d = 1 + static_cast<std::uint32_t>(pick(960));
                t->events.push_back(n);
            }
            break;
        case 18:
            if (pick(3) == 0)
                app->files.deleteCurrentSequence();
            else
                app->files.deleteCurrentTrack();
            break;
        case 19: {
            App::Lock hold(app->locks());
            // Steps are taken from the end until a song may be empty, which moves the end place
            // under the Song screen's focus.
            for (Song& s : project->songs)
                if (!s.steps.empty() && pick(2) == 0)
                    s.steps.pop_back();
            // New sequences are added only below four, which makes up for deletions without
            // letting the project grow through the run.
            if (project->sequences.size() < 4 && pick(2) == 0)
                project->addSequence("More").tracks.emplace_back().id = project->newId();
            break;
        }
        case 20: app->undo(); break;
        default: app->redo(); break;
        }
        frame();
        ASSERT_NE(top(), nullptr);
        ASSERT_TRUE(invariantsHold()) << "after input " << i;
        int const b = base();
        // The index falls to 2 for every screen but the first two, yet the amount added is 0
        // unless the base is 1, 21 or 24. Other screens therefore do not count as Song.
        framesOn[b == 1 ? 0 : b == 21 ? 1 : 2] += b == 1 || b == 21 || b == 24;
    }
    // More than a tenth of the 3000 inputs must end on each screen, or the checks above would have
    // tested little.
    for (int n : framesOn)
        EXPECT_GT(n, 300);  // the run spent its time on the three screens
    // Soft keys still held when the loop ends get their release, so the last frame is drawn
    // without them.
    for (int k = 0; k < 3; ++k)
        if (keyDown[static_cast<std::size_t>(k)])
            app->onSoftKeyUp(k);
    app->setShift(false);
    app->play.transportStop();
    frame();
}

}  // namespace
}  // namespace orvl::test
