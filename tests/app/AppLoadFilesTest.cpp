// Read sequence, program and ALL files adopted by the running App.

#include <gtest/gtest.h>

#include "SaveFixture.h"
#include "files/legacy/AllFile.h"
#include "files/legacy/ProgramFile.h"
#include "files/legacy/SequenceFile.h"
#include "screens/sequence/MainScreen.h"

namespace orvl::test {
namespace {

// Stands in for a file that was read successfully. There is one track for each program name but at
// least one in all, and the size is taken before the names are moved away.
SequenceFile oneSequence(std::string name, std::vector<std::string> programs = {}) {
    SequenceFile file;
    file.ok = true;
    file.sequence.name = std::move(name);
    file.sequence.tracks.resize(std::max<std::size_t>(1, programs.size()));
    file.trackPrograms = std::move(programs);
    return file;
}

class AppLoadFiles : public SaveTest {
protected:
    // The edit lock covers only the screen change and is released on return, so the calls that
    // follow start without it.
    void onMain() {
        App::Lock edit(app->locks());
        app->goTo(ScreenId::main);
    }
};

TEST_F(AppLoadFiles, ASequenceIsAddedAndSelectedUpToTheLimit) {
    onMain();
    // Leaves room for exactly one more, so the load below lands at index 127 and the one after it
    // is refused.
    while (project->sequences.size() < 127)
        project->addSequence("Filler");
    app->files.adoptSequence(oneSequence("Groove"));
    ASSERT_EQ(project->sequences.size(), 128u);
    EXPECT_EQ(project->sequences.back().name, "Groove");
    EXPECT_EQ(app->mainScreen()->nav.seqIndex, 127);
    EXPECT_EQ(app->ui.currentSequenceId, project->sequences.back().id);
    ASSERT_TRUE(app->notice());
    EXPECT_EQ(app->notice()->title, "Sequence loaded");
    EXPECT_EQ(app->notice()->text, "Groove");

    // A refusal opens an overlay with the reason instead of a notice, and the project keeps its
    // 128 sequences.
    app->files.adoptSequence(oneSequence("One too many"));
    EXPECT_EQ(project->sequences.size(), 128u);
    EXPECT_EQ(overlayTitle(), "LOAD");
    EXPECT_EQ(overlayText(), failedText("Load", "there are already 128 sequences"));
}

TEST_F(AppLoadFiles, TracksAreClampedAndMissingProgramsNamed) {
    // Of 200 tracks the first 128 stay. "Kit" is matched by name to the project's program,
    // "Strings" at index 3 has no match and is reported, and "Beyond" at index 150 must not be,
    // since its track is gone.
    SequenceFile file = oneSequence("Wide", std::vector<std::string>(200, "Kit"));
    file.trackPrograms[3] = "Strings";
    file.trackPrograms[150] = "Beyond";  // cut with its track
    app->files.adoptSequence(std::move(file));
    Sequence const& seq = project->sequences.back();
    EXPECT_EQ(seq.tracks.size(), 128u);
    EXPECT_EQ(seq.tracks[0].program, project->programs.front().id);
    EXPECT_EQ(overlayTitle(), "SEQUENCE LOADED");
    EXPECT_EQ(overlayText(), "Programs not in this project: Strings.");
}

// The samples are entries with ids and names but no audio. The missing names are counted from S0
// too, so with missing no larger than samples each one names an existing entry: (3, 1) gives S0 to
// S2 with S0 missing.
ProgramFile programWithSamples(int samples, int missing) {
    ProgramFile file;
    file.ok = true;
    Program& program = file.project.addProgram("Loaded", ProgramType::Drum);
    (void)program;
    for (int i = 0; i < samples; ++i) {
        Sample& s = file.project.samples.emplace_back();
        s.id = file.project.newId();
        s.name = "S" + std::to_string(i);
    }
    for (int i = 0; i < missing; ++i)
        file.missing.push_back("S" + std::to_string(i));
    return file;
}

TEST_F(AppLoadFiles, AProgramGoesToTheTrackInOneEditAndOneUndoStep) {
    // From here on the engine plays from its own copy of the project, which publish() brings up to
    // date.
    app->startAsyncEngine();
    app->publish();
    onMain();
    app->mainScreen()->nav.select(0, 1);  // the second track, which plays nothing
    app->publish();
    // Cleared after the setup has been published, so that finding it set later proves the load
    // itself marked the edit.
    app->locks().edited = false;
    std::size_t const steps = app->undoHistory().size();

    app->files.adoptProgramFile(programWithSamples(2, 0), "/card/Kits/Big Kit.xpm");
    ASSERT_EQ(project->programs.size(), 2u);
    std::uint32_t const id = project->programs.back().id;
    EXPECT_EQ(seq().tracks[1].program, id);
    EXPECT_TRUE(app->locks().edited);  // handed to the engine with the next pass
    app->publish();
    EXPECT_EQ(app->engineProject()->sequences.front().tracks[1].program, id);
    ASSERT_TRUE(app->notice());
    EXPECT_EQ(app->notice()->title, "Program loaded");
    // The notice takes the file's name without folder and extension, not the name "Loaded" stored
    // in the program.
    EXPECT_EQ(app->notice()->text, "Big Kit");

    ASSERT_EQ(app->undoHistory().size(), steps + 1);
    // One undo has to take back both the new program and its assignment; otherwise the track would
    // keep the id of a program that is gone.
    app->undo();
    EXPECT_EQ(project->programs.size(), 1u);
    EXPECT_EQ(seq().tracks[1].program, 0u);
}

TEST_F(AppLoadFiles, ProgramFileMessages) {
    app->files.adoptProgramFile(programWithSamples(3, 1), "x.PGM");
    EXPECT_EQ(overlayTitle(), "PROGRAM LOADED");
    EXPECT_EQ(overlayText(), "1 of 3 samples not found.");
    // Closed so that the overlay checked next can only come from the second load.
    app->stack.closeOverlay();

    // Read without error but holding no program, which is a failure of its own and must leave the
    // project's programs alone.
    ProgramFile empty;
    empty.ok = true;
    std::size_t const programs = project->programs.size();
    app->files.adoptProgramFile(std::move(empty), "x.PGM");
    EXPECT_EQ(overlayTitle(), "LOAD");
    EXPECT_EQ(overlayText(), failedText("Load", "no program in the file"));
    EXPECT_EQ(project->programs.size(), programs);
}

// Pairs each sequence with its number in the file, which is what song steps refer to. Repeated
// numbers are kept, so a test can hand in duplicates.
AllFile allWith(std::vector<std::uint32_t> numbers) {
    AllFile all;
    all.ok = true;
    for (std::uint32_t n : numbers)
        all.sequences.push_back({n, oneSequence(numberedName("Sequence", static_cast<int>(n)))});
    return all;
}

TEST_F(AppLoadFiles, AnAllFileReplacesSequencesAndSongs) {
    project->songs[5].name = "Old";
    project->songs[5].steps.push_back({seqId(), 2});
    // All three sequences are added in file order. Steps naming 3 go to index 2, the later one,
    // and steps naming 7 go to index 1.
    AllFile all = allWith({3, 7, 3});  // the later 3 wins
    AllFile::SongSteps song;
    // Repeats are fitted to 1 to 99, so 0 becomes 1 and 250 becomes 99. The step for sequence 9 is
    // dropped because the file has no such sequence.
    song.steps = {{3, 0}, {7, 250}, {9, 1}};
    song.loop = true;
    // Past the end of the two steps that remain, so the loop start falls back to index 1, the last
    // of them.
    song.loopStep = 5;
    all.songs.push_back(song);
    AllFile::SongSteps lost;
    lost.name = "Lost";
    // Its only step is dropped, and a song left without steps must not keep its loop flag.
    lost.steps = {{9, 1}};
    lost.loop = true;
    all.songs.push_back(lost);
    app->files.adoptAllFile(std::move(all));

    ASSERT_EQ(project->sequences.size(), 3u);
    std::uint32_t const third = project->sequences[2].id, seven = project->sequences[1].id;
    Song const& first = project->songs[0];
    EXPECT_EQ(first.name, "Song 01");
    ASSERT_EQ(first.steps.size(), 2u);
    EXPECT_EQ(first.steps[0], (SongStep{third, 1}));
    EXPECT_EQ(first.steps[1], (SongStep{seven, 99}));
    EXPECT_TRUE(first.loop);
    EXPECT_EQ(first.loopFirst, 1);
    EXPECT_EQ(first.loopLast, -1);
    EXPECT_EQ(project->songs[1].name, "Lost");
    EXPECT_TRUE(project->songs[1].steps.empty());
    EXPECT_FALSE(project->songs[1].loop);
    // Songs the file does not fill are reset too, so the old name and steps are gone.
    EXPECT_EQ(project->songs[5], Song{});
    EXPECT_EQ(app->ui.currentSequenceId, project->sequences[0].id);
    ASSERT_TRUE(app->notice());
    EXPECT_EQ(app->notice()->title, "Sequences loaded");
    EXPECT_EQ(app->notice()->text, "3");
}

TEST_F(AppLoadFiles, AnAllFileStopsAtTheLimitAndNeverLeavesNoSequence) {
    std::vector<std::uint32_t> numbers;
    for (std::uint32_t n = 1; n <= 130; ++n)
        numbers.push_back(n);
    AllFile all = allWith(numbers);
    AllFile::SongSteps song;
    // Number 129 is beyond the 128 sequences kept, so its step is dropped, while 128 resolves to
    // index 127.
    song.steps = {{129, 1}, {128, 1}};
    all.songs.push_back(song);
    app->files.adoptAllFile(std::move(all));
    EXPECT_EQ(project->sequences.size(), 128u);
    ASSERT_EQ(project->songs[0].steps.size(), 1u);
    EXPECT_EQ(project->songs[0].steps[0].seq, project->sequences[127].id);
    // The notice gives the number of sequences in the file, not the 128 kept.
    EXPECT_EQ(app->notice()->text, "130");

    // An empty file still leaves one sequence with one track, and that track has a real id rather
    // than 0.
    app->files.adoptAllFile(allWith({}));
    ASSERT_EQ(project->sequences.size(), 1u);
    EXPECT_EQ(project->sequences[0].name, "Sequence 01");
    ASSERT_EQ(project->sequences[0].tracks.size(), 1u);
    EXPECT_EQ(project->sequences[0].tracks[0].name, "Track 01");
    EXPECT_NE(project->sequences[0].tracks[0].id, 0u);
}

TEST_F(AppLoadFiles, AnAllFileStopsThePlayingTransportFirst) {
    app->play.transportPlay();
    ASSERT_NE(app->transport().state, 0);
    // Moves the running transport on by one block, so the load meets a sequencer that is really
    // playing. Its current pointer refers to a sequence of the project, and this load replaces
    // those.
    app->engine().advance(256, 48000);
    app->files.adoptAllFile(allWith({1}));
    EXPECT_EQ(app->transport().state, 0);
}

TEST_F(AppLoadFiles, LoadAllAsksThenReadsOnADiskJob) {
    std::filesystem::path const file = dir / "SONGS.ALL";
    std::vector<std::uint8_t> bytes{4, 3, 0, 0, 0, 0, 0xFF};
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<char const*>(bytes.data()), 7);
    // This only asks. The file is read after soft key 2 is pressed, by a job that finishJobs()
    // waits for.
    app->files.confirmLoadAll(file.string());
    EXPECT_EQ(overlayTitle(), "LOAD ALL");
    EXPECT_EQ(overlayText(), "Replace every sequence and song with SONGS's?");
    app->overlaySoftKey(2);
    ASSERT_TRUE(finishJobs());
    ASSERT_EQ(project->sequences.size(), 1u);
    EXPECT_EQ(project->sequences[0].name, "Sequence 01");

    // A path that does not exist is asked about in the same way; the failure appears only when the
    // job has run.
    app->files.confirmLoadAll((dir / "missing.all").string());
    app->overlaySoftKey(2);
    ASSERT_TRUE(finishJobs());
    EXPECT_EQ(overlayTitle(), "LOAD");
    EXPECT_EQ(overlayText(), failedText("Load", "not an MPC3000 ALL file"));
}

}  // namespace
}  // namespace orvl::test
