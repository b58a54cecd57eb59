#include "screens/sequence/SongNav.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace orvl {
namespace {

// Three sequences (4 bars at 120, 2 bars, 1 bar of 3/4) and song slot 0 shown.
struct SongNavTest : ::testing::Test {
    Project project;
    SongNav nav{project};
    std::vector<std::uint32_t> ids;

    void SetUp() override {
        project.bpm = 120;
        for (auto [bars, num] : {std::pair{4, 4}, std::pair{2, 4}, std::pair{1, 3}}) {
            Sequence& s = project.addSequence("S" + std::to_string(ids.size() + 1));
            s.bars = static_cast<std::uint16_t>(bars);
            s.num = static_cast<std::uint8_t>(num);
            ids.push_back(s.id);
        }
    }
    Song& song() { return project.songs[0]; }
    void steps(int count, std::uint16_t rep = 1) {
        for (int i = 0; i < count; ++i)
            song().steps.push_back({ids[static_cast<std::size_t>(i) % ids.size()], rep});
    }
    std::tuple<bool, int, int> loop() { return {song().loop, song().loopFirst, song().loopLast}; }
    void focusOnStep(int k) { nav.focus = 2 * k + 1; }
};

TEST_F(SongNavTest, ShownSlotFallsBackToTheFirstUsedSong) {
    nav.songIndex = 40;
    EXPECT_EQ(nav.song(), 31);  // all empty: the wanted one, clamped
    EXPECT_EQ(songDisplayName(project, nav.song()), "Song 32");
    project.songs[3].name = "Verse";
    project.songs[7].steps.push_back({ids[0], 1});
    nav.songIndex = 0;
    EXPECT_EQ(nav.song(), 3);
    nav.songIndex = 7;
    EXPECT_EQ(nav.song(), 7);
    EXPECT_EQ(songDisplayName(project, 3), "Verse");
    EXPECT_EQ(songDisplayName(project, 7), "Song 08");
}

TEST_F(SongNavTest, FocusPlacesAndSequenceLookup) {
    steps(2);
    song().steps.push_back({999, 1});
    struct Case {
        int focus, step;
    } const cases[] = {{0, -1}, {1, 0}, {2, 0}, {5, 2}, {6, 2}, {7, -1}, {50, -1}, {-3, -1}};
    for (Case const& c : cases) {
        nav.focus = c.focus;
        EXPECT_EQ(nav.focusStep(), c.step) << c.focus;
    }
    EXPECT_EQ(nav.seqIndexOf(1), 1);
    EXPECT_EQ(nav.seqIndexOf(2), -1);  // no such sequence
    EXPECT_EQ(nav.seqIndexOf(3), -1);
    EXPECT_EQ(nav.seqIndexOf(-1), -1);
}

TEST_F(SongNavTest, LoopKeyWalksItsCycles) {
    using L = std::tuple<bool, int, int>;
    struct Case {
        char const* what;
        bool on;
        int first, last, step;
        std::vector<L> walk;
    } const cases[] = {
        {"off", false, 0, -1, 2, {{true, 2, -1}, {true, 2, 2}, {false, 0, -1}, {true, 2, -1}}},
        {"stretch", true, 1, 3, 4, {{true, 1, 4}, {true, 4, -1}, {true, 4, 4}, {true, 1, 3}}},
        {"on its start", true, 1, 3, 1, {{true, 1, 1}, {false, 0, -1}, {true, 1, 3}, {true, 1, 1}}},
        {"on its end", true, 1, 3, 3, {{true, 3, -1}, {true, 3, 3}, {true, 1, -1}, {true, 1, 3}}},
        {"before it", true, 2, 3, 0, {{true, 0, 3}, {true, 0, 0}, {true, 2, 3}}},
        {"end before start", true, 3, 1, 4, {{true, 3, 4}, {true, 4, -1}, {true, 4, 4}, {true, 3, -1}}},
    };
    for (Case const& c : cases) {
        song() = Song{};
        steps(5);
        song().loop = c.on;
        song().loopFirst = c.first;
        song().loopLast = c.last;
        nav.loopBase = {};
        focusOnStep(c.step);
        for (std::size_t i = 0; i < c.walk.size(); ++i) {
            nav.loopButton();
            EXPECT_EQ(loop(), c.walk[i]) << c.what << " press " << i + 1;
        }
    }
}

TEST_F(SongNavTest, LoopCycleRestartsWhenTheLoopChangedElsewhere) {
    steps(5);
    focusOnStep(2);
    nav.loopButton();  // 2..last
    song().loopFirst = 0;
    song().loopLast = 1;  // an undo, say
    nav.loopButton();     // k neither, from 0 < 2: stretch to 2
    EXPECT_EQ(loop(), std::make_tuple(true, 0, 2));
}

TEST_F(SongNavTest, LoopKeyOnTheSongTogglesAndOnTheEndDoesNothing) {
    steps(4);
    song().loop = true;
    song().loopFirst = 1;
    song().loopLast = 2;
    nav.focus = 0;
    nav.loopButton();
    EXPECT_EQ(loop(), std::make_tuple(false, 1, 2));
    nav.loopButton();
    EXPECT_EQ(loop(), std::make_tuple(true, 0, -1));
    nav.focus = nav.endPlace();
    nav.loopButton();
    EXPECT_EQ(loop(), std::make_tuple(true, 0, -1));
}

TEST_F(SongNavTest, InsertAndEraseKeepTheLoopRange) {
    struct Case {
        char const* what;
        bool insert;
        int col;  // insert position or erased step
        int first, last;
        std::tuple<bool, int, int> after;
    } const cases[] = {
        {"insert before", true, 1, 2, 3, {true, 3, 4}},
        {"insert at start", true, 2, 2, 3, {true, 3, 4}},
        {"insert inside", true, 3, 2, 3, {true, 2, 4}},
        {"insert after", true, 5, 2, 3, {true, 2, 3}},
        {"insert before, to end", true, 0, 2, -1, {true, 3, -1}},
        {"erase first", false, 2, 2, 3, {false, 0, -1}},
        {"erase last", false, 3, 2, 3, {true, 2, -1}},
        {"erase before", false, 0, 2, 3, {true, 1, 2}},
        {"erase after", false, 4, 2, 3, {true, 2, 3}},
    };
    for (Case const& c : cases) {
        song() = Song{};
        steps(5);
        song().loop = true;
        song().loopFirst = c.first;
        song().loopLast = c.last;
        if (c.insert) {
            nav.insertAt(c.col, {ids[0], 1});
            EXPECT_EQ(nav.stepCount(), 6) << c.what;
        } else {
            focusOnStep(c.col);
            nav.eraseStep();
            EXPECT_EQ(nav.stepCount(), 4) << c.what;
        }
        EXPECT_EQ(loop(), c.after) << c.what;
    }
}

TEST_F(SongNavTest, EraseKeepsTheKindOfPlaceOrMovesToTheEnd) {
    steps(3);
    nav.focus = 4;  // repeats of step 1
    nav.eraseStep();
    EXPECT_EQ(nav.focus, 4);
    EXPECT_EQ(nav.steps()[1].seq, ids[2]);
    nav.focus = 3;  // sequence of the last step
    nav.eraseStep();
    EXPECT_EQ(nav.focus, 3);  // the end place of two... now one step left
    EXPECT_EQ(nav.focus, nav.endPlace());
    nav.focus = 0;
    nav.eraseStep();
    EXPECT_EQ(nav.stepCount(), 1);
    // A first insert into an empty song leaves a stale loop alone.
    song() = Song{};
    song().loop = true;
    song().loopFirst = 0;
    song().loopLast = 0;
    nav.insertAt(0, {ids[0], 1});
    EXPECT_EQ(loop(), std::make_tuple(true, 0, 0));
}

TEST_F(SongNavTest, TotalSecondsFollowsTempoRules) {
    Sequence& four = project.sequences[0];
    struct Case {
        char const* what;
        std::vector<SongStep> steps;
        bool oneTempo, master;
        double seqBpm, changeBpm;
        double seconds;
    } const cases[] = {
        {"two passes", {{ids[0], 2}}, false, false, 0, 0, 16.0},
        {"own tempo", {{ids[0], 1}}, false, false, 60, 0, 16.0},
        {"tempo change at bar 3", {{ids[0], 1}}, false, false, 0, 60, 4.0 + 8.0},
        {"master ignores changes", {{ids[0], 1}}, false, true, 60, 60, 8.0},
        {"one tempo from the first step", {{ids[1], 1}, {ids[0], 1}}, true, false, 60, 60, 8.0 + 16.0},
        {"one tempo past a missing sequence", {{999, 2}, {ids[1], 1}, {ids[0], 1}}, true, false, 60, 60, 8.0 + 16.0},
        {"hold counts once", {{ids[0], SongStep::kHold}}, false, false, 0, 0, 8.0},
        {"end first", {{ids[0], 0}, {ids[0], 3}}, false, false, 0, 0, 0.0},
        {"missing sequence", {{999, 4}, {ids[2], 1}}, false, false, 0, 0, 1.5},
    };
    for (Case const& c : cases) {
        song() = Song{};
        song().steps = c.steps;
        song().ignoreTempo = c.oneTempo;
        project.bpmIsMaster = c.master;
        four.bpm = c.seqBpm;
        project.sequences[1].bpm = c.oneTempo ? 60 : 0;
        four.tempo = {};
        if (c.changeBpm > 0)
            four.setTempoChange(2 * 3840, c.changeBpm);
        EXPECT_DOUBLE_EQ(nav.totalSeconds(), c.seconds) << c.what;
    }
}

TEST_F(SongNavTest, NowTextCountsBarsOfEarlierStepsAndPasses) {
    song().steps = {{ids[0], 2}, {999, 3}, {ids[2], SongStep::kHold}, {ids[1], 1}};
    struct Case {
        int step, pass;
        unsigned tick;
        char const* text;
    } const cases[] = {
        {0, 1, 0, "001.01.00"},
        {0, 2, 0, "005.01.00"},
        {0, 1, 3840 + 960 + 250, "002.02.25"},
        {2, 1, 1920, "009.03.00"},  // 3/4: beats of 960
        {3, 1, 0, "010.01.00"},
        {1, 1, 3840, "010.01.00"},  // missing: the project's 4/4
        {9, 1, 0, "012.01.00"},
        {-2, 1, 500, "001.01.00"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(nav.nowText(c.step, c.pass, c.tick), c.text) << c.step << " " << c.tick;
    EXPECT_EQ(nav.totalBars(), 4 * 2 + 1 + 2);
}

TEST_F(SongNavTest, NamesOfNewAndCopiedSongs) {
    steps(1);
    EXPECT_EQ(nav.uniqueSongName("Song 01", -1), "Song 01 2");
    project.songs[4].name = "Song 01 2";
    EXPECT_EQ(nav.uniqueSongName("song 01", -1), "song 01 3");
    EXPECT_EQ(nav.uniqueSongName("song 01", 4), "song 01 2");
    std::string const longName(300, 'x');
    EXPECT_EQ(nav.uniqueSongName(longName, -1).size(), 251u);

    ASSERT_TRUE(nav.addSong());
    EXPECT_EQ(song().name, "Song 01");  // named on the way
    EXPECT_EQ(nav.songIndex, 1);
    EXPECT_EQ(project.songs[1].name, "Song 02");
    EXPECT_TRUE(nav.nameShownElsewhere("SONG 02", 0));
    EXPECT_FALSE(nav.nameShownElsewhere("Song 02", 1));

    for (Song& s : project.songs)
        if (songEmpty(s))
            s.steps.push_back({ids[0], 1});
    project.songs[1].steps.push_back({ids[1], 1});
    project.songs[1].name = "(unnamed)";
    nav.songIndex = 1;
    std::vector<Song> const before = project.songs;
    EXPECT_FALSE(nav.addSong());
    EXPECT_EQ(project.songs[1].name, "Song 02");
    project.songs[1].name = "(unnamed)";
    EXPECT_EQ(project.songs, before);
}

TEST_F(SongNavTest, LoopMarksOfTheGutter) {
    struct Case {
        int steps, first, last;
        std::vector<int> marks;
        bool endMark;
    } const cases[] = {
        {1, 0, 0, {3}, false},
        {4, 1, -1, {-1, 1, 0, 0}, true},
        {4, 1, 2, {-1, 1, 2, -1}, false},
        {4, 2, 1, {-1, -1, 1, 0}, true},  // an end before the start runs to the end
        {3, 9, -1, {-1, -1, 1}, true},
    };
    for (Case const& c : cases) {
        song() = Song{};
        steps(c.steps);
        song().loop = true;
        song().loopFirst = c.first;
        song().loopLast = c.last;
        for (int k = 0; k < c.steps; ++k)
            EXPECT_EQ(nav.loopMarkOf(k), c.marks[static_cast<std::size_t>(k)]) << c.first << ".." << c.last << " step " << k;
        EXPECT_EQ(nav.loopRunsToEnd(), c.endMark);
    }
}

}  // namespace
}  // namespace orvl
