/*
 * Checks how adoptSequenceFile and adoptAllSequences bring sequences that were read from a file
 * into a project. The inputs are built in memory with trackWith, fileWith and allOf, so no file is
 * read here. A test adopts them and then looks at the project itself: the programs of its tracks,
 * the note and automation values, the ids, names and songs. Program id 0 stands for no program.
 * Adoption changes the project, so the table-driven tests build a new Fixture for each case.
 */
#include "files/legacy/AdoptSequence.h"

#include <gtest/gtest.h>

namespace orvl {
namespace {

// Only type and the n of each note are set; the rest keeps its defaults, so a test sees just the
// mapping of n.
Track trackWith(std::int8_t type, std::vector<std::uint16_t> notes) {
    Track track;
    track.type = type;
    std::vector<NoteEvent> events;
    for (std::uint16_t n : notes) {
        NoteEvent note;
        note.n = n;
        events.push_back(note);
    }
    track.events = SharedList<NoteEvent>(std::move(events));
    return track;
}

// Gives the n values in event order, which lets a test compare a whole track with a plain list.
std::vector<std::uint16_t> notesOf(Track const& track) {
    std::vector<std::uint16_t> out;
    for (NoteEvent const& note : track.events)
        out.push_back(note.n);
    return out;
}

// The program names go by position: programs[i] belongs to tracks[i]. Several tests pass fewer
// names than tracks, or none, and such a track counts as one without a name.
SequenceFile fileWith(std::vector<Track> tracks, std::vector<std::string> programs) {
    SequenceFile file;
    file.ok = true;
    file.sequence.name = "Beat";
    file.sequence.tracks = std::move(tracks);
    file.trackPrograms = std::move(programs);
    return file;
}

// Two drum programs share the name "Kit" on purpose. A lookup by name gives kitA, the first one
// added, so a track that ends up on kitB can only have got it through the id the caller passed.
struct Fixture {
    Project project;
    std::uint32_t kitA = 0, kitB = 0, keys = 0, midi = 0, plugin = 0;
    Fixture() {
        kitA = project.addProgram("Kit", ProgramType::Drum).id;
        kitB = project.addProgram("Kit", ProgramType::Drum).id;
        keys = project.addProgram("Keys", ProgramType::Keygroup).id;
        midi = project.addProgram("Ext", ProgramType::Midi).id;
        plugin = project.addProgram("Synth", ProgramType::Plugin).id;
    }
    // Adoption appends, so the newest sequence is at the back. Take the reference again after
    // another adoption, since the container may have moved its elements.
    Sequence const& last() const { return project.sequences.back(); }
};

// "Gone" is asked for twice but listed once, and the list keeps the order of first appearance.
// "kit" and "Kit " differ from "Kit" in case and in a trailing space, so they count as missing
// too.
TEST(AdoptSequence, TracksFindTheirProgramsByExactNameAndListTheMissingOnce) {
    Fixture f;
    std::vector<std::string> missing;
    adoptSequenceFile(f.project,
                      fileWith({trackWith(0, {}), trackWith(0, {}), trackWith(0, {}), trackWith(0, {}),
                                trackWith(0, {})},
                               {"Kit", "Gone", "kit", "Gone", "Kit "}),
                      &missing, 0);
    auto const& tracks = f.last().tracks;
    ASSERT_EQ(tracks.size(), 5u);
    EXPECT_EQ(tracks[0].program, f.kitA);  // the first of two programs named alike
    EXPECT_EQ(tracks[1].program, 0u);
    EXPECT_EQ(tracks[2].program, 0u);  // names compare byte for byte
    EXPECT_EQ(tracks[3].program, 0u);
    EXPECT_EQ(tracks[4].program, 0u);
    EXPECT_EQ(missing, (std::vector<std::string>{"Gone", "kit", "Kit "}));
    // A null list is allowed.
    adoptSequenceFile(f.project, fileWith({trackWith(0, {})}, {"Gone"}), nullptr, 0);
}

// The program found for a track decides first: keygroup and plug-in programs turn the track to
// type 1 with plain notes, a MIDI program to type 2. Tracks that stay type 0 get pad numbers
// instead.
TEST(AdoptSequence, NotesBecomePadsByTheTrackProgramAndTheFileKind) {
    struct Case {
        char const* what;
        std::int8_t trackType;
        char const* program;  // "" none
        bool fromMpc;
        // When true, the values are pads already and only those with the bit 0x4000 are notes to
        // map: 5 stays 5, while 0x4000 | 38 becomes 38 - 36 = 2. When false, every value is
        // mapped, with or without the bit.
        bool trackPads;
        std::vector<std::uint16_t> in;
        std::int8_t typeAfter;
        std::vector<std::uint16_t> out;
    };
    // Notes below 36 wrap within 0 to 127 instead of going negative: 30 - 36 = -6 gives 122, and
    // 20 gives 112. The MPC layout differs from n - 36 for 37, 36 and 35, which become 0, 1 and
    // 45.
    std::vector<Case> const cases{
        {"drum program: note 36 is pad 0, 30 no pad's note", 0, "Kit", false, false, {36, 30, 37}, 0, {0, 122, 1}},
        {"plain file without program: n - 36", 0, "", false, false, {37, 30}, 0, {1, 122}},
        {"MPC file without program: the MPC pad layout", 0, "", true, false, {37, 36, 35, 20}, 0, {0, 1, 45, 112}},
        {"keygroup keeps notes and loses the note bit", 0, "Keys", false, false, {60, 0x4000 | 61}, 1, {60, 61}},
        {"plug-in program plays notes", 0, "Synth", false, false, {60}, 1, {60}},
        {"MIDI program makes a MIDI track", 0, "Ext", false, false, {60}, 2, {60}},
        {"MIDI track keeps its values", 2, "", false, false, {60, 0x4000 | 40}, 2, {60, 0x4000 | 40}},
        {"pad values: only marked notes are mapped", 0, "", false, true, {5, 0x4000 | 38}, 0, {5, 2}},
        {"every note mapped without pad values", 0, "", false, false, {0x4000 | 38, 40}, 0, {2, 4}},
    };
    for (Case const& c : cases) {
        Fixture f;
        SequenceFile file = fileWith({trackWith(c.trackType, c.in)}, {c.program});
        file.fromMpc = c.fromMpc;
        // One flag per track, matched by position like the program names.
        file.trackPads = {c.trackPads};
        adoptSequenceFile(f.project, std::move(file), nullptr, 0);
        Track const& track = f.last().tracks.at(0);
        EXPECT_EQ(track.type, c.typeAfter) << c.what;
        EXPECT_EQ(notesOf(track), c.out) << c.what;
    }
}

TEST(AdoptSequence, ADrumProgramsOwnPadNotesDecide) {
    Fixture f;
    Program* kit = f.project.findProgram(f.kitA);
    // Clearing the default notes leaves 50 on pads 9 and 10 alone and 51 on no pad, so 51 has to
    // take the fallback, 51 - 36 = 15.
    kit->padNotes.fill(0);
    kit->padNotes[9] = 50;
    kit->padNotes[10] = 50;
    adoptSequenceFile(f.project, fileWith({trackWith(0, {50, 51})}, {"Kit"}), nullptr, 0);
    EXPECT_EQ(notesOf(f.last().tracks[0]), (std::vector<std::uint16_t>{9, 15}));  // first pad; else n - 36
}

// Three things must hold together: the file asks for the current program, the track is not a MIDI
// track, and the caller passes an id. Each of the last three cases breaks one of them.
TEST(AdoptSequence, TracksWithoutNamePlayTheCallersProgramOnlyWhenTheFileSaysSo) {
    struct Case {
        bool useCurrent;
        std::int8_t trackType;
        bool passId;
        bool expectProgram;
    };
    for (Case c : {Case{true, 0, true, true}, Case{false, 0, true, false}, Case{true, 2, true, false},
                   Case{true, 0, false, false}}) {
        Fixture f;
        SequenceFile file = fileWith({trackWith(c.trackType, {})}, {});
        file.useCurrentProgram = c.useCurrent;
        adoptSequenceFile(f.project, std::move(file), nullptr, c.passId ? f.kitB : 0);
        EXPECT_EQ(f.last().tracks[0].program, c.expectProgram ? f.kitB : 0u)
            << c.useCurrent << " " << int(c.trackType) << " " << c.passId;
    }
    Fixture f;  // an id the project does not hold gives none
    SequenceFile file = fileWith({trackWith(0, {})}, {});
    file.useCurrentProgram = true;
    adoptSequenceFile(f.project, std::move(file), nullptr, 999);
    EXPECT_EQ(f.last().tracks[0].program, 0u);
}

// A target tg is a note to be mapped only for some parameters p: 7 and 24576 map it, while 8192
// and 24575, the edges of the range between, leave it alone. 37 becomes pad 1; 200 gives 91, which
// is 127 - 36; and -1 stays -1. Under a keygroup program the target remains a note.
TEST(AdoptSequence, AutomationPadsFollowTheirTarget) {
    auto withAuto = [](std::int16_t tg, std::uint32_t p) {
        Track track = trackWith(0, {});
        AutoEvent e;
        e.tg = tg;
        e.p = p;
        track.automation = SharedList<AutoEvent>(std::vector<AutoEvent>{e});
        return track;
    };
    struct Case {
        char const* program;
        std::int16_t tg;
        std::uint32_t p;
        std::int16_t out;
    };
    std::vector<Case> const cases{
        {"", 37, 7, 1},         {"", 200, 7, 91},     {"", 37, 8192, 37},   {"", -1, 7, -1},
        {"Kit", 37, 7, 1},      {"Keys", 37, 7, 37},  {"Kit", 37, 24575, 37}, {"", 37, 24576, 1},
    };
    for (Case const& c : cases) {
        Fixture f;
        adoptSequenceFile(f.project, fileWith({withAuto(c.tg, c.p)}, {c.program}), nullptr, 0);
        EXPECT_EQ(f.last().tracks[0].automation[0].tg, c.out) << c.program << " " << c.tg << " " << c.p;
    }
}

// Ids continue from lastId, the sequence first and then its tracks in order: 42 with 43 and 44,
// then 45 with 46. The returned value is the id of the new sequence.
TEST(AdoptSequence, IdsNamesAndTheTrackOfAnEmptySequence) {
    Project project;
    project.lastId = 41;
    SequenceFile two = fileWith({trackWith(0, {}), trackWith(0, {})}, {});
    two.sequence.tracks[0].id = 7;  // ids from the file are not kept
    EXPECT_EQ(adoptSequenceFile(project, std::move(two), nullptr, 0), 42u);
    EXPECT_EQ(project.sequences.back().id, 42u);
    EXPECT_EQ(project.sequences.back().tracks[0].id, 43u);
    EXPECT_EQ(project.sequences.back().tracks[1].id, 44u);
    EXPECT_EQ(project.lastId, 44u);
    EXPECT_EQ(project.sequences.back().name, "Beat");

    // No name and no tracks are set, so adoption has to supply both, while bars and bpm come
    // through unchanged.
    SequenceFile empty;
    empty.sequence.bars = 8;
    empty.sequence.bpm = 97.5;
    EXPECT_EQ(adoptSequenceFile(project, std::move(empty), nullptr, 0), 45u);
    Sequence const& seq = project.sequences.back();
    EXPECT_EQ(seq.name, "Sequence");
    EXPECT_EQ(seq.bars, 8);
    EXPECT_EQ(seq.bpm, 97.5);
    ASSERT_EQ(seq.tracks.size(), 1u);
    // Comparing the whole track shows that the added one differs from a default Track in its id
    // and name alone.
    Track expected;
    expected.id = 46;
    expected.name = "Track 01";
    EXPECT_EQ(seq.tracks[0], expected);
}

// Gives each number one sequence with a single default track, and the same program names. Repeated
// numbers stay in the list as separate entries, which the replacement test relies on.
AllFile allOf(std::vector<std::uint32_t> numbers, std::vector<std::string> programs = {"Kit"}) {
    AllFile all;
    all.ok = true;
    for (std::uint32_t n : numbers) {
        SequenceFile file = fileWith({Track{}}, programs);
        file.sequence.name = numberedName("Sequence", static_cast<int>(n));
        all.sequences.push_back({n, std::move(file)});
    }
    return all;
}

TEST(AdoptSequence, AnAllFileReplacesEverySequenceAndSong) {
    Fixture f;
    // Old content that must go, including a song in slot 5, beyond the two songs the file brings.
    f.project.addSequence("Old");
    f.project.songs[5].name = "Old";
    f.project.songs[5].steps.push_back({f.project.sequences[0].id, 2});
    AllFile all = allOf({3, 7, 3}, {"Strings"});  // the later 3 wins
    AllFile::SongSteps song;
    // Sequence 9 does not exist, so its step is dropped. The repeats are held to 1 through 99: 0
    // becomes 1 and 250 becomes 99.
    song.steps = {{3, 0}, {7, 250}, {9, 1}};
    song.loop = true;
    // Two steps survive, so a loop start of 5 is held to the last of them, index 1.
    song.loopStep = 5;
    all.songs.push_back(song);
    AllFile::SongSteps lost;
    lost.name = "Lost";
    // No step of this song can be resolved. The song keeps its name and slot but ends up without
    // steps and without its loop.
    lost.steps = {{9, 1}};
    lost.loop = true;
    all.songs.push_back(lost);
    std::vector<std::string> missing;
    adoptAllSequences(f.project, all, &missing, f.kitA);

    ASSERT_EQ(f.project.sequences.size(), 3u);
    EXPECT_EQ(missing, std::vector<std::string>{"Strings"});
    for (Sequence const& s : f.project.sequences)
        for (Track const& t : s.tracks)
            EXPECT_NE(t.id, 0u);
    // Sequences stand in file order, 3, 7, 3, so index 2 is the later 3, the one the song step
    // must point to.
    std::uint32_t const third = f.project.sequences[2].id, seven = f.project.sequences[1].id;
    Song const& first = f.project.songs[0];
    EXPECT_EQ(first.name, "Song 01");
    ASSERT_EQ(first.steps.size(), 2u);
    EXPECT_EQ(first.steps[0], (SongStep{third, 1}));
    EXPECT_EQ(first.steps[1], (SongStep{seven, 99}));
    EXPECT_TRUE(first.loop);
    EXPECT_EQ(first.loopFirst, 1);
    EXPECT_EQ(first.loopLast, -1);
    EXPECT_EQ(f.project.songs[1].name, "Lost");
    EXPECT_TRUE(f.project.songs[1].steps.empty());
    EXPECT_FALSE(f.project.songs[1].loop);
    EXPECT_EQ(f.project.songs[5], Song{});
}

TEST(AdoptSequence, AnAllFileStopsAtTheLimitAndNeverLeavesNoSequence) {
    Fixture f;
    std::vector<std::uint32_t> numbers;
    for (std::uint32_t n = 1; n <= 130; ++n)
        numbers.push_back(n);
    AllFile all = allOf(numbers);
    AllFile::SongSteps song;
    // 129 lies past the limit and has no sequence to point to, so its step goes; 128 is the last
    // one adopted and sits at index 127.
    song.steps = {{129, 1}, {128, 1}};
    all.songs.push_back(song);
    adoptAllSequences(f.project, all, nullptr, 0);
    EXPECT_EQ(f.project.sequences.size(), static_cast<std::size_t>(kMaxSequences));
    ASSERT_EQ(f.project.songs[0].steps.size(), 1u);
    EXPECT_EQ(f.project.songs[0].steps[0].seq, f.project.sequences[127].id);

    // Even an ALL file without sequences clears the 128 from before, and one new sequence with one
    // track takes their place.
    AllFile none = allOf({});
    adoptAllSequences(f.project, none, nullptr, 0);
    ASSERT_EQ(f.project.sequences.size(), 1u);
    EXPECT_EQ(f.project.sequences[0].name, "Sequence 01");
    ASSERT_EQ(f.project.sequences[0].tracks.size(), 1u);
    EXPECT_EQ(f.project.sequences[0].tracks[0].name, "Track 01");
    EXPECT_NE(f.project.sequences[0].tracks[0].id, 0u);
}

}  // namespace
}  // namespace orvl
