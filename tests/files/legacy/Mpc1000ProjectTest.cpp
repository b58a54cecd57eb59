// MPC1000/2500 project folders built in temporary folders: a .prj list or an
// ALL file beside programs and samples.

#include <gtest/gtest.h>

#include "TempRoots.h"
#include "files/legacy/AllFixture.h"
#include "files/legacy/LegacyFixture.h"
#include "files/legacy/LegacyProject.h"
#include "platform/SystemProbes.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;
using test::All1000;
using test::Bytes;
using test::TempDir;

// Each test fills the folder "Gig" with programs, samples and an ALL file, then opens one of them
// by name. The folder sits inside the temporary one because its name becomes the project's name,
// which a test checks.
class Mpc1000Project : public ::testing::Test {
protected:
    ~Mpc1000Project() override { mem::freeHook() = nullptr; }
    void SetUp() override { fs::create_directories(folder()); }
    fs::path folder() const { return dir / "Gig"; }
    fs::path at(std::string const& name) const { return folder() / name; }
    // Writes a program with a single layer naming `sample`, without an extension. The sample file
    // is left to the test, so it can also be missing.
    void program(std::string const& name, std::string const& sample) const {
        test::Mpc1000Image image;
        image.layer(0, 0, sample);
        test::writeBytes(at(name), image.b);
    }
    // Sequences 1 and 3; a song of an empty name and one of steps to 3, and 7
    // which the file lacks.
    void allFile(std::string const& name) const {
        All1000 f;
        f.entry(0, "Intro", f.append());
        f.entry(2, "Verse", f.append());
        // Steps name sequences by their 1-based number in the file, so 3 means the entry at index
        // 2. The repeats 0 and 250 lie outside what a song step holds and must come back as 1 and
        // 99.
        f.song(0, "", {{1, 0}, {7, 1}, {3, 250}});
        f.song(1, "Main", {{3, 2}});
        test::writeBytes(at(name), f.b);
    }
    // The kind is checked here even for imports that fail later, since it is settled before the
    // files are read.
    LegacyProject open(std::string const& name) {
        LegacyProject r = importLegacyProject(at(name).string(), &progress);
        EXPECT_EQ(r.kind, 2);
        return r;
    }
    static std::vector<std::string> sampleNames(LegacyProject const& r) {
        std::vector<std::string> names;
        for (Sample const& s : r.project.samples)
            names.push_back(s.name);
        return names;
    }

    TempDir dir;
    std::atomic<float> progress{0.0f};
};

TEST_F(Mpc1000Project, AProjectListNamesItsFilesInAnyCase) {
    test::writeSnd(at("kick.snd"), "KICK", 400);
    test::writeMonoWav(at("Loop.wav"), 300);
    test::writeMonoWav(at("SNARE.WAV"), 200);
    program("set.pgm", "SNARE");
    program("OTHER.PGM", "SNARE");  // not on the list
    allFile("Songs.all");
    test::writeTextFile(at("readme.txt"), "x");
    test::writeTextFile(at("GIG.PRJ"), "KICK.SND\r\nLOOP.WAV  \r\nSET.PGM\r\nSONGS.ALL\r\nDEMO.IPT\r\nDEMO.PGM\r\n"
                                       "  \r\n\r\nREADME.TXT\r\nNOTES.DOC");
    LegacyProject const r = open("GIG.PRJ");
    ASSERT_TRUE(r.ok) << r.error;
    Project const& p = r.project;
    EXPECT_EQ(p.name, "Gig");
    // DEMO.PGM and NOTES.DOC are not in the folder and are reported. README.TXT is there, so it is
    // not reported although nothing is loaded from it, and the absent DEMO.IPT is passed over.
    // Blank lines and trailing blanks name no file.
    EXPECT_EQ(r.missing, (std::vector<std::string>{"DEMO.PGM", "NOTES.DOC"}));
    ASSERT_EQ(p.programs.size(), 1u);
    // SNARE comes first although the list starts with KICK.SND: programs load their samples before
    // the listed sample files are read. The other names take the spelling on disk, not the list's
    // capitals.
    EXPECT_EQ(sampleNames(r), (std::vector<std::string>{"SNARE", "kick", "Loop"}));
    for (Sample const& s : p.samples)
        EXPECT_TRUE(r.audio.get(s.id)) << s.name;
    ASSERT_EQ(p.sequences.size(), 2u);
    EXPECT_EQ(p.sequences[0].name, "Intro");
    EXPECT_EQ(p.sequences[1].name, "Verse");
    for (Sequence const& s : p.sequences)
        for (Track const& t : s.tracks)
            EXPECT_EQ(t.program, p.programs[0].id) << "drum tracks play the first drum program";
    EXPECT_EQ(p.songs[0].name, "Song");
    // The file's sequences 1 and 3 close up to indices 0 and 1, so steps must be turned into ids
    // and not kept as numbers. The step to 7 is dropped.
    EXPECT_EQ(p.songs[0].steps, (std::vector<SongStep>{{p.sequences[0].id, 1}, {p.sequences[1].id, 99}}));
    EXPECT_EQ(p.songs[1].name, "Main");
    EXPECT_EQ(p.songs[1].steps, (std::vector<SongStep>{{p.sequences[1].id, 2}}));
    EXPECT_FALSE(p.songs[1].loop);
    EXPECT_EQ(p.songs[2], Song{}) << "songs the file lacks stay as they were";
    EXPECT_EQ(progress.load(), 1.0f);
    EXPECT_EQ(r.lowMemorySkipped, 0u);
}

// With no program or ALL file on the list, those of the folder are taken instead. Both programs
// name SNARE, which is loaded once.
TEST_F(Mpc1000Project, AListOfSamplesOnlyTakesTheFolder) {
    test::writeMonoWav(at("KICK.WAV"), 100);
    test::writeMonoWav(at("SNARE.WAV"), 100);
    program("B.PGM", "SNARE");
    program("A.PGM", "SNARE");
    allFile("ALL_SEQS&SONGS.ALL");
    test::writeTextFile(at("X.PRJ"), "KICK.WAV\nGONE.WAV\nGONE.XYZ\n");
    LegacyProject const r = open("X.PRJ");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.missing.empty()) << "what the list missed is forgotten";
    EXPECT_EQ(r.project.programs.size(), 2u);
    EXPECT_EQ(sampleNames(r), (std::vector<std::string>{"SNARE", "KICK"})) << "the second program finds its sample again";
    EXPECT_EQ(r.project.sequences.size(), 2u);
}

// KICK.WAV lies in the folder but no program names it, so it stays out.
TEST_F(Mpc1000Project, AnAllFileOpensWithTheFolderPrograms) {
    test::writeMonoWav(at("KICK.WAV"), 100);
    test::writeMonoWav(at("SNARE.WAV"), 100);
    program("KIT.PGM", "SNARE");
    allFile("LIVE.ALL");
    LegacyProject const r = open("LIVE.ALL");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.project.programs.size(), 1u);
    EXPECT_EQ(sampleNames(r), (std::vector<std::string>{"SNARE"})) << "no sample file directly";
    EXPECT_EQ(r.project.sequences.size(), 2u);
    EXPECT_EQ(r.project.songs[1].name, "Main");
}

// The list holds a readable program too, yet the failed result carries no programs, and progress
// stays below 1 because the last step is not reached.
TEST_F(Mpc1000Project, AnAllFileItCannotReadEndsTheImport) {
    program("KIT.PGM", "SNARE");
    test::writeBytes(at("BAD.ALL"), Bytes(100, 0));
    test::writeTextFile(at("P.PRJ"), "KIT.PGM\nBAD.ALL\n");
    LegacyProject const r = open("P.PRJ");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_TRUE(r.project.programs.empty());
    EXPECT_LT(progress.load(), 1.0f);
}

// The samples are tiny against the 100 MiB reported free, so it is the low free memory itself that
// stops them. They are counted apart and not listed as missing, and the program goes with its
// sample.
TEST_F(Mpc1000Project, SamplesThatDoNotFitAreCounted) {
    test::writeMonoWav(at("KICK.WAV"), 1000);
    test::writeMonoWav(at("HAT.WAV"), 1000);
    test::writeMonoWav(at("SNARE.WAV"), 1000);
    program("KIT.PGM", "SNARE");
    test::writeTextFile(at("P.PRJ"), "KIT.PGM\nKICK.WAV\nHAT.WAV\n");
    mem::freeHook() = [] { return 100ul << 20; };
    LegacyProject const r = open("P.PRJ");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.lowMemorySkipped, 3u) << "the program's one sample and the two named";
    EXPECT_TRUE(r.project.programs.empty());
    EXPECT_TRUE(r.project.samples.empty());
    EXPECT_TRUE(r.missing.empty());
}

}  // namespace
}  // namespace orvl
