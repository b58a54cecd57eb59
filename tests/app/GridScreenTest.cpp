// Grid Edit on a headless App: notes placed and removed from the pads with
// held-time lengths, the pick page and following the play position, each
// edit checked and taken back by undo (its own keys: tests/screens/sequence).

#include <gtest/gtest.h>

#include <random>

#include "AppFixture.h"
#include "RecordingContext.h"
#include "screens/sequence/GridScreen.h"

namespace orvl::test {
namespace {

// Takes the Main screen's place behind Grid Edit. Time correct is a plain value the test can set
// and read back, and pickTrack only logs the bank and pad it was given, so a test can see which
// pick arrived without any track being selected.
struct FakeGridMain final : GridEditMain {
    int tc = 3;
    int swingPct = 50;
    std::vector<std::pair<int, int>> picks;
    int timeCorrect() const override { return tc; }
    void setTimeCorrect(int v) override { tc = v; }
    void cycleSwing(int) override { swingPct = swingPct >= 75 ? 50 : swingPct + 4; }
    bool pickTrack(int bank, int pad) override {
        picks.emplace_back(bank, pad);
        return true;
    }
    std::array<GridCell, 16> trackCells(int) const override { return {}; }
};

class GridScreen : public AppTest {
protected:
    // The bars are set before the project moves into make, and the screen is fetched only
    // afterwards, from the App's stack. Linking the fake comes last for that reason.
    void SetUp() override {
        Project p = smallProject();
        p.sequences.front().bars = 4;  // 64 steps at 1/16
        make(std::move(p));
        app->ui.currentSequenceId = seqId();
        app->ui.currentTrack = 0;
        screen().main = &main;
    }
    GridScreenA& screen() { return static_cast<GridScreenA&>(*app->stack.baseOf(ScreenId(21))); }
    GridNav& nav() { return screen().nav; }
    Track& track() { return seq().tracks[0]; }
    // Runs f under the App's lock as one undo step, however many edits it makes. A test therefore
    // needs one undo for each call of input, not one for each pad.
    template <class F>
    void input(F const& f) {
        App::Lock hold(app->locks());
        app->undoBegin("Grid", app->undoKey(App::UndoInput::kKnob, 0), true);
        f();
        app->undoCommit();
    }
    // The length comes from the manual clock moving between press and release, so no real time
    // passes.
    void hold(int pad, std::uint32_t ms) {
        screen().pad(pad);
        clock.advanceMillis(ms);
        screen().padUp(pad);
    }
    FakeGridMain main;
};

TEST_F(GridScreen, PadsPlaceNotesWithHeldLengthsAndUndoTakesThemBack) {
    EXPECT_EQ(screen().id(), 21);
    std::deque<Sequence> const before = project->sequences;
    app->ui.padUi.lastVelocity = 90;
    input([&] {
        screen().softKey(2, false);  // page 2: steps 16..31
        hold(3, 500);
        hold(7, 500);
    });
    ASSERT_EQ(track().events.size(), 2u);
    // Page start 16 plus pad 3 gives step 19, and a 1/16 step is 240 ticks, so the note lands at
    // 4560.
    EXPECT_EQ(track().events[0].t, 19u * 240);
    EXPECT_EQ(track().events[1].t, 23u * 240);
    EXPECT_EQ(track().events[0].d, 960u);  // 500 ms at 120 BPM
    EXPECT_EQ(track().events[0].v, 90);
    EXPECT_EQ(nav().cursor, 23);
    input([&] { screen().pad(3); });  // removes its note
    ASSERT_EQ(track().events.size(), 1u);
    EXPECT_EQ(track().events[0].t, 23u * 240);

    // The cursor is put on step 23 explicitly because erase(true) copies the note found there.
    input([&] {
        nav().cursor = 23;
        screen().erase(true);  // copy it
        screen().pad(0);       // paste on the empty step 16
    });
    // The list keeps the order of insertion, not of time: the pasted note is second although its
    // tick, 3840, comes before 5520.
    ASSERT_EQ(track().events.size(), 2u);
    EXPECT_EQ(track().events[1].t, 16u * 240);
    // Three undos for three input calls: the paste, the removal, then both placed notes together.
    app->undo();
    app->undo();
    app->undo();
    EXPECT_EQ(project->sequences, before);
}

TEST_F(GridScreen, PickPageTapHoldAndTrackBanks) {
    // The screen is called directly, past the App's key handling, so the held flag and the press
    // time must be in place before softKey runs.
    auto press = [&] {
        app->ui.heldKeys.softKeyHeld[0] = true;
        app->ui.heldKeys.softKeyDownMs[0] = app->millis();
        screen().softKey(0, false);
    };
    auto release = [&] {
        app->ui.heldKeys.softKeyHeld[0] = false;
        screen().softKeyUp(0);
    };
    press();
    clock.advanceMillis(100);
    release();
    EXPECT_TRUE(screen().pickTracks);  // a short tap switches
    press();
    clock.advanceMillis(700);
    release();
    EXPECT_TRUE(screen().pickTracks);  // a long hold does not
    press();
    // Bank 7 is the last, so one step up wraps to 0, and the pad that follows reports bank 0.
    screen().pickBank = 7;
    EXPECT_TRUE(screen().bankStep(1));
    EXPECT_EQ(screen().pickBank, 0);
    screen().pad(4);
    ASSERT_EQ(main.picks.size(), 1u);
    EXPECT_EQ(main.picks[0], std::make_pair(0, 4));
    release();
    // While the key is held the pads pick and place nothing.
    EXPECT_TRUE(track().events.empty());
    screen().pickTracks = false;
    press();
    // Outside the track mode a pad picks the row, counted from the pad bank: 1 * 16 + 2 = 18.
    app->ui.padBank = 1;
    screen().pad(2);
    EXPECT_EQ(nav().row, 18);
    release();
}

TEST_F(GridScreen, GridFollowsTheMainScreenAndSwingTheProject) {
    EXPECT_EQ(nav().step(), 240u);
    // A time correct of 0 still needs a grid, so it falls back to the 240 ticks of 1/16.
    main.tc = 0;
    EXPECT_EQ(nav().step(), 240u);
    main.tc = 2;
    EXPECT_EQ(nav().step(), 320u);
    // 8 is the last setting: SHIFT with the key goes from 8 to 0, then to 1.
    main.tc = 8;
    app->ui.shiftHeld = true;
    screen().softKey(0, true);
    EXPECT_EQ(main.tc, 0);
    screen().softKey(0, true);
    EXPECT_EQ(main.tc, 1);
    app->project().tcSwing = 1.0f;  // 75 %
    EXPECT_FLOAT_EQ(nav().swing(), 1.0f);
    screen().main = nullptr;
    EXPECT_EQ(nav().step(), 240u);
    EXPECT_FLOAT_EQ(nav().swing(), 1.0f) << "swing is the project's, with or without the Main screen";
}

TEST_F(GridScreen, FollowShowsThePageOfThePlayPosition) {
    app->play.transportPlay();
    // Step 37 lies on the page of steps 32 to 47, so following has to move pageStart from 0 to 32.
    app->eng([](Engine& engine) { engine.sequencer().tick = 37 * 240 + 10; });
    screen().tick();
    EXPECT_EQ(nav().pageStart, 0);  // follow is off
    screen().softKey(2, true);
    ASSERT_TRUE(screen().follow);
    screen().tick();
    EXPECT_EQ(nav().pageStart, 32);
    EXPECT_TRUE(screen().animating());
    app->play.transportStop();
}

TEST_F(GridScreen, PickPageDrawsOnlyAfterAHoldOrAPad) {
    auto drawn = [&] {
        RecordingContext rc;
        juce::Graphics g(rc);
        screen().draw(g, 320, 240, false, false);
        return rc.findText("Tap a pad to select") != nullptr;
    };
    app->ui.heldKeys.softKeyHeld[0] = true;
    app->ui.heldKeys.softKeyDownMs[0] = app->millis();
    screen().softKey(0, false);
    // 200 ms is still a possible tap, so the page stays hidden; at 600 ms in total it counts as a
    // hold.
    clock.advanceMillis(200);
    EXPECT_FALSE(drawn());
    clock.advanceMillis(400);
    EXPECT_TRUE(drawn());
    EXPECT_FALSE(nav().frameValid);
    // The flag drops without a softKeyUp. tick must notice this by itself, or the pick page would
    // stay up after a release that never reached the screen.
    app->ui.heldKeys.softKeyHeld[0] = false;
    screen().tick();
    EXPECT_FALSE(screen().pickHeld);
    EXPECT_FALSE(drawn());
}

// The fixed seed makes a failing run repeatable. After every random action the whole visible grid
// is looked up again, and each note index must be -1 or less, or lie inside the current track's
// list.
TEST_F(GridScreen, RandomInputBetweenOutsideEditsStaysInsideTheLists) {
    std::mt19937 rng(5);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    for (int i = 0; i < 3000; ++i) {
        App::Lock hold(app->locks());
        switch (pick(14)) {
        case 0: screen().pad(pick(16)); break;
        case 1: screen().padUp(pick(16)); break;
        case 2: screen().encoder(pick(41) - 20); break;
        case 3: app->ui.shiftHeld = !app->ui.shiftHeld; break;
        case 4: screen().push(); break;
        case 5: screen().heldTurn(pick(31) - 15); (void)screen().heldLabel(); break;
        case 6: screen().erase(pick(2) == 0); break;
        case 7: screen().softKey(pick(3), pick(2) == 0); break;
        case 8: screen().knob({pick(4), 0, pick(128), pick(2) == 0}); break;
        case 9:  // recording or Step Edit adds notes behind the screen's back
            if (!seq().tracks.empty()) {
                NoteEvent n;
                // The range runs 500 ticks past the end of four bars, so some notes lie outside
                // the sequence.
                n.t = static_cast<std::uint32_t>(pick(4 * 3840 + 500));
                n.n = static_cast<std::uint16_t>(pick(4));
                seq().tracks[0].events.push_back(n);
            }
            break;
        case 10:  // an outside erase or a deleted track
            // A track with notes loses its first one three times in four. Otherwise a track is
            // deleted one time in three, or an empty one is added, so the list can run empty and
            // the other cases must check for that.
            if (!seq().tracks.empty() && !seq().tracks[0].events.empty() && pick(4) != 0)
                seq().tracks[0].events.erase(seq().tracks[0].events.begin());
            else if (!seq().tracks.empty() && pick(3) == 0)
                seq().tracks.erase(seq().tracks.begin());
            else
                seq().tracks.emplace_back();
            break;
        // Gives -1 to 2, so the index can be negative or past the last track.
        case 11: app->ui.currentTrack = pick(4) - 1; break;
        case 12: app->ui.currentSequenceId = pick(5) == 0 ? 999 : seqId(); break;
        case 13: {
            int lo = 0, hi = 0;
            screen().knobRange(pick(3), pick(2) == 0, lo, hi);
            // The sequence can shrink under the page on show: at 1/16 one bar has 16 steps, while
            // the fourth page starts at step 48.
            if (pick(10) == 0)
                seq().bars = static_cast<std::uint16_t>(1 + pick(4));
            break;
        }
        }
        GridNav& n = nav();
        n.beginFrame();
        for (int r = 0; r < 8; ++r)
            for (int s = 0; s < 16; ++s) {
                int const at = n.noteAt(n.rowTop + r, n.pageInUse() + s);
                if (at >= 0) {
                    ASSERT_NE(n.track(), nullptr);
                    ASSERT_LT(static_cast<std::size_t>(at), n.track()->events.size());
                }
            }
        // Drops the frame begun for this check, so the next action does not work from note
        // positions that an outside edit has since changed.
        n.frameValid = false;
    }
}

}  // namespace
}  // namespace orvl::test
