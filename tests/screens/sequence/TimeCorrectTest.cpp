/*
 * Runs timeCorrectTrack on small one-track projects and compares the ticks it leaves behind.
 * Fixture builds the project, a test corrects the track and then reads the ticks back in stored
 * order, which need not be time order. The swing algorithm lives outside the project, so whoever
 * sets it has to restore it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "screens/sequence/TimeCorrect.h"
#include "sequencer/TimeBase.h"

using namespace orvl;

namespace {

struct Fixture {
    Project project;
    Sequence* sequence = nullptr;

    explicit Fixture(std::vector<std::pair<std::uint32_t, int>> notes, ProgramType type = ProgramType::Drum) {
        Program& prog = project.addProgram("P", type);
        sequence = &project.addSequence("S");
        sequence->bars = 1;
        sequence->loopEnd = 1;
        Track& t = sequence->tracks.emplace_back();
        t.id = project.newId();
        t.program = prog.id;
        for (auto [tick, note] : notes) {
            NoteEvent e;
            e.t = tick;
            e.n = static_cast<std::uint16_t>(note);
            t.events.push_back(e);
        }
    }
    Track& track() { return sequence->tracks[0]; }
    std::vector<std::uint32_t> ticks() {
        std::vector<std::uint32_t> out;
        for (NoteEvent const& e : track().events)
            out.push_back(e.t);
        return out;
    }
    // An empty pad set restricts nothing: all notes of the track are corrected.
    void correct(TimeCorrectSettings s, std::bitset<128> pads = {}) {
        timeCorrectTrack(project, sequence, track(), s, pads);
    }
};

// exchange stores the new algorithm and hands back the former one, which the destructor restores
// so that later tests are unaffected.
struct SwingAlgorithm {
    explicit SwingAlgorithm(int v) : old(swingAlgorithmSetting().exchange(v)) {}
    ~SwingAlgorithm() { swingAlgorithmSetting().store(old); }
    int old;
};

}  // namespace

TEST(TimeCorrect, NotesMoveToTheGridTheLoopEndOrPartWay) {
    // Settings are grid, swing, strength and shift. Shift counts tens of ticks: -3 takes tick 0 to
    // -30, which wraps to 3810, and with grid 1 tick 500 snaps to 480 and gets 20 added. Swing
    // puts the odd line at its percentage of two 240-tick steps: 75 gives 360, and 54 gives 259.2,
    // stored as 260 or 250 depending on the algorithm.
    struct Case {
        char const* what;
        TimeCorrectSettings settings;
        int algorithm;
        std::uint32_t from, to;
    } const cases[] = {
        {"up to the grid", {3, 50, 100, 0}, 0, 130, 240},
        {"down to the grid", {3, 50, 100, 0}, 0, 110, 0},
        {"the loop end wraps", {3, 50, 100, 0}, 0, 3830, 0},
        {"half strength", {3, 50, 50, 0}, 0, 100, 50},
        {"swing 75", {3, 75, 100, 0}, 0, 250, 360},
        {"swing 54 to nearest", {3, 54, 100, 0}, 0, 250, 260},
        {"swing 54 rounded down", {3, 54, 100, 0}, 1, 250, 250},
        {"grid off shift back", {0, 50, 100, -3}, 0, 0, 3810},
        {"grid and shift", {1, 50, 100, 2}, 0, 500, 500},
        {"grid off no shift", {0, 50, 100, 0}, 0, 123, 123},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        SwingAlgorithm algorithm(c.algorithm);
        Fixture f({{c.from, 1}});
        f.correct(c.settings);
        EXPECT_EQ(f.ticks(), std::vector<std::uint32_t>{c.to});
    }
}

TEST(TimeCorrect, OwnTrackLengthAndNoSequence) {
    Fixture f({{3830, 1}, {7650, 2}});
    f.track().lenFollows = false;
    f.track().len = 7680;
    // 7650 snaps to 7680, the track's own end, and wraps to 0. 3840 lies inside that length and
    // stays, although the sequence has only one bar.
    f.correct({3, 50, 100, 0});
    EXPECT_EQ(f.ticks(), (std::vector<std::uint32_t>{3840, 0}));

    Fixture g({{20, 1}});
    // With no sequence to wrap in, 20 - 30 stops at 0.
    timeCorrectTrack(g.project, nullptr, g.track(), {0, 50, 100, -3}, {});
    EXPECT_EQ(g.ticks(), std::vector<std::uint32_t>{0});
}

TEST(TimeCorrect, ChosenPadsOnlyAndNotePrograms) {
    std::bitset<128> pads;
    pads.set(0);  // A01
    Fixture drum({{130, 0}, {130, 36}});
    drum.correct({3, 50, 100, 0}, pads);
    EXPECT_EQ(drum.ticks(), (std::vector<std::uint32_t>{240, 130}));

    // Pad 0 stands for note 0 in a drum program but for note 36 in a keygroup program, so the same
    // set moves the other note.
    Fixture keys({{130, 0}, {130, 36}}, ProgramType::Keygroup);
    keys.correct({3, 50, 100, 0}, pads);
    EXPECT_EQ(keys.ticks(), (std::vector<std::uint32_t>{130, 240}));
}

TEST(TimeCorrect, NotesLandingTogetherLeaveTheLaterOne) {
    Fixture f({{230, 5}, {1000, 6}, {250, 5}, {245, 7}});
    f.track().events[2].v = 99;
    // 230, 250 and 245 all snap to 240. Note 5 is then there twice and the event stored later
    // survives; note 7 shares only the tick and stays.
    f.correct({3, 50, 100, 0});
    ASSERT_EQ(f.ticks(), (std::vector<std::uint32_t>{960, 240, 240}));
    EXPECT_EQ(f.track().events[1].v, 99);
    EXPECT_EQ(f.track().events[2].n, 7);

    // Duplicates go even when nothing moves.
    Fixture same({{10, 1}, {10, 1}});
    same.correct({0, 50, 100, 0});
    EXPECT_EQ(same.ticks(), std::vector<std::uint32_t>{10});
}
