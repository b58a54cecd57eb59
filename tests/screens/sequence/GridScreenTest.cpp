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

struct FakeGridMain final : GridEditMain {
    int tc = 3;
    int swingPct = 50;
    int timeCorrect() const override { return tc; }
    void setTimeCorrect(int v) override { tc = v; }
    int swing() const override { return swingPct; }
    void cycleSwing(int) override { swingPct = swingPct >= 75 ? 50 : swingPct + 4; }
    bool pickTrack(int, int) override { return true; }
    std::array<GridCell, 16> trackCells(int) const override { return {}; }
};

// A drum track on a sequence of 4 bars (64 steps at 1/16), at 120 BPM.
class GridScreenKeys : public ::testing::Test {
protected:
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
    void hold(int pad, std::uint32_t ms) {
        screen.pad(pad, host);
        host.nowMs += ms;
        screen.padUp(pad, host);
    }

    FakeScreenHost host;
    FakeGridMain main;
    GridScreenA screen{host};
};

TEST_F(GridScreenKeys, TapLengthFollowsTempo) {
    host.bpm = 60;
    hold(0, 10);
    ASSERT_EQ(track().events.size(), 1u);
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
    EXPECT_EQ(nav().rowTop, 93);
    EXPECT_EQ(nav().rowNote(100), 100);  // a drum track: rows are pads
    Program& keys = host.projectValue.addProgram("Keys", ProgramType::Keygroup);
    track().program = keys.id;
    EXPECT_EQ(nav().rowNote(100), 8);
    EXPECT_EQ(nav().rowNote(0), 36);
    host.shift = false;
    host.bank = 5;
    screen.padBank(host);
    EXPECT_EQ(nav().row, 80);
    EXPECT_EQ(nav().rowTop, 80);
}

TEST_F(GridScreenKeys, NudgeStopsAtTheLimitAndRefusesLandingOnTheSameNote) {
    screen.pad(1, host);  // step 1 at 240
    screen.padUp(1, host);
    EXPECT_TRUE(screen.heldTurn(50, host));
    EXPECT_EQ(track().events[0].t, 240u + 110);
    EXPECT_EQ(screen.heldLabel(), "Nudge: +11");
    screen.heldTurn(-100, host);
    EXPECT_EQ(track().events[0].t, 240u - 110);
    EXPECT_EQ(screen.heldLabel(), "Nudge: -11");
    NoteEvent other = track().events[0];
    other.t = 240 - 100;
    track().events.push_back(other);
    nav().selection = 0;
    screen.heldTurn(1, host);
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
    screen.erase(true, host);
    ASSERT_TRUE(nav().clip);
    screen.pad(2, host);  // its own cell
    EXPECT_EQ(track().events.size(), 2u);
    screen.pad(4, host);  // another note: erased
    EXPECT_EQ(track().events.size(), 1u);
    screen.encoder(3);  // frozen
    EXPECT_EQ(nav().cursor, 2);
    screen.softKey(0, false, host);
    EXPECT_FALSE(nav().clip);
    nav().cursor = 9;
    screen.erase(true, host);  // an empty cell: no copy mode
    EXPECT_FALSE(nav().clip);
}

}  // namespace
}  // namespace orvl::test
