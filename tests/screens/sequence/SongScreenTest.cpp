// The Song screen's own keys over the fake host: the pads insert steps, the
// encoder's song, sequence and repeat turns, INSERT.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "../FakeScreenHost.h"
#include "plugins/NewProject.h"
#include "screens/sequence/SongScreen.h"

namespace orvl::test {
namespace {

// Three sequences: "Seq", "Two" and "Three", and the new project's empty songs.
class SongScreenKeys : public ::testing::Test {
protected:
    // The screen is made last, so its constructor already finds the project and the sequence id in
    // the host. s is still read after two more sequences were added; they are kept in a deque,
    // where adding at the end leaves references valid.
    SongScreenKeys() {
        host.projectValue = newProject();
        Sequence& s = host.projectValue.addSequence("Seq");
        s.tracks.emplace_back();
        host.projectValue.addSequence("Two").bars = 2;
        host.projectValue.addSequence("Three").bars = 1;
        host.sequenceId = s.id;
        screen = std::make_unique<SongScreenA>(host);
    }
    SongNav& nav() { return screen->nav; }
    Song& song() { return host.projectValue.songs[static_cast<std::size_t>(nav().song())]; }
    std::uint32_t idOf(int i) { return host.projectValue.sequences[static_cast<std::size_t>(i)].id; }

    FakeScreenHost host;
    std::unique_ptr<SongScreenA> screen;
};

TEST_F(SongScreenKeys, PadsInsertBeforeTheFocusedStepAndFocusFollows) {
    song().steps = {{idOf(0), 1}, {idOf(1), 1}, {idOf(2), 1}};
    // Place 0 is the song, and step i has place 2i+1 for its sequence and 2i+2 for its repeats, so
    // this is place 4. The insert pushes that step to index 2 and its repeats to place 6.
    nav().focus = 2 * 1 + 2;  // repeats of step 1
    screen->pad(2);
    ASSERT_EQ(song().steps.size(), 4u);
    EXPECT_EQ(song().steps[1].seq, idOf(2));
    EXPECT_EQ(nav().focus, 2 * 2 + 2);  // the old step, now at 2
    nav().focus = nav().endPlace();
    screen->pad(0);
    EXPECT_EQ(nav().focus, nav().endPlace());
    EXPECT_EQ(song().steps.size(), 5u);
}

TEST_F(SongScreenKeys, EncoderTurnsRepeatsSequencesAndSongs) {
    song().steps = {{idOf(0), 99}};
    nav().focus = 2;
    struct Case {
        int turn;
        std::uint16_t rep;
    } const walk[] = {{1, SongStep::kHold}, {5, SongStep::kHold}, {-1, 99}, {-200, SongStep::kEnd}, {3, 3}};
    // The turns add up from case to case. The range is kEnd, 1 to 99, kHold and stops at both
    // ends: 99 goes up to kHold and stays there, one back is 99, 200 back is kEnd, three up is 3.
    for (Case const& c : walk) {
        screen->encoder(c.turn);
        EXPECT_EQ(song().steps[0].rep, c.rep) << c.turn;
    }
    nav().focus = 1;
    screen->encoder(1);
    EXPECT_EQ(song().steps[0].seq, idOf(1));
    // A turn past the last sequence stops there and does not wrap round.
    screen->encoder(50);
    EXPECT_EQ(song().steps[0].seq, idOf(2));

    host.projectValue.songs[5].steps = {{idOf(0), 1}};
    host.projectValue.songs[9].steps = {{idOf(0), 1}};
    // Songs without steps are skipped: from 0 the stops are 5 and 9, so turns of 3 and of 5 both
    // end at 9.
    for (int turn : {3, 5}) {
        nav().songIndex = 0;
        nav().focus = 0;
        screen->encoder(turn);
        EXPECT_EQ(nav().song(), 9) << turn;
    }
    screen->encoder(-1);
    EXPECT_EQ(nav().song(), 5);
    screen->shiftEncoder(100);
    EXPECT_EQ(nav().focus, nav().endPlace());
}

TEST_F(SongScreenKeys, InsertCopiesTheFocusedStepOrAppends) {
    song().steps = {{idOf(1), SongStep::kEnd}};
    nav().focus = 2;
    screen->softKey(1, false);
    ASSERT_EQ(song().steps.size(), 2u);
    // The copy goes in front with one repeat, not the kEnd of its source; the focus stays on the
    // old step's repeats, now at place 4.
    EXPECT_EQ(song().steps[0], (SongStep{idOf(1), 1}));
    EXPECT_EQ(nav().focus, 4);
    nav().focus = nav().endPlace();
    screen->softKey(1, false);
    EXPECT_EQ(song().steps.back(), (SongStep{idOf(1), 1}));
    EXPECT_EQ(nav().focus, nav().endPlace());
    screen->softKey(0, false);
    EXPECT_TRUE(song().ignoreTempo);
}

}  // namespace
}  // namespace orvl::test
