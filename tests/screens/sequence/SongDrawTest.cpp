// The Song screen's picture read back through a recording context, and whole
// frames against PNG goldens.
//
// Remake the goldens after a deliberate change to the look, then look at them:
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/sequence/orvl_test_screens_sequence --gtest_filter='SongDraw*'

#include "screens/sequence/SongDraw.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "RecordingContext.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"
#include "ui/Touch.h"
#include "Golden.h"

namespace orvl {
namespace {

using test::matchesGolden;

using test::DrawOp;

struct SongDrawTest : ::testing::Test {
    Project project;
    SongNav nav{project};
    std::vector<std::uint32_t> ids;

    void SetUp() override {
        touch::drawn() = {};
        project.bpm = 120;
        for (char const* name : {"Intro", "Verse", "Chorus"}) {
            Sequence& s = project.addSequence(name);
            s.bars = static_cast<std::uint16_t>(2 * (ids.size() + 1));
            ids.push_back(s.id);
        }
    }
    Song& song() { return project.songs[0]; }
    test::RecordingContext record(SongPlayState const& state = {}, bool shift = false) {
        test::RecordingContext rc;
        juce::Graphics g(rc);
        drawSong(g, nav, state, 320, 240, false, shift);
        return rc;
    }
    static bool hasText(test::RecordingContext const& rc, std::string const& s) {
        for (DrawOp const& op : rc.texts())
            if (op.text == s)
                return true;
        return false;
    }
    // Paths drawn in the loop gutter of the row at y.
    static int gutterPaths(test::RecordingContext const& rc, int y) {
        int count = 0;
        for (DrawOp const& op : rc.ofKind(DrawOp::Kind::path))
            count += op.bounds.getX() >= 8 && op.bounds.getRight() <= 26 && op.bounds.getY() >= y - 1 &&
                     op.bounds.getBottom() <= y + 27;
        return count;
    }
};

TEST_F(SongDrawTest, EmptySongShowsOnlyTheEndRowWithNoLength) {
    test::RecordingContext const rc = record();
    EXPECT_NE(rc.findText("End of Song"), nullptr);
    EXPECT_NE(rc.findText("0 bars · 0:00"), nullptr);
    EXPECT_NE(rc.findText("Song 01"), nullptr);
    EXPECT_NE(rc.findText("001.01.00"), nullptr);
    EXPECT_NE(rc.findText("STEP TEMPO"), nullptr);
    EXPECT_FALSE(hasText(rc, "01"));
}

TEST_F(SongDrawTest, StepRowsShowSequenceRepeatsAndBars) {
    song().steps = {{ids[0], 2}, {999, 1}, {ids[1], SongStep::kHold}, {ids[2], 0}};
    test::RecordingContext const rc = record();
    for (char const* text : {"01", "1 Intro", "2x", "None", "0b", "HOLD", "END", "3 Chorus", "6b"})
        EXPECT_NE(rc.findText(text), nullptr) << text;
    EXPECT_NE(rc.findText("8 bars · 0:16"), nullptr);  // the END step and after are not counted

    SongPlayState playing;
    playing.playing = true;
    playing.song = 0;
    playing.step = 0;
    playing.pass = 2;
    playing.repeats = 4;
    playing.tick = 3840;
    test::RecordingContext const now = record(playing);
    EXPECT_NE(now.findText("2/4"), nullptr);
    EXPECT_NE(now.findText("▶01"), nullptr);
    EXPECT_NE(now.findText("004.01.00"), nullptr);  // pass 2 of a 2-bar sequence, bar 2
    EXPECT_NE(now.findText("NEXT"), nullptr);
    playing.step = 2;
    playing.pass = 1;
    playing.repeats = SongStep::kHold;
    EXPECT_NE(record(playing).findText("1/HOLD"), nullptr);
    playing.song = 5;  // another song plays: no playing row here
    EXPECT_EQ(record(playing).findText("1/HOLD"), nullptr);
}

TEST_F(SongDrawTest, ListScrollsToKeepTheFocusSecondFromTheBottom) {
    for (int i = 0; i < 20; ++i)
        song().steps.push_back({ids[0], 1});
    nav.focus = 2 * 10 + 1;
    test::RecordingContext const rc = record();
    EXPECT_FALSE(hasText(rc, "05"));
    for (char const* n : {"06", "12"})
        EXPECT_NE(rc.findText(n), nullptr) << n;
    EXPECT_FALSE(hasText(rc, "13"));
    EXPECT_EQ(songFirstRow(10, 21, 7), 5);
    EXPECT_EQ(songFirstRow(20, 21, 7), 14);  // the end row at the bottom
    EXPECT_EQ(songFirstRow(0, 3, 7), 0);
    // The scroll bar is drawn at the right edge.
    bool bar = false;
    for (DrawOp const& op : rc.ofKind(DrawOp::Kind::rect))
        bar = bar || (op.bounds.getX() >= 316 && op.bounds.getY() >= 54 && op.bounds.getHeight() < 182);
    EXPECT_TRUE(bar);
}

TEST_F(SongDrawTest, LoopMarksInTheGutter) {
    song().steps = {{ids[0], 1}, {ids[1], 1}, {ids[2], 1}};
    song().loop = true;
    song().loopFirst = 1;
    song().loopLast = -1;
    test::RecordingContext const rc = record();
    EXPECT_EQ(gutterPaths(rc, 54), 0);       // before the loop
    EXPECT_EQ(gutterPaths(rc, 80), 2);       // start: the path and its arrow
    EXPECT_EQ(gutterPaths(rc, 54 + 3 * 26), 1);  // the end row closes it
    song().loopLast = 2;
    EXPECT_EQ(gutterPaths(record(), 54 + 3 * 26), 0);
}

TEST_F(SongDrawTest, FramesMatchTheirGoldens) {
    auto paint = [&](SongPlayState const& state, bool shift) {
        juce::Image img(juce::Image::RGB, 320, 240, true);
        juce::Graphics g(img);
        drawSong(g, nav, state, 320, 240, false, shift);
        return img;
    };
    song().name = "Live Set";
    song().steps = {{ids[0], 1}, {ids[1], 4}, {ids[2], SongStep::kHold}, {ids[1], 2}, {ids[0], 1}};
    song().loop = true;
    song().loopFirst = 1;
    song().loopLast = 3;
    nav.focus = 4;
    SongPlayState playing;
    playing.playing = true;
    playing.song = 0;
    playing.step = 1;
    playing.pass = 2;
    playing.repeats = 4;
    playing.tick = 960;
    EXPECT_TRUE(matchesGolden(paint(playing, false), "song-playing"));
    song().loopFirst = 4;
    song().loopLast = 4;
    nav.focus = 0;
    EXPECT_TRUE(matchesGolden(paint(SongPlayState{}, true), "song-list"));
}

}  // namespace
}  // namespace orvl
