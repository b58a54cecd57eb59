// Grid Edit's own keys over the fake host: a tap's length at the tempo, the
// row turn, nudging and copy mode.

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "../FakeScreenHost.h"
#include "screens/sequence/GridScreen.h"

namespace orvl::test {
namespace {

// Stands in for the main screen with just enough state for the grid: swing rises by 4 and returns
// to 50 once it has reached 75 or more, each track pick succeeds, and the track cells are blank.
struct FakeGridMain final : GridEditMain {
    int tc = 3;
    int swingPct = 50;
    int timeCorrect() const override { return tc; }
    void setTimeCorrect(int v) override { tc = v; }
    void cycleSwing(int) override { swingPct = swingPct >= 75 ? 50 : swingPct + 4; }
    bool pickTrack(int, int) override { return true; }
    std::array<GridCell, 16> trackCells(int) const override { return {}; }
};

// A drum track on a sequence of 4 bars (64 steps at 1/16), at 120 BPM.
class GridScreenKeys : public ::testing::Test {
protected:
    // The screen finds its track through the host's sequence id and track number, so both must be
    // set before a key is sent. The sequence is made in the host's own project, and track() looks
    // it up again on each call.
    GridScreenKeys() {
        Program& kit = host.projectValue.addProgram("Kit", ProgramType::Drum);
        Sequence& s = host.projectValue.addSequence("Seq");
        s.bars = 4;
        s.tracks.emplace_back().program = kit.id;
        host.sequenceId = s.id;
        host.track = 0;
        screen.main = &main;
    }
    Track& track() { return host.projectValue.findSequence(host.sequenceId)->tracks[0]; }
    GridNav& nav() { return screen.nav; }
    // Moves the fake clock between press and release, so a tap's length is exact and no real time
    // passes.
    void hold(int pad, std::uint32_t ms) {
        screen.pad(pad);
        host.nowMs += ms;
        screen.padUp(pad);
    }

    // The order matters: screen is built from host and keeps a pointer to main, so both are
    // declared first and destroyed after it.
    FakeScreenHost host;
    FakeGridMain main;
    GridScreenA screen{host};
};

TEST_F(GridScreenKeys, TapLengthFollowsTempo) {
    host.bpm = 60;
    hold(0, 10);
    ASSERT_EQ(track().events.size(), 1u);
    // At 60 BPM a beat of 960 ticks lasts one second, so 10 ms are 9.6 ticks, rounded to 10.
    EXPECT_EQ(track().events[0].d, 10u);
}

TEST_F(GridScreenKeys, RowTurnsKeygroupRowsAndBankJumps) {
    host.shift = true;
    struct Case {
        int turn, row;
    } const cases[] = {{25, 2}, {3, 3}, {-1, 2}, {-40, 0}, {1000, 100}};
    for (Case const& c : cases) {
        screen.encoder(c.turn);
        EXPECT_EQ(nav().row, c.row) << c.turn;
    }
    // Eight rows are visible, so the view scrolls just far enough to have row 100 last: 100 - 7.
    EXPECT_EQ(nav().rowTop, 93);
    EXPECT_EQ(nav().rowNote(100), 100);  // a drum track: rows are pads
    Program& keys = host.projectValue.addProgram("Keys", ProgramType::Keygroup);
    track().program = keys.id;
    // Keygroup rows start at note 36 and wrap at 128: 36 + 100 = 136 gives 8.
    EXPECT_EQ(nav().rowNote(100), 8);
    EXPECT_EQ(nav().rowNote(0), 36);
    host.shift = false;
    host.bank = 5;
    screen.padBank();
    // A bank jump goes to the bank's first pad, 5 * 16, and puts it at the top of the view.
    EXPECT_EQ(nav().row, 80);
    EXPECT_EQ(nav().rowTop, 80);
}

TEST_F(GridScreenKeys, NudgeStopsAtTheLimitAndRefusesLandingOnTheSameNote) {
    screen.pad(1);  // step 1 at 240
    screen.padUp(1);
    // A nudge unit is 10 ticks and the limit is 11 units either way. That stays below half of the
    // 240 tick step, so a nudged note still snaps to its own cell.
    EXPECT_TRUE(screen.heldTurn(50));
    EXPECT_EQ(track().events[0].t, 240u + 110);
    EXPECT_EQ(screen.heldLabel(), "Nudge: +11");
    screen.heldTurn(-100);
    EXPECT_EQ(track().events[0].t, 240u - 110);
    EXPECT_EQ(screen.heldLabel(), "Nudge: -11");
    NoteEvent other = track().events[0];
    // The held note is at 130, so one unit would put it on 140, exactly where this copy with the
    // same note number lies.
    other.t = 240 - 100;
    track().events.push_back(other);
    nav().selection = 0;
    screen.heldTurn(1);
    EXPECT_EQ(track().events[0].t, 240u - 110);  // refused
}

TEST_F(GridScreenKeys, CopyModeLeavesItsOwnCellAndErasesOthers) {
    NoteEvent n;
    n.t = 480;
    n.n = 0;
    n.d = 240;
    NoteEvent m = n;
    m.t = 960;
    track().events = {n, m};
    nav().cursor = 2;
    // Copy mode needs a note under the cursor: tick 480 is step 2, so the first note becomes the
    // clip. The second one, at 960, is on pad 4.
    screen.erase(true);
    ASSERT_TRUE(nav().clip);
    screen.pad(2);  // its own cell
    EXPECT_EQ(track().events.size(), 2u);
    screen.pad(4);  // another note: erased
    EXPECT_EQ(track().events.size(), 1u);
    screen.encoder(3);  // frozen
    EXPECT_EQ(nav().cursor, 2);
    screen.softKey(0, false);
    EXPECT_FALSE(nav().clip);
    nav().cursor = 9;
    screen.erase(true);  // an empty cell: no copy mode
    EXPECT_FALSE(nav().clip);
}

// The pads on a sequence of 2 bars (32 steps at 1/16), on the first row.
class GridLeds : public GridScreenKeys {
protected:
    // The base constructor has already made a sequence of 4 bars; this cuts it to 2, so the last
    // page starts at step 16.
    GridLeds() {
        host.projectValue.findSequence(host.sequenceId)->bars = 2;
        screen.nav.row = 0;
    }
    void noteAt(int step) {
        NoteEvent n;
        n.t = static_cast<std::uint32_t>(step * 240);
        // Takes the number from the row itself, so the note is on the row the pads show whatever
        // the program's mapping.
        n.n = screen.nav.rowNote(0);
        n.d = 120;
        track().events.push_back(n);
    }
    std::array<PadColor, 16> lit() {
        std::array<PadColor, 16> out{};
        EXPECT_TRUE(screen.padPicture(out, 0));
        return out;
    }
    // Dim blue is blue at 40 %: 90 gives 36 and 255 gives 102.
    static constexpr PadColor kBlue{0, 90, 255}, kDimBlue{0, 36, 102}, kOrange{255, 119, 0}, kWhite{255, 255, 255},
        kOff{0, 0, 0};
};

TEST_F(GridLeds, StepsOfThePageWithThePlayingStepAndTheEntryMark) {
    noteAt(1);
    // Step 17 is pad 1 of the second page, so both pages give the same picture and one expected
    // array serves for both.
    noteAt(17);
    std::array<PadColor, 16> want{};
    want.fill(kOff);
    want[1] = kDimBlue;
    EXPECT_EQ(lit(), want);
    // Playing: step 1 holds a note (blue), step 3 none (white).
    host.engineStatus.state = 1;
    host.engineStatus.position = 240;
    want[1] = kBlue;
    EXPECT_EQ(lit(), want);
    host.engineStatus.position = 3 * 240;
    want[1] = kDimBlue;
    want[3] = kWhite;
    EXPECT_EQ(lit(), want);
    host.engineStatus.state = 0;
    want[3] = kOff;
    // The second page, also for a scroll position past the last page.
    for (int start : {16, 20, 48}) {
        SCOPED_TRACE(start);
        screen.nav.pageStart = start;
        want[1] = kDimBlue;
        EXPECT_EQ(lit(), want);
    }
    screen.nav.pageStart = 0;
    // The copy mark: its step orange on its row.
    NoteEvent copied = std::as_const(track().events)[0];
    screen.nav.clip = copied;
    screen.nav.clipStep = 5;
    want[5] = kOrange;
    EXPECT_EQ(lit(), want);
    screen.nav.clip.reset();
}

TEST_F(GridLeds, TheHeldFirstKeyShowsThePickPageOnceLate) {
    SampleAudio a;
    a.channels = 1;
    a.data.assign(64, 0.1f);
    std::uint32_t const id = registerSample(host.projectValue, host.poolValue, std::move(a), "S");
    Program& kit = *host.projectValue.findProgram(track().program);
    for (int p : {0, 2})
        kit.pads[static_cast<std::size_t>(p)].layers.emplace_back().sample = id;
    host.nowMs = 0;  // the fake host's soft keys went down at 0
    // The key works as a tap or a hold, and only time tells which. Until then the pads keep
    // showing the steps, all dark here because the track has no notes.
    screen.softKey(0, false);
    std::array<PadColor, 16> want{};
    want.fill(kOff);
    EXPECT_EQ(lit(), want);  // not yet: it may be a tap
    host.nowMs = 500;
    std::array<PadColor, 16> const page = lit();
    std::array<GridCell, 16> const cells = screen.pickCells();
    for (int i = 0; i < 16; ++i) {
        GridCell const& c = cells[static_cast<std::size_t>(i)];
        // A lit cell wins over a labelled one, and one with neither is off. Pad 1 has no layer but
        // is still dim blue, so the label decides and not a sample.
        EXPECT_EQ(page[static_cast<std::size_t>(i)], c.lit ? kBlue : !c.label.empty() ? kDimBlue : kOff) << i;
    }
    EXPECT_EQ(page[0], kBlue) << "the current row";
    EXPECT_EQ(page[1], kDimBlue);
    // Letting go ends the pick page at once and the steps return.
    screen.softKeyUp(0);
    EXPECT_EQ(lit(), want);
}

}  // namespace
}  // namespace orvl::test
