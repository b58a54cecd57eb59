#include <algorithm>

#include "AppFixture.h"

namespace orvl::test {
namespace {

class AppDelete : public AppTest {
protected:
    std::uint32_t addSequence(char const* name) {
        Sequence& s = app->project().addSequence(name);
        Track& t = s.tracks.emplace_back();
        t.id = app->project().newId();
        return s.id;
    }
    std::vector<std::string> sequenceNames() {
        std::vector<std::string> out;
        for (Sequence const& s : app->project().sequences)
            out.push_back(s.name);
        return out;
    }
    bool voiceOf(std::uint32_t trackId) {
        return std::any_of(app->sampler().voices.begin(), app->sampler().voices.end(),
                           [&](Voice const& v) { return v.active && v.owner == trackId; });
    }
    // A voice of the first track's program playing.
    void sound() {
        SampleAudio audio;
        audio.data.assign(44100, 0.5f);
        app->pool().set(900, std::move(audio));
        Program& kit = app->project().programs.front();
        kit.pads[0].layers.emplace_back().sample = 900;
        NoteEvent n;
        n.n = 0;
        n.v = 100;
        app->sampler().noteOn(seq().tracks.front(), &kit, n);
        ASSERT_TRUE(voiceOf(seq().tracks.front().id));
    }
};

TEST_F(AppDelete, SongsLoseTheStepsOfTheSequenceAndKeepTheirLoops) {
    std::uint32_t const a = seqId();
    std::uint32_t const s = addSequence("S");
    std::uint32_t const b = addSequence("B");
    std::uint32_t const c = addSequence("C");
    auto steps = [](std::vector<std::uint32_t> ids) {
        std::vector<SongStep> out;
        for (std::uint32_t id : ids)
            out.push_back({id, 1});
        return out;
    };
    std::vector<Song>& songs = app->project().songs;
    songs[0].steps = steps({a, s, b, s, c});
    songs[0].loopFirst = 3;
    songs[0].loopLast = 4;
    songs[1].steps = steps({s, s});
    songs[1].loopFirst = 1;
    songs[1].loopLast = 1;
    songs[2].steps = steps({s});
    songs[2].loopLast = -1;
    app->armTrack(s, 0);
    ASSERT_TRUE(app->deleteCurrentSequence());
    EXPECT_EQ(songs[0].steps, steps({a, b, c}));
    EXPECT_EQ(songs[0].loopFirst, 2);
    EXPECT_EQ(songs[0].loopLast, 2);
    EXPECT_TRUE(songs[1].steps.empty());
    EXPECT_EQ(songs[1].loopFirst, 0);
    EXPECT_EQ(songs[1].loopLast, 0);
    EXPECT_EQ(songs[2].loopLast, -1);
    EXPECT_EQ(sequenceNames(), (std::vector<std::string>{"Seq", "B", "C"}));
    EXPECT_EQ(app->currentSequenceId, a);
}

TEST_F(AppDelete, APlayingSongGoesOnFromTheShiftedStep) {
    std::uint32_t const a = seqId();
    std::uint32_t const s = addSequence("S");
    app->project().songs[0].steps = {{a, 1}, {s, 1}, {a, 1}, {s, 1}, {a, 1}, {a, 1}};
    app->songPlayer().project = &app->project();
    app->songPlayer().song = 0;
    app->songPlayer().step = 5;
    app->armTrack(s, 0);
    ASSERT_TRUE(app->deleteCurrentSequence());
    EXPECT_EQ(app->songPlayer().step, 3);
}

TEST_F(AppDelete, TheLastSequenceAndTheLastTrackAreReplaced) {
    Sequence& only = seq();
    only.bars = 8;
    only.num = 3;
    only.den = 4;
    only.bpm = 97;
    std::uint32_t const oldId = only.id;
    app->armTrack(oldId, 0);
    ASSERT_TRUE(app->deleteCurrentSequence());
    ASSERT_EQ(app->project().sequences.size(), 1u);
    Sequence const& fresh = app->project().sequences.front();
    EXPECT_NE(fresh.id, oldId);
    EXPECT_EQ(fresh.name, "Sequence 01");
    EXPECT_EQ(fresh.bars, 8);
    EXPECT_EQ(fresh.num, 3);
    EXPECT_EQ(fresh.den, 4);
    EXPECT_EQ(fresh.bpm, 97);
    EXPECT_TRUE(fresh.loop);
    EXPECT_EQ(fresh.loopStart, 0u);
    EXPECT_EQ(fresh.loopEnd, 8u);
    ASSERT_EQ(fresh.tracks.size(), 1u);
    EXPECT_EQ(fresh.tracks.front().name, "Track 01");

    std::uint32_t const trackId = fresh.tracks.front().id;
    app->confirmDeleteTrack("Track 01");
    ASSERT_EQ(app->project().sequences.front().tracks.size(), 1u);
    EXPECT_NE(app->project().sequences.front().tracks.front().id, trackId);
    ASSERT_TRUE(app->notice());
    EXPECT_EQ(app->notice()->title, "Track deleted");
}

TEST_F(AppDelete, ADeletedTrackOrProgramSoundsNoMore) {
    sound();
    std::uint32_t const drums = seq().tracks.front().id;
    app->armTrack(seqId(), 0);
    ASSERT_TRUE(app->deleteCurrentTrack());
    EXPECT_FALSE(voiceOf(drums));
    EXPECT_EQ(seq().tracks.size(), 1u);
    EXPECT_EQ(seq().tracks.front().name, "Bass");
    EXPECT_EQ(app->currentTrack, 0);

    Project p = smallProject();
    make(std::move(p));
    sound();
    std::uint32_t const kit = app->project().programs.front().id;
    app->chosenProgramId = kit;
    app->confirmDeleteProgram(kit, "Kit");
    EXPECT_EQ(app->sampler().activeVoices(), 0);
    EXPECT_TRUE(app->project().programs.empty());
    EXPECT_EQ(seq().tracks.front().program, 0u);
    EXPECT_EQ(app->chosenProgramId, 0u);
    ASSERT_TRUE(app->notice());
    EXPECT_EQ(app->notice()->title, "Program deleted");
}

TEST_F(AppDelete, WithTheEngineRunningTheQueuedCommandQuietsTheTrack) {
    app->startAsyncEngine();
    app->publish();
    SampleAudio audio;
    audio.data.assign(44100, 0.5f);
    app->pool().set(900, std::move(audio));
    app->project().programs.front().pads[0].layers.emplace_back().sample = 900;
    app->publish();
    Project const& engine = *app->engineProject();
    Track const& drums = engine.sequences.front().tracks.front();
    NoteEvent n;
    n.n = 0;
    n.v = 100;
    app->sampler().noteOn(drums, &engine.programs.front(), n);
    std::uint32_t const id = drums.id;
    ASSERT_TRUE(voiceOf(id));
    app->armTrack(seqId(), 0);
    ASSERT_TRUE(app->deleteCurrentTrack());
    app->advance(256, 48000);
    EXPECT_FALSE(voiceOf(id));
}

TEST_F(AppDelete, NothingToDeleteShowsNoNotice) {
    app->confirmDeleteProgram(12345, "Ghost");
    app->currentSequenceId = 777;
    app->confirmDeleteSequence("Ghost");
    app->confirmDeleteTrack("Ghost");
    EXPECT_FALSE(app->notice());
    EXPECT_EQ(app->project().programs.size(), 1u);
}

}  // namespace
}  // namespace orvl::test
