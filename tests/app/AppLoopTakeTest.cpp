/*
 * Lands a recorded loop take on a pad of the armed track and checks the note, sample and layer it
 * leaves in the project, along with the voice started when the transport runs. Each test arms the
 * track first, because landLoopTake() gets only the audio and the pad. The cases rebuild the App
 * with make(), so no notes, notices or open undo steps carry over.
 */
#include <cmath>

#include "AppFixture.h"
#include "DeepCompare.h"

namespace orvl::test {
namespace {

class AppLoopTake : public AppTest {
protected:
    static SampleAudio take(std::size_t frames = 44100) {
        SampleAudio a;
        a.data.assign(frames, 0.25f);
        return a;
    }
    Track& drums() { return seq().tracks.front(); }
    void addNote(int pad, std::uint32_t tick) {
        NoteEvent e;
        e.n = static_cast<std::uint16_t>(pad);
        e.t = tick;
        drums().events.push_back(e);
    }
};

TEST_F(AppLoopTake, TheTakeReplacesThePadsNotesWithOneOverTheLoop) {
    // A bar is 4 * 960 = 3840 ticks. Looping from bar 1 to bar 3 gives a note at 3840 with length
    // 2 * 3840 = 7680; with the loop off the same bounds are ignored and the note covers all four
    // bars from tick 0.
    struct Case {
        bool loop;
        std::uint32_t start, end, tick, length;
    } const cases[] = {
        {true, 1, 3, 3840, 7680},
        {false, 1, 3, 0, 4 * 3840},
    };
    for (Case const& c : cases) {
        make(smallProject(c.loop));
        seq().loopStart = c.start;
        seq().loopEnd = c.end;
        for (std::uint32_t t : {0u, 960u, 1920u})
            addNote(5, t);
        addNote(6, 480);
        app->play.armTrack(seqId(), 0);
        app->files.landLoopTake(take(), 5);
        ASSERT_EQ(drums().events.size(), 2u);
        // The note on pad 6 survives, and the new note follows it in the list even in the second
        // case, where tick 0 lies before 480.
        EXPECT_EQ(drums().events[0].n, 6);
        NoteEvent const& n = drums().events[1];
        EXPECT_EQ(n.n, 5);
        EXPECT_EQ(n.t, c.tick);
        EXPECT_EQ(n.d, c.length);
        EXPECT_EQ(n.v, 127);
        Program const& kit = app->project().programs.front();
        ASSERT_EQ(kit.pads[5].layers.size(), 1u);
        Sample const* s = app->project().findSample(kit.pads[5].layers[0].sample);
        ASSERT_TRUE(s);
        // Pads count from 0, so index 5 is the sixth pad, A06.
        EXPECT_EQ(s->name, "A06");
        EXPECT_EQ(app->pool().frames(s->id), 44100u);
        // The undo step is still open after the landing.
        ASSERT_TRUE(app->openStep());
        EXPECT_EQ(app->openStep()->name, "Live Loop");
        ASSERT_TRUE(app->notice());
        EXPECT_EQ(app->notice()->title, "Sample kept");
        EXPECT_EQ(app->notice()->text, "A06");
    }
}

TEST_F(AppLoopTake, ATakeThatCannotLandChangesNothing) {
    struct Case {
        char const* what;
        ProgramType type;
        int pad;
        std::size_t frames;
    } const cases[] = {
        {"keygroup program", ProgramType::Keygroup, 5, 100},
        {"pad 128", ProgramType::Drum, 128, 100},
        {"negative pad", ProgramType::Drum, -1, 100},
        {"no frames", ProgramType::Drum, 5, 0},
    };
    for (Case const& c : cases) {
        make(smallProject());
        app->project().programs.front().type = c.type;
        addNote(5, 0);
        app->play.armTrack(seqId(), 0);
        // Copied after the setup, so the comparison sees only what the refused take would have
        // changed.
        Project const before = app->project();
        app->files.landLoopTake(take(c.frames), c.pad);
        EXPECT_TRUE(sameProject(app->project(), before)) << c.what;
        EXPECT_FALSE(app->notice()) << c.what;
        EXPECT_FALSE(app->openStep()) << c.what;
    }
}

TEST_F(AppLoopTake, WhilePlayingTheTakeStartsAtThePlayhead) {
    seq().loopStart = 0;
    seq().loopEnd = 2;
    app->play.armTrack(seqId(), 0);
    app->play.transportPlay();
    // 60 blocks of 256 frames are 15360 frames, about 0.35 s at 44100 Hz. The one-second take is
    // longer than that, so its voice is still sounding when it is looked up.
    for (int i = 0; i < 60; ++i)
        app->engine().advance(256, 44100);
    double const tick = app->sequencer().tick;
    ASSERT_GT(tick, 0.0);
    app->files.landLoopTake(take(), 5);
    Voice const* started = nullptr;
    for (Voice const& v : app->sampler().voices)
        if (v.active && v.note == 5)
            started = &v;
    ASSERT_TRUE(started);
    // There are 960 ticks to a beat, so ticks become seconds through the tempo, and then sample
    // frames through the output rate and the voice's step. A difference of one frame is allowed.
    double const seconds = tick * 60.0 / (app->sequencer().currentBpm() * 960.0);
    double const expected = seconds * app->sampler().rate * started->step;
    EXPECT_NEAR(started->pos, expected, 1.0);
}

TEST_F(AppLoopTake, ATakeOnAStretchingPadGivesItsUnitBackWhenItEndsAtOnce) {
    struct Case {
        char const* what;
        std::size_t frames;
        // The playhead is about 15360 frames in: a take of 441000 frames still has audio there,
        // one of 100 frames is long over.
        bool sounding;
    } const cases[] = {
        {"a take longer than the way in", 10 * 44100, true},
        {"a take that ended before the playhead", 100, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        make(smallProject());
        seq().loopStart = 0;
        seq().loopEnd = 2;
        Pad& pad = app->project().programs.front().pads[5];
        pad.warp = true;
        pad.warpAlgo = 8;  // warps through a stretcher of the pool
        app->play.armTrack(seqId(), 0);
        app->play.transportPlay();
        for (int i = 0; i < 60; ++i)
            app->engine().advance(256, 44100);
        ASSERT_GT(app->sequencer().tick, 0.0);
        app->files.landLoopTake(take(c.frames), 5);
        Voice const* started = nullptr;
        for (Voice const& v : app->sampler().voices)
            if (v.active && v.note == 5)
                started = &v;
        // Counts the units still lent out. The short take leaves no active voice to hand a unit
        // back later, so the count must already be 0.
        int lent = 0;
        for (auto const& unit : app->sampler().warpPool)
            lent += unit->inUse ? 1 : 0;
        if (c.sounding) {
            ASSERT_NE(started, nullptr);
            // Position alone would not show this: a voice without a stretcher still sounds, but by
            // resampling.
            EXPECT_NE(started->stretcher, nullptr) << "the pad fell back to resampling";
            EXPECT_EQ(lent, 1);
        } else {
            EXPECT_EQ(started, nullptr);
            EXPECT_EQ(lent, 0) << "the ended voice kept its stretcher from the pool";
        }
    }
}

}  // namespace
}  // namespace orvl::test
