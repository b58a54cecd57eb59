// Whole-project edits on a plain Project: removals with their references
// repaired, the program unknown tracks get, a loop take's place, and the
// tidying of a project that was read.

#include <gtest/gtest.h>

#include <vector>

#include "model/ProjectEdits.h"

namespace orvl {
namespace {

// Only the time and the note number are set, as these are the two fields the tests compare; the
// rest of the event keeps its defaults.
NoteEvent note(std::uint32_t t, std::uint16_t n) {
    NoteEvent e;
    e.t = t;
    e.n = n;
    return e;
}

// Reduces a track to its (time, note) pairs in stored order, so a comparison checks the order as
// well as the content and ignores the other event fields.
std::vector<std::pair<std::uint32_t, std::uint16_t>> times(Track const& t) {
    std::vector<std::pair<std::uint32_t, std::uint16_t>> out;
    for (NoteEvent const& e : t.events)
        out.emplace_back(e.t, e.n);
    return out;
}

TEST(ProjectEdits, TidyTracksGivesIdsAndPutsNotesInOrder) {
    Project p;
    Sequence& s = p.addSequence("S");
    s.tracks.resize(2);
    // An id that is already set must survive tidying, and the new id for the second track must not
    // collide with it.
    s.tracks[0].id = 77;
    s.tracks[0].events = SharedList<NoteEvent>(std::vector<NoteEvent>{note(0, 1), note(96, 0)});
    // Sorting goes by time first and by note number on a tie, so (96, 3) comes before (96, 5). The
    // first track holds note 1 at 0 and note 0 at 96, which would swap if the note number came
    // first.
    s.tracks[1].events = SharedList<NoteEvent>(std::vector<NoteEvent>{note(96, 5), note(0, 2), note(96, 3)});
    tidyTracks(p);
    EXPECT_EQ(s.tracks[0].id, 77u);
    EXPECT_NE(s.tracks[1].id, 0u);
    EXPECT_NE(s.tracks[1].id, 77u);
    EXPECT_EQ(times(s.tracks[0]), (std::vector<std::pair<std::uint32_t, std::uint16_t>>{{0, 1}, {96, 0}}));
    EXPECT_EQ(times(s.tracks[1]), (std::vector<std::pair<std::uint32_t, std::uint16_t>>{{0, 2}, {96, 3}, {96, 5}}));
}

TEST(ProjectEdits, TheFallbackProgramIsTheArmedDrumProgramElseTheFirst) {
    Project p;
    Program& keys = p.addProgram("Keys", ProgramType::Keygroup);
    Program& kit = p.addProgram("Kit", ProgramType::Drum);
    Program& kit2 = p.addProgram("Kit 2", ProgramType::Drum);
    EXPECT_EQ(fallbackProgram(p, &kit2), kit2.id);
    // An armed program of another type is passed over. The search then takes the first Drum
    // program, not the first in the list, which is Keys. With no Drum program at all the result is
    // 0.
    EXPECT_EQ(fallbackProgram(p, &keys), kit.id);
    EXPECT_EQ(fallbackProgram(p, nullptr), kit.id);
    Project none;
    none.addProgram("Keys", ProgramType::Keygroup);
    EXPECT_EQ(fallbackProgram(none, nullptr), 0u);
}

TEST(ProjectEdits, TracksAndProgramsGoWithTheirReferences) {
    Project p;
    Program& kit = p.addProgram("Kit", ProgramType::Drum);
    // The ids are copied out because the program behind the reference leaves the project further
    // down.
    std::uint32_t const kitId = kit.id;
    std::uint32_t const keysId = p.addProgram("Keys", ProgramType::Keygroup).id;
    Sequence& s = p.addSequence("S");
    for (std::uint32_t program : {kitId, keysId, kitId}) {
        Track& t = s.tracks.emplace_back();
        t.id = p.newId();
        t.program = program;
    }
    removeProgram(p, kitId);
    ASSERT_EQ(p.programs.size(), 1u);
    EXPECT_EQ(p.programs[0].id, keysId);
    EXPECT_EQ(s.tracks[0].program, 0u);
    EXPECT_EQ(s.tracks[1].program, keysId);
    EXPECT_EQ(s.tracks[2].program, 0u);

    // Kept by value, since the removal at position 0 shifts this track from index 1 to index 0.
    std::uint32_t const second = s.tracks[1].id;
    EXPECT_FALSE(removeTrack(p, s.id, 3));
    EXPECT_FALSE(removeTrack(p, s.id, -1));
    EXPECT_FALSE(removeTrack(p, s.id + 100, 0));
    ASSERT_TRUE(removeTrack(p, s.id, 0));
    ASSERT_EQ(s.tracks.size(), 2u);
    EXPECT_EQ(s.tracks[0].id, second);
    ASSERT_TRUE(removeTrack(p, s.id, 1));
    ASSERT_TRUE(removeTrack(p, s.id, 0));
    ASSERT_EQ(s.tracks.size(), 1u) << "the last track's place is taken by a default one";
    EXPECT_EQ(s.tracks[0].name, "Track 01");
    EXPECT_NE(s.tracks[0].id, second);
    EXPECT_NE(s.tracks[0].id, 0u);
}

TEST(ProjectEdits, ARemovedSequencesSongStepsComeInPiecesForTheEngine) {
    Project p;
    // Plain ids rather than references, because removing the middle sequence changes what the
    // later positions hold.
    std::uint32_t const a = p.addSequence("A").id;
    std::uint32_t const gone = p.addSequence("Gone").id;
    std::uint32_t const c = p.addSequence("C").id;
    Song& song = p.songs[3];
    for (int i = 0; i < 70; ++i)  // 140 steps: every odd one plays Gone
        song.steps.insert(song.steps.end(), {{a, 1}, {gone, 1}});
    // Both loop ends sit on removed steps. The start passes to step 6, which becomes 3, and the
    // end falls back to step 8, which becomes 4.
    song.loopFirst = 5;
    song.loopLast = 9;
    p.songs[4].steps = {{c, 1}};
    // A full copy, because the removal takes the stored sequence away and the last check passes
    // the same one in again.
    Sequence const old = *p.findSequence(gone);

    SequenceRemoval const r = removeSequence(p, old);
    ASSERT_TRUE(r.removed);
    EXPECT_EQ(r.position, 1u);
    ASSERT_EQ(p.sequences.size(), 2u);
    EXPECT_EQ(p.sequences[1].id, c);
    EXPECT_EQ(song.steps.size(), 70u);
    EXPECT_EQ(song.loopFirst, 3);  // steps 1 and 3 went before it
    EXPECT_EQ(song.loopLast, 4);   // 1, 3, 5, 7 and 9 went up to it
    EXPECT_EQ(p.songs[4].steps.size(), 1u);

    // The 70 removed positions are split into pieces of at most 64, here 64 and 6. Pieces must be
    // applied in order, as the positions in the second already allow for the first.
    ASSERT_EQ(r.steps.size(), 2u);
    EXPECT_EQ(r.steps[0].song, 3);
    EXPECT_EQ(r.steps[0].count, 64u);
    EXPECT_EQ(r.steps[0].positions[0], 1u);
    // The removed steps are 1, 3, 5 and so on, so entry 63 is 2 * 63 + 1 = 127.
    EXPECT_EQ(r.steps[0].positions[63], 127u);
    EXPECT_EQ(r.steps[1].count, 6u);
    EXPECT_EQ(r.steps[1].positions[0], 129u - 64u) << "after the removals of the piece before";

    // A player at the 11th step (index 10) had five of the removed steps before it.
    RemovedSongSteps const& first = r.steps[0];
    // The result is the step minus the piece's removals strictly before it. Step 1 is itself
    // removed but has none before it, so it stays 1; step 139 has all 64 before it and becomes 75.
    struct Case {
        std::int32_t step, after;
    } const cases[] = {{0, 0}, {1, 1}, {2, 1}, {10, 5}, {139, 75}};
    for (Case const& k : cases)
        EXPECT_EQ(first.stepAfter(k.step), k.after) << k.step;

    EXPECT_FALSE(removeSequence(p, old).removed) << "gone already";
}

TEST(ProjectEdits, TheLastSequenceIsReplacedWithItsShape) {
    Project p;
    Sequence& only = p.addSequence("Only");
    only.bars = 8;
    only.num = 3;
    only.bpm = 97;
    // Taken before the removal so that the old id can still be compared with the new one.
    Sequence const old = only;
    SequenceRemoval const r = removeSequence(p, old);
    ASSERT_TRUE(r.removed);
    EXPECT_EQ(r.position, 0u);
    ASSERT_EQ(p.sequences.size(), 1u);
    Sequence const& fresh = p.sequences[0];
    EXPECT_NE(fresh.id, old.id);
    EXPECT_EQ(fresh.name, "Sequence 01");
    EXPECT_EQ(fresh.bars, 8u);
    EXPECT_EQ(fresh.num, 3u);
    EXPECT_EQ(fresh.bpm, 97);
    EXPECT_TRUE(fresh.loop);
    // The loop end follows the 8 bars. It is not carried over, since the old sequence had its bars
    // changed but not its loop end.
    EXPECT_EQ(fresh.loopEnd, 8u);
    ASSERT_EQ(fresh.tracks.size(), 1u);
    EXPECT_NE(fresh.tracks[0].id, 0u);
}

TEST(ProjectEdits, ALoopTakeIsThePadsOnlyLayerAndItsOneNote) {
    Project p;
    AudioPool pool;
    Program& kit = p.addProgram("Kit", ProgramType::Drum);
    kit.pads[5].layers.resize(3);
    Sequence& s = p.addSequence("S");
    Track& t = s.tracks.emplace_back();
    t.events = SharedList<NoteEvent>(std::vector<NoteEvent>{note(0, 5), note(48, 6), note(96, 5)});
    // Occupies the name, so the take placed below has to get another one.
    registerSample(p, pool, SampleAudio{}, "A06");

    SampleAudio audio;
    audio.data.assign(100, 0.5f);
    NoteEvent const loop = note(3840, 5);
    std::string const name = placeLoopTake(p, pool, kit, t, 5, std::move(audio), "A06", loop);
    EXPECT_NE(name, "A06") << "made unique";
    ASSERT_EQ(kit.pads[5].layers.size(), 1u);
    Sample const* sample = p.findSample(kit.pads[5].layers[0].sample);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->name, name);
    EXPECT_EQ(pool.frames(sample->id), 100u);
    // Both earlier events of note 5 are replaced by the single loop note, while note 6 at 48
    // stays.
    EXPECT_EQ(times(t), (std::vector<std::pair<std::uint32_t, std::uint16_t>>{{48, 6}, {3840, 5}}));
}

}  // namespace
}  // namespace orvl
