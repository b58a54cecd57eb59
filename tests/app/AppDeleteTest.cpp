/*
 * Deletes sequences, tracks and programs through the app's file actions and checks what has to
 * follow in songs, selection, voices and pads. The calls for the current sequence or track take no
 * id, so a test first arms or selects its target; programs are named by id. Ids are copied before
 * a delete, since references into the project may not outlive it. Voices are started straight on
 * the sampler and matched to their track by owner id.
 */
#include <algorithm>

#include "AppFixture.h"
#include "screens/sequence/MainScreen.h"

namespace orvl::test {
namespace {

class AppDelete : public AppTest {
protected:
    // Gives the sequence one track with its own id, so that armTrack(id, 0) has something to arm.
    // The id is returned because it still identifies the sequence after others are added or
    // removed.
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
        // Both conditions count: an owner id left in a voice that has stopped must not pass for
        // sound.
        return std::any_of(app->sampler().voices.begin(), app->sampler().voices.end(),
                           [&](Voice const& v) { return v.active && v.owner == trackId; });
    }
    // A voice of the first track's program playing.
    void sound() {
        SampleAudio audio;
        // 44100 frames are a second of audio at 44.1 kHz, so the voice can't run out before the
        // delete.
        audio.data.assign(44100, 0.5f);
        app->pool().set(900, std::move(audio));
        Program& kit = app->project().programs.front();
        kit.pads[0].layers.emplace_back().sample = 900;
        NoteEvent n;
        n.n = 0;
        n.v = 100;
        app->sampler().noteOn(seq().tracks.front(), &kit, n);
        // Without this check a note that never started would make the later "no voice"
        // expectations pass for nothing.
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
    // The loop covers the second S and C. One S lies before index 3 and two before index 4, so the
    // ends become 3 - 1 = 2 and 4 - 2 = 2, which leaves C looping alone.
    songs[0].loopFirst = 3;
    songs[0].loopLast = 4;
    songs[1].steps = steps({s, s});
    songs[1].loopFirst = 1;
    songs[1].loopLast = 1;
    songs[2].steps = steps({s});
    // A loopLast of -1 has to survive as it is, even when the song loses its only step.
    songs[2].loopLast = -1;
    // Makes S current; deleteCurrentSequence takes its target from there.
    app->play.armTrack(s, 0);
    ASSERT_TRUE(app->files.deleteCurrentSequence());
    EXPECT_EQ(songs[0].steps, steps({a, b, c}));
    EXPECT_EQ(songs[0].loopFirst, 2);
    EXPECT_EQ(songs[0].loopLast, 2);
    EXPECT_TRUE(songs[1].steps.empty());
    EXPECT_EQ(songs[1].loopFirst, 0);
    EXPECT_EQ(songs[1].loopLast, 0);
    EXPECT_EQ(songs[2].loopLast, -1);
    EXPECT_EQ(sequenceNames(), (std::vector<std::string>{"Seq", "B", "C"}));
    EXPECT_EQ(app->ui.currentSequenceId, b) << "the following sequence took S's place on the Main screen";
    EXPECT_EQ(app->mainScreen()->nav.seqIndex, 1);
}

TEST_F(AppDelete, APlayingSongGoesOnFromTheShiftedStep) {
    std::uint32_t const a = seqId();
    std::uint32_t const s = addSequence("S");
    app->project().songs[0].steps = {{a, 1}, {s, 1}, {a, 1}, {s, 1}, {a, 1}, {a, 1}};
    app->songPlayer().project = &app->project();
    app->songPlayer().song = 0;
    // Two steps of S come before index 5, so the player moves to 5 - 2 = 3, which is still the
    // last step.
    app->songPlayer().step = 5;
    app->play.armTrack(s, 0);
    ASSERT_TRUE(app->files.deleteCurrentSequence());
    EXPECT_EQ(app->songPlayer().step, 3);
}

TEST_F(AppDelete, TheLastSequenceAndTheLastTrackAreReplaced) {
    Sequence& only = seq();
    only.bars = 8;
    only.num = 3;
    only.den = 4;
    only.bpm = 97;
    // Copied now, because `only` refers to the sequence that is about to go.
    std::uint32_t const oldId = only.id;
    app->play.armTrack(oldId, 0);
    ASSERT_TRUE(app->files.deleteCurrentSequence());
    ASSERT_EQ(app->project().sequences.size(), 1u);
    // The replacement takes over length, metre and tempo, while its loop is set to span all eight
    // bars.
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
    app->files.confirmDeleteTrack("Track 01");
    // Fetched again from the project instead of through `fresh`, so the check doesn't depend on a
    // reference taken before the delete.
    ASSERT_EQ(app->project().sequences.front().tracks.size(), 1u);
    EXPECT_NE(app->project().sequences.front().tracks.front().id, trackId);
    ASSERT_TRUE(app->notice());
    EXPECT_EQ(app->notice()->title, "Track deleted");
}

TEST_F(AppDelete, ADeletedTrackOrProgramSoundsNoMore) {
    sound();
    std::uint32_t const drums = seq().tracks.front().id;
    app->play.armTrack(seqId(), 0);
    ASSERT_TRUE(app->files.deleteCurrentTrack());
    EXPECT_FALSE(voiceOf(drums));
    EXPECT_EQ(seq().tracks.size(), 1u);
    EXPECT_EQ(seq().tracks.front().name, "Bass");
    // The index stays 0 but now means Bass, which moved up into the place of Drums.
    EXPECT_EQ(app->ui.currentTrack, 0);

    Project p = smallProject();
    // The program half needs the first track and its program intact again, as sound() plays on
    // whatever is at the front.
    make(std::move(p));
    sound();
    std::uint32_t const kit = app->project().programs.front().id;
    app->ui.chosenProgramId = kit;
    app->files.confirmDeleteProgram(kit, "Kit");
    EXPECT_EQ(app->sampler().activeVoices(), 0);
    EXPECT_TRUE(app->project().programs.empty());
    // 0 stands for no program, so the track must not keep the id of the deleted one.
    EXPECT_EQ(seq().tracks.front().program, 0u);
    EXPECT_EQ(app->ui.chosenProgramId, 0u);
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
    // Published again so that the engine's project includes the layer just added; the note below
    // is played from that project, not from the one being edited.
    app->publish();
    Project const& engine = *app->engineProject();
    Track const& drums = engine.sequences.front().tracks.front();
    NoteEvent n;
    n.n = 0;
    n.v = 100;
    app->sampler().noteOn(drums, &engine.programs.front(), n);
    // Copied because `drums` belongs to the engine's project, which the delete may replace.
    std::uint32_t const id = drums.id;
    ASSERT_TRUE(voiceOf(id));
    app->play.armTrack(seqId(), 0);
    ASSERT_TRUE(app->files.deleteCurrentTrack());
    // The voice is silenced when the engine takes up the queued command, so the check has to come
    // after this step.
    app->engine().advance(256, 48000);
    EXPECT_FALSE(voiceOf(id));
}

// The Main screen keeps its place: a deleted track's neighbour is selected
// (the one before it when it was the last) and armed through the screen.
TEST_F(AppDelete, TheMainScreenSelectsTheNeighbourOfTheDeletedTrack) {
    Track& third = seq().tracks.emplace_back();
    third.id = app->project().newId();
    third.name = "Keys";
    MainNav& nav = app->mainScreen()->nav;
    // The cases build on each other, starting from Drums, Bass, Keys. Deleting Bass selects Keys
    // at index 1, deleting Keys falls back to Drums at 0, and deleting Drums brings in the
    // replacement "Track 01".
    struct Case {
        int selected;
        std::vector<std::string> left;
        int after;
    } const cases[] = {{1, {"Drums", "Keys"}, 1}, {1, {"Drums"}, 0}, {0, {"Track 01"}, 0}};
    for (Case const& c : cases) {
        nav.select(0, c.selected);
        ASSERT_EQ(app->ui.currentTrack, c.selected);
        ASSERT_TRUE(app->files.deleteCurrentTrack());
        std::vector<std::string> names;
        for (Track const& t : seq().tracks)
            names.push_back(t.name);
        EXPECT_EQ(names, c.left);
        EXPECT_EQ(nav.trackIndex, c.after);
        EXPECT_EQ(app->ui.currentTrack, c.after);
        EXPECT_EQ(app->ui.currentSequenceId, seqId());
    }
}

// A pad held on the deleted track is let go, and a stretched voice of the
// track gives its stretch unit back: after more deletes than there are
// units, a warp pad still stretches.
TEST_F(AppDelete, ADeletedTrackLetsGoOfItsPadsAndItsStretchUnits) {
    SampleAudio audio;
    audio.data.assign(44100, 0.5f);
    app->pool().set(900, std::move(audio));
    Program& kit = app->project().programs.front();
    Pad& pad = kit.pads[0];
    pad.layers.emplace_back().sample = 900;
    pad.warp = true;
    pad.warpAlgo = 8;
    pad.stretch = 150.0f;
    app->publish();
    // Two passes more than there are units: if each delete kept its unit, the pool would be empty
    // at pass kWarpUnits and the stretcher check would fail.
    for (int i = 0; i < Sampler::kWarpUnits + 2; ++i) {
        SCOPED_TRACE(i);
        Track& t = seq().tracks.front();
        // Each pass deletes the front track, so the next one meets a different track, from the
        // second delete on a replacement, and has to give it the kit before publishing.
        t.program = kit.id;
        app->play.armTrack(seqId(), 0);
        app->publish();
        NoteEvent n;
        n.n = 0;
        n.v = 100;
        app->sampler().noteOn(t, &kit, n);
        Voice const* v = nullptr;
        for (Voice const& candidate : app->sampler().voices)
            if (candidate.active && candidate.owner == t.id)
                v = &candidate;
        ASSERT_NE(v, nullptr);
        EXPECT_NE(v->stretcher, nullptr) << "the pad fell back to resampling";
        app->padKeys.padDown(0, 100, false, 0);  // a held pad of the track, not released before the delete
        std::uint32_t const gone = t.id;
        ASSERT_TRUE(app->files.deleteCurrentTrack());
        for (auto const& route : app->padPlayer().padNoteRoutes())
            EXPECT_NE(route.trackId, gone);
        // Comes after the delete on purpose, so the routes above are checked while the pad is
        // still down.
        app->padKeys.padUp(0, false);
    }
    for (auto const& unit : app->sampler().warpPool)
        EXPECT_FALSE(unit->inUse);
}

TEST_F(AppDelete, NothingToDeleteShowsNoNotice) {
    // No program has this id, and 777 below matches no sequence, so the sequence and track deletes
    // find no target either.
    app->files.confirmDeleteProgram(12345, "Ghost");
    app->ui.currentSequenceId = 777;
    app->files.confirmDeleteSequence("Ghost");
    app->files.confirmDeleteTrack("Ghost");
    EXPECT_FALSE(app->notice());
    EXPECT_EQ(app->project().programs.size(), 1u);
}

}  // namespace
}  // namespace orvl::test
