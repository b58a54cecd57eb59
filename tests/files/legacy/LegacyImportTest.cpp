// The steps every older-project reader shares: progress, the case-blind
// folder listing, one program or sample file, the last step, and the choice
// of reader by the kind of path.

#include "files/legacy/LegacyImport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "CutWav.h"
#include "TempRoots.h"
#include "files/Wav.h"
#include "files/WavFixture.h"
#include "files/legacy/ClassicFixture.h"
#include "platform/SystemProbes.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::TempDir;

// Binary mode keeps line ends as given, and the stream closes the file when the function returns,
// so a reader called next finds the text complete.
void writeText(fs::path const& path, std::string const& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Gives each test a fresh result, a progress value at 0 and an import of one step that reports
// into both. `result` and `progress` are declared before `import` because `import` is built from
// them and writes to them during the test.
class LegacyImportTest : public ::testing::Test {
protected:
    // The free-memory hook is global. Clearing it here, and not at the end of a test, also covers
    // an ASSERT that leaves the test early, so a later test does not run with too little memory.
    ~LegacyImportTest() override { mem::freeHook() = nullptr; }
    LegacyProject result;
    std::atomic<float> progress{0.0f};
    LegacyImport import{result, &progress, 0, 1};
    TempDir dir;
};

// Each tick reports steps done over the total, held below 1. With a total of 3 the third tick
// would give 3/3, so it shows 0.99, and ticks past the total stay there. The value 1 is left to
// finishLegacyProject, so a reader of the progress value can take 1 as the end.
TEST_F(LegacyImportTest, ProgressStaysBelowOneUntilTheLastStep) {
    import.total = 3;
    std::vector<float> seen;
    for (int i = 0; i < 5; ++i) {
        import.tick();
        seen.push_back(progress.load());
    }
    // The vectors are compared exactly, so the thirds are written as the same float divisions and
    // not as rounded decimals.
    EXPECT_EQ(seen, (std::vector<float>{1.0f / 3.0f, 2.0f / 3.0f, 0.99f, 0.99f, 0.99f}));
    LegacyImport none{result, nullptr, 0, 0};
    none.tick();  // no progress value and no total: nothing to show, nothing to divide by
    EXPECT_EQ(none.done, 1);
    finishLegacyProject(import, "P", false);
    EXPECT_EQ(progress.load(), 1.0f);
    EXPECT_TRUE(result.ok);
}

// The entries cover what a listing may meet: two spellings of one name, names starting with "._",
// a folder with a program's extension, a link to a file and a link to nothing. The "._" names, the
// folder and the dead link are left out, while ".x" and the live link are kept.
TEST_F(LegacyImportTest, TheFolderIsListedByLowerCaseNamesOfItsFilesOnly) {
    writeText(dir / "Kick.PGM", "a");
    writeText(dir / "kick.pgm", "b");
    writeText(dir / "._Kick.pgm", "c");
    writeText(dir / "SONG.MID", "d");
    writeText(dir / "._", "e");
    writeText(dir / ".x", "f");
    fs::create_directory(dir / "x.pgm");
    fs::create_symlink(dir / "SONG.MID", dir / "Link.Mid");
    fs::create_symlink(dir / "gone", dir / "dead.pgm");
    FolderListing const listing = listFolderNoCase(dir.path());
    std::vector<std::string> keys;
    for (auto const& [key, path] : listing)
        keys.push_back(key);
    // The keys are compared without sorting them first, so the listing itself must run in key
    // order.
    EXPECT_EQ(keys, (std::vector<std::string>{".x", "kick.pgm", "link.mid", "song.mid"}));
    std::string const kick = listing.at("kick.pgm");
    // Either spelling may win: folder iteration has no fixed order, and on a case-blind volume the
    // second write goes into the first file. The rule is one entry whose path really exists.
    EXPECT_TRUE(kick == (dir / "Kick.PGM").string() || kick == (dir / "kick.pgm").string()) << kick;
    EXPECT_EQ(listing.at("song.mid"), (dir / "SONG.MID").string());

    // The paths come in the order of their lower-case keys but keep the spelling on disk, which a
    // case-sensitive volume needs to open them.
    EXPECT_EQ(filesWithExtension(listing, ".mid"),
              (std::vector<std::string>{(dir / "Link.Mid").string(), (dir / "SONG.MID").string()}));
    EXPECT_TRUE(filesWithExtension(listing, ".aps").empty());
    EXPECT_TRUE(listFolderNoCase(dir / "nowhere").empty());
}

// A dot counts only in the last part of the path and not as its first character, so "/a/b.c/kit"
// and ".pgm" have no extension. Of several dots the last one counts: "a.tar.GZ" gives ".gz".
TEST(LegacyNames, LowerExtension) {
    struct Case {
        char const* name;
        char const* ext;
    } const cases[] = {
        {"Kit.PGM", ".pgm"}, {"/a/b.c/kit", ""}, {".pgm", ""}, {"a.tar.GZ", ".gz"}, {"C:\\x\\SONG.Mid", ".mid"},
        {"", ""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(lowerExtension(c.name), c.ext) << c.name;
}

// An import that found no sequence still ends with one 4-bar sequence holding one track. Assigning
// drum programs is asked for here too, but with no program in the project the track keeps its
// default.
TEST_F(LegacyImportTest, TheLastStepMakesTheProjectPlayable) {
    finishLegacyProject(import, "Empty", true);
    Project const& p = result.project;
    EXPECT_EQ(p.name, "Empty");
    ASSERT_EQ(p.sequences.size(), 1u);
    Sequence const& s = p.sequences[0];
    EXPECT_EQ(s.name, "Sequence 01");
    EXPECT_EQ(s.bars, 4);
    EXPECT_EQ(s.bpm, 0.0);
    ASSERT_EQ(s.tracks.size(), 1u);
    Track expected;
    // Ids come from one running counter: the track takes the number after its sequence, and lastId
    // must end on it so that the next new id is free.
    expected.id = s.id + 1;
    expected.name = "Track 01";
    EXPECT_EQ(s.tracks[0], expected) << "a track of every default";
    EXPECT_EQ(p.lastId, s.tracks[0].id);

    // The keygroup program is added first, so the drum program is at index 1 either way: "Kit"
    // when withDrum is set, else "Kit 2". Taking simply the first program of the project would
    // fail both assigning cases.
    struct Case {
        bool assign;
        bool withDrum;
    } const cases[] = {{true, true}, {false, true}, {true, false}};
    for (Case const& c : cases) {
        LegacyProject r;
        LegacyImport in{r, nullptr, 0, 1};
        r.project.addProgram("Keys", ProgramType::Keygroup);
        std::uint32_t const drum = c.withDrum ? r.project.addProgram("Kit", ProgramType::Drum).id : 0;
        r.project.addProgram("Kit 2", ProgramType::Drum);
        Sequence& first = r.project.addSequence("A");
        first.bpm = 0;
        Sequence& second = r.project.addSequence("B");
        second.bpm = 98.5;
        r.project.addSequence("C").bpm = 140;
        for (int type : {0, 1, 2}) {
            Track& t = second.tracks.emplace_back();
            t.type = static_cast<std::int8_t>(type);
        }
        Track& named = second.tracks.emplace_back();
        // A track that already names a program keeps it, even an id that no program here was
        // given.
        named.program = 77;
        finishLegacyProject(in, "P", c.assign);
        // The project takes the first tempo that is not 0: "A" has none, so "B" gives 98.5 and the
        // 140 of "C" is not looked at.
        EXPECT_EQ(r.project.bpm, 98.5);
        EXPECT_EQ(r.project.sequences.size(), 3u);
        std::uint32_t const want = c.assign ? (c.withDrum ? drum : r.project.programs[1].id) : 0;
        EXPECT_EQ(second.tracks[0].program, want) << c.assign << c.withDrum;
        EXPECT_EQ(second.tracks[1].program, 0u) << "only drum tracks";
        EXPECT_EQ(second.tracks[2].program, 0u);
        EXPECT_EQ(second.tracks[3].program, 77u);
    }
}

// The program names four samples: two good files, LOST without a file and CUT with its data cut
// off. One import runs through all the loads, so lists and counters add up from step to step.
TEST_F(LegacyImportTest, OneProgramFile) {
    test::writeMonoWav(dir / "SNARE.WAV", 500);
    test::writeMonoWav(dir / "HAT.WAV", 500);
    test::Mpc1000Image image;
    image.layer(0, 0, "SNARE");
    image.layer(1, 0, "HAT");
    image.layer(2, 0, "LOST");
    image.layer(3, 0, "CUT");
    test::writeBytes(dir / "SET.PGM", image.b);
    test::writeMonoWav(dir / "CUT.WAV", 500);
    ASSERT_TRUE(test::cutInsideData(dir / "CUT.WAV"));
    test::writeBytes(dir / "JUNK.PGM", Bytes(100, 1));
    import.total = 10;

    // A file that is no program is listed as missing under its own file name, and the import goes
    // on.
    legacyLoadProgram(import, (dir / "JUNK.PGM").string());
    EXPECT_EQ(result.missing, (std::vector<std::string>{"JUNK.PGM"}));
    EXPECT_TRUE(result.project.programs.empty());

    // Too little memory: nothing added, every sample the program named counted.
    mem::freeHook() = [] { return 100ul << 20; };
    legacyLoadProgram(import, (dir / "SET.PGM").string());
    EXPECT_TRUE(result.project.programs.empty());
    EXPECT_TRUE(result.project.samples.empty());
    // A lower bound, since SNARE and HAT are surely counted while the count for LOST and CUT is
    // left open.
    EXPECT_GE(result.lowMemorySkipped, 2u);
    mem::freeHook() = nullptr;
    // The counter adds up over calls, so it is cleared to let the next check speak for the
    // following load alone.
    result.lowMemorySkipped = 0;

    legacyLoadProgram(import, (dir / "SET.PGM").string());
    ASSERT_EQ(result.project.programs.size(), 1u);
    // LOST stands here once although two loads of SET.PGM named it.
    EXPECT_EQ(result.missing, (std::vector<std::string>{"JUNK.PGM", "LOST"}));
    EXPECT_EQ(result.cutShort, std::vector<std::string>{"CUT.WAV"}) << "loaded as far as it holds";
    EXPECT_EQ(result.lowMemorySkipped, 0u);
    EXPECT_EQ(result.audio.size(), 3u);
    // Each call is one step, whether the file was junk, did not fit or loaded. Otherwise the
    // progress would fall behind the total.
    EXPECT_EQ(import.done, 3);

    // A second program of the project naming the same file lists it once.
    test::Mpc1000Image other;
    other.layer(0, 0, "CUT");
    test::writeBytes(dir / "OTHER.PGM", other.b);
    legacyLoadProgram(import, (dir / "OTHER.PGM").string());
    ASSERT_EQ(result.project.programs.size(), 2u);
    EXPECT_EQ(result.cutShort, std::vector<std::string>{"CUT.WAV"});
}

TEST_F(LegacyImportTest, OneSampleFile) {
    std::vector<float> audio(3000, 0.25f);
    std::vector<std::uint8_t> const slic = makeSlicChunk({{0, 1000}, {1000, 3000}}, 3000);
    writeWav16((dir / "Loop.WAV").string(), audio.data(), 3000, 1, 48000, &slic);
    test::writeSnd(dir / "Bass.snd", "HEADER NAME", 800, 100, 0, 22050, 2);
    test::writeMonoWav(dir / "kick.wav", 10);
    Bytes form1(38, 0);  // a form 1 header with no room for data
    form1[0] = 1;
    form1[1] = 1;
    test::put32(form1, 19, 4);
    test::writeBytes(dir / "SHORT.SND", form1);
    writeText(dir / "text.wav", "not audio");
    // The sample is put in by hand, without audio, to stand for one already loaded. The reference
    // is used before the loads below, which add samples and could move this one.
    Sample& kick = result.project.samples.emplace_back();
    kick.id = result.project.newId();
    kick.name = "KICK";

    for (char const* name : {"Loop.WAV", "Bass.snd", "kick.wav", "SHORT.SND", "text.wav"})
        legacyLoadSample(import, (dir / name).string());
    EXPECT_EQ(result.missing, (std::vector<std::string>{"SHORT.SND", "text.wav"}));
    ASSERT_EQ(result.project.samples.size(), 3u) << "kick.wav is skipped beside KICK";
    Sample const& loop = result.project.samples[1];
    EXPECT_EQ(loop.name, "Loop");
    EXPECT_EQ(loop.file, "");
    EXPECT_EQ(loop.rate, 48000u);
    EXPECT_EQ(loop.frames, 3000u);
    // Just the slice starts are kept: {0, 1000} and {1000, 3000} become 0 and 1000, and the last
    // slice runs to the end of the audio.
    EXPECT_EQ(std::vector<std::uint64_t>(loop.slices.begin(), loop.slices.end()), (std::vector<std::uint64_t>{0, 1000}));
    Sample const& bass = result.project.samples[2];
    EXPECT_EQ(bass.name, "Bass") << "the stem, not the header's name";
    EXPECT_EQ(bass.ch, 2);
    EXPECT_EQ(bass.rate, 22050u);
    EXPECT_EQ(bass.frames, 800u);
    ASSERT_TRUE(result.audio.get(bass.id));
    EXPECT_EQ(result.audio.get(bass.id)->frames(), 800u);
    EXPECT_EQ(result.lowMemorySkipped, 0u);
    // Five files, five steps: the skipped kick.wav and the two unreadable files count as well.
    EXPECT_EQ(import.done, 5);
    EXPECT_TRUE(result.cutShort.empty());

    // A file cut short loads what it holds and is listed apart.
    test::writeMonoWav(dir / "Cut.wav", 10);
    ASSERT_TRUE(test::cutInsideData(dir / "Cut.wav"));
    legacyLoadSample(import, (dir / "Cut.wav").string());
    EXPECT_EQ(result.missing, (std::vector<std::string>{"SHORT.SND", "text.wav"}));
    EXPECT_EQ(result.cutShort, std::vector<std::string>{"Cut.wav"});
    ASSERT_EQ(result.project.samples.size(), 4u);
    // Half of the 10 frames are left after the cut, and the sample's audio has that length, not
    // the one the header promised.
    EXPECT_EQ(result.audio.frames(result.project.samples[3].id), 5u);

    mem::freeHook() = [] { return 100ul << 20; };
    test::writeMonoWav(dir / "more.wav", 10);
    legacyLoadSample(import, (dir / "more.wav").string());
    // The name is compared with the loaded samples before memory is looked at, so a sample already
    // there does not raise the count.
    legacyLoadSample(import, (dir / "LOOP.wav").string());  // already there: not counted
    EXPECT_EQ(result.lowMemorySkipped, 1u);
    EXPECT_EQ(result.project.samples.size(), 4u);
}

// The sampler data names the last frame played, while a sample's end is one past it: 899 becomes
// 900. For 999 the end would be 1000, the whole 1000 frames, which is stored as 0.
TEST_F(LegacyImportTest, ASampleTakesTheTrimOfTheMakersSamplerData) {
    Bytes const pcm(2000, 0);  // 1000 frames of 16-bit mono
    struct Case {
        std::uint32_t start, last;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> slices;
        std::uint64_t wantStart, wantEnd;
    } const cases[] = {
        {10, 899, {}, 10, 900},
        {20, 998, {{0, 300}, {300, 600}, {600, 1000}}, 20, 999},  // slices of the sampler data are not taken
        {0, 999, {}, 0, 0},  // an end at the frame count is the end of the audio
    };
    for (Case const& c : cases) {
        // Each case needs its own project: the file is called trim.wav each time, and a second
        // sample of that name would be skipped.
        LegacyProject r;
        LegacyImport in{r, nullptr, 0, 1};
        std::string const path = test::WavBuilder()
                                     .fmt(1, 1, 44100, 16)
                                     .data(pcm)
                                     .chunk("smpl", test::smplMaker(c.start, c.last, c.slices))
                                     .save(dir / "trim.wav");
        legacyLoadSample(in, path);
        ASSERT_EQ(r.project.samples.size(), 1u);
        Sample const& s = r.project.samples[0];
        EXPECT_TRUE(s.slices.empty()) << c.start;
        EXPECT_EQ(s.start, c.wantStart) << c.start;
        EXPECT_EQ(s.end, c.wantEnd) << c.start;
    }
}

// A fitting extension is not enough: the .mid, .all and .xpj files here fail by their content. Nor
// is content enough, as notes.txt starts like XML but has the wrong extension. All are refused
// with kind 0 and one message, before any progress is reported.
TEST(LegacyProjectKinds, PathsOfNoKnownKindAreRefused) {
    TempDir dir;
    writeText(dir / "plain.mid", "MThd plain");
    writeText(dir / "other.all", "1234MPC3000 ALL....");
    // These are the first bytes of a gzip stream, so the .xpj holds no plain XML.
    Bytes gzip = {0x1F, 0x8B, 0x08, 0x00};
    test::writeBytes(dir / "zipped.xpj", gzip);
    writeText(dir / "notes.txt", "<?xml");
    std::atomic<float> progress{0.5f};
    for (char const* name : {"plain.mid", "other.all", "zipped.xpj", "notes.txt", "missing.aps.txt"}) {
        LegacyProject const r = importLegacyProject((dir / name).string(), &progress);
        EXPECT_FALSE(r.ok) << name;
        EXPECT_EQ(r.kind, 0) << name;
        EXPECT_EQ(r.error, "not a project this MPC knows") << name;
        EXPECT_TRUE(r.project.sequences.empty()) << name;
    }
    EXPECT_EQ(progress.load(), 0.5f) << "untouched";

    // The extension's case does not matter: an empty list is still a project.
    writeText(dir / "PROJECT.PRJ", "");
    // The progress pointer may be null. Kind 2 is the kind that .prj and MPC1000 .ALL files share.
    LegacyProject const prj = importLegacyProject((dir / "PROJECT.PRJ").string(), nullptr);
    EXPECT_EQ(prj.kind, 2);
    EXPECT_TRUE(prj.ok) << prj.error;
}

}  // namespace
}  // namespace orvl
