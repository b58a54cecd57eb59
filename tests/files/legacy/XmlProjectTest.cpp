// Projects of the maker's older software in their XML form, built in
// temporary folders: the .xpj file, its "_[ProjectData]" folder with .xpm
// programs, .wav samples, .sxq sequences and the .xal file.

#include <gtest/gtest.h>

#include "TempRoots.h"
#include "files/legacy/LegacyFixture.h"
#include "files/legacy/LegacyProject.h"
#include "files/legacy/SequenceDispatch.h"
#include "files/legacy/XpmFixture.h"
#include "platform/SystemProbes.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The names in files are split at ';' and each becomes a File element: "a.xpm;b.wav" gives two, an
// empty string none. The text in more follows FileList as raw XML. Nothing is escaped here, so
// callers must pass text that is already valid inside XML.
std::string xpj(std::string const& files, std::string const& more = "") {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project><FileList>";
    for (std::size_t at = 0; at < files.size();) {
        // After the last ';' find returns npos, which min turns into the length of the text, so
        // the last name ends there. For "a;bc" the pairs of at and end are 0, 1 and 2, 4; then at
        // is 5, past the size, and the loop stops.
        std::size_t const end = std::min(files.find(';', at), files.size());
        s += "<File>" + files.substr(at, end - at) + "</File>";
        at = end + 1;
    }
    return s + "</FileList>" + more + "</Project>\n";
}

// Both arguments are XML fragments put in as they stand, so a test can also pass empty or odd
// elements.
std::string xal(std::string const& sequences, std::string const& songs) {
    return "<?xml version=\"1.0\"?><MPCVObject><AllSeqSamps><Sequences>" + sequences + "</Sequences><Songs>" + songs +
           "</Songs></AllSeqSamps></MPCVObject>";
}

class XmlProject : public ::testing::Test {
protected:
    // The hook is global and outlives the fixture. Clearing it here works even when an ASSERT
    // leaves a test early, so a pretended memory size can't reach the next test.
    ~XmlProject() override { mem::freeHook() = nullptr; }
    fs::path data() const { return dir / "Song_[ProjectData]"; }
    void SetUp() override { fs::create_directories(data()); }
    // An .sxq of one bar: a track on program "Kit" and one on none.
    void sxq(std::string const& name, std::string const& sequenceName = "Seq") const {
        Project p;
        std::uint32_t const kit = p.addProgram("Kit", ProgramType::Drum).id;
        Sequence& s = p.addSequence(sequenceName);
        // The order matters to the checks below: tracks[0] is the one on Kit, and tracks[1] has
        // program 0, which stands for none.
        for (std::uint32_t program : {kit, 0u}) {
            Track& t = s.tracks.emplace_back();
            t.id = p.newId();
            t.program = program;
            t.events = SharedList<NoteEvent>(std::vector<NoteEvent>{test::note(0, 0, 100, 240)});
        }
        SeqSaveResult const r = writeSequenceFile(p, s, (data() / name).string(), SeqFormat::Sxq);
        // A fatal assert needs a function that returns void. It leaves only this helper; the
        // calling test runs on.
        ASSERT_TRUE(r.ok) << r.message;
    }
    LegacyProject open(fs::path const& path) {
        LegacyProject r = importLegacyProject(path.string(), &progress);
        // This is an EXPECT because the method returns a value, which a fatal assert does not
        // allow. It is asked of refused files too, so the kind must be right even when ok is
        // false.
        EXPECT_EQ(r.kind, 1);
        return r;
    }
    std::vector<std::string> sequenceNames(LegacyProject const& r) {
        std::vector<std::string> names;
        for (Sequence const& s : r.project.sequences)
            names.push_back(s.name);
        return names;
    }

    TempDir dir;
    // Shared by all the open calls of one test; the fixture sets it to 0 only once.
    std::atomic<float> progress{0.0f};
};

TEST_F(XmlProject, ProgramsSamplesSequencesAndSongs) {
    // The list mixes both slashes and uses other letter case than the disk: Programs\Kit.XPM must
    // find kit.xpm in the data folder. Drums.Audio.XPM, gone.wav and notes.txt have no file there,
    // yet they are not expected among the missing ones.
    test::writeTextFile(dir / "Song.xpj",
                        xpj("Programs\\Kit.XPM;Drums.Audio.XPM;Programs/Gone.xpm;Synth.xpm;Plug.xpm;Broken.xpm;"
                            "Samples\\hit.wav;pad.WAV;gone.wav;notes.txt"));
    test::writeTextFile(data() / "kit.xpm",
                        test::xpmDocument("Drum", "<ProgramName>Kit</ProgramName><Instruments>" +
                                                      test::instrument(1, test::layers({test::sampleLayer("hit")})) +
                                                      "</Instruments>"));
    test::writeTextFile(data() / "Synth.xpm", test::xpmDocument("Midi", "<ProgramName>Synth</ProgramName>"));
    test::writeTextFile(data() / "Plug.xpm", test::xpmDocument("Plugin", "<ProgramName>Pluggy</ProgramName>"));
    test::writeTextFile(data() / "Broken.xpm", "<MPCVObject><Program");
    test::writeMonoWav(data() / "hit.wav", 100);
    test::writeMonoWav(data() / "pad.wav", 200);
    // 03.sxq says 3, which names 3.sxq alone; 01.sxq says 1 again, which is taken once.
    for (char const* name : {"1.sxq", "2.sxq", "12.sxq", "03.sxq", "01.sxq", "0.sxq", "x.sxq"})
        sxq(name, name);
    // The only entry is inactive: the .sxq files give the list, the songs still count.
    test::writeTextFile(data() / "All.xal",
                        xal("<Sequence number=\"5\"><Active>False</Active><Name>Off</Name></Sequence>",
                            "<Song><Name>Verse</Name><TempoIgnore>True</TempoIgnore>"
                            "<SeqIndex repeat=\"0\">0</SeqIndex><SeqIndex repeat=\"500\">11</SeqIndex>"
                            "<SeqIndex>-1</SeqIndex><SeqIndex/><SeqIndex>2</SeqIndex><SeqIndex>1</SeqIndex></Song>"
                            "<Song><TempoIgnore>true</TempoIgnore><SeqIndex>0</SeqIndex></Song>"));
    LegacyProject const r = open(dir / "Song.xpj");
    ASSERT_TRUE(r.ok) << r.error;
    Project const& p = r.project;
    EXPECT_EQ(p.name, "Song");
    // The names come without their folder, and a program whose file exists but can't be parsed
    // counts as missing too.
    EXPECT_EQ(r.missing, (std::vector<std::string>{"Gone.xpm", "Broken.xpm"}));
    ASSERT_EQ(p.programs.size(), 3u);
    EXPECT_EQ(p.programs[0].name, "Kit");
    EXPECT_EQ(p.programs[0].type, ProgramType::Drum);
    EXPECT_EQ(p.programs[1].name, "Synth");
    EXPECT_EQ(p.programs[1].type, ProgramType::Midi);
    EXPECT_EQ(p.programs[2].name, "Pluggy");
    EXPECT_EQ(p.programs[2].type, ProgramType::Plugin);
    ASSERT_EQ(p.samples.size(), 2u) << "hit.wav came with the program";
    EXPECT_EQ(p.samples[0].name, "hit");
    EXPECT_EQ(p.samples[1].name, "pad");

    // The order is by number; as text, 12.sxq would come before 2.sxq. Without a list from the
    // .xal file, 0.sxq and x.sxq give no sequence.
    EXPECT_EQ(sequenceNames(r), (std::vector<std::string>{"1.sxq", "2.sxq", "12.sxq"}));
    Sequence const& first = p.sequences[0];
    ASSERT_EQ(first.tracks.size(), 2u);
    // The .sxq file was written from a separate project with ids of its own, so the import has to
    // tie the track to this project's Kit anew.
    EXPECT_EQ(first.tracks[0].program, p.programs[0].id);
    EXPECT_EQ(first.tracks[1].program, 0u) << "no drum program is handed to tracks without one";

    Song const& verse = p.songs[0];
    EXPECT_EQ(verse.name, "Verse");
    EXPECT_TRUE(verse.ignoreTempo);
    // SeqIndex is the sequence number less one. 0 is 1.sxq, its repeat of 0 raised to 1; 11 is
    // 12.sxq, its 500 cut to 99; 1 is 2.sxq, played once for lack of a repeat. The -1, the empty
    // element and the 2 (number 3) match no sequence and are dropped.
    EXPECT_EQ(verse.steps, (std::vector<SongStep>{{p.sequences[0].id, 1}, {p.sequences[2].id, 99},
                                                  {p.sequences[1].id, 1}}));
    // A song without a Name element keeps the name a new Song has.
    EXPECT_EQ(p.songs[1].name, Song{}.name);
    EXPECT_FALSE(p.songs[1].ignoreTempo) << "only True";
    EXPECT_EQ(p.songs[1].steps.size(), 1u);
    EXPECT_EQ(progress.load(), 1.0f);
}

TEST_F(XmlProject, TheXalFileNamesTheSequences) {
    test::writeTextFile(dir / "Song.xpj", xpj(""));
    for (char const* name : {"0.sxq", "1.sxq", "2.sxq", "7.sxq"})
        sxq(name, name);
    // The first .xal that loads decides; a broken one before it is passed over.
    test::writeTextFile(data() / "a.xal", "<MPCVObject>");
    // The entries stand out of order to show that the result is sorted by number. An entry without
    // a number counts as 0, one without Active is in use, one without Name keeps the name from its
    // .sxq file, and 9 is dropped as there is no 9.sxq.
    test::writeTextFile(data() / "b.xal",
                        xal("<Sequence number=\"2\"><Active>True</Active><Name>Chorus</Name></Sequence>"
                            "<Sequence number=\"1\"></Sequence><Sequence><Name>Zero</Name></Sequence>"
                            "<Sequence number=\"9\"><Name>Absent</Name></Sequence>",
                            "<Song><Name>S</Name><SeqIndex>-1</SeqIndex><SeqIndex>9223372036854775807</SeqIndex>"
                            "<SeqIndex>1</SeqIndex></Song>"));
    // If this file were read as well, 7.sxq would turn up among the sequences.
    test::writeTextFile(data() / "c.xal", xal("<Sequence number=\"7\"/>", ""));
    LegacyProject const r = open(dir / "Song.xpj");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(sequenceNames(r), (std::vector<std::string>{"Zero", "1.sxq", "Chorus"}));
    // The largest 64-bit value can't be raised by one to get a sequence number, so that step must
    // be dropped without overflow. What remains is -1 for Zero and 1 for number 2, Chorus.
    EXPECT_EQ(r.project.songs[0].steps,
              (std::vector<SongStep>{{r.project.sequences[0].id, 1}, {r.project.sequences[2].id, 1}}))
        << "SeqIndex -1 is sequence number 0";
}

TEST_F(XmlProject, TheTempoIsHeldToItsRange) {
    // An element with text is held to 20 to 999, and words or nan end at 20. A missing or empty
    // element leaves the tempo at 90.
    struct Case {
        char const* bpm;
        double want;
    } const cases[] = {
        {"<BPM>250.5</BPM>", 250.5}, {"<BPM>5</BPM>", 20}, {"<BPM>1200</BPM>", 999}, {"<BPM>fast</BPM>", 20},
        {"<BPM>nan</BPM>", 20},      {"<BPM/>", 90},     {"", 90},
    };
    for (Case const& c : cases) {
        test::writeTextFile(dir / "Song.xpj", xpj("", c.bpm));
        LegacyProject const r = open(dir / "Song.xpj");
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.project.bpm, c.want) << c.bpm;
    }
}

TEST_F(XmlProject, WithoutTheDataFolderFilesAreBesideTheProject) {
    // SetUp has already made this folder; with it gone, only files beside the project can be
    // found.
    fs::remove_all(data());
    test::writeTextFile(dir / "Other.xpj", xpj("Programs\\Synth.xpm;kick.wav"));
    test::writeTextFile(dir / "SYNTH.XPM", test::xpmDocument("Midi", "<ProgramName>Synth</ProgramName>"));
    test::writeMonoWav(dir / "Kick.wav", 50);
    LegacyProject const r = open(dir / "Other.xpj");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.project.name, "Other");
    ASSERT_EQ(r.project.programs.size(), 1u);
    EXPECT_EQ(r.project.programs[0].name, "Synth");
    ASSERT_EQ(r.project.samples.size(), 1u);
    // The sample is named after the file on disk, Kick, not after the listed kick.wav.
    EXPECT_EQ(r.project.samples[0].name, "Kick");
    EXPECT_TRUE(r.missing.empty());
}

TEST_F(XmlProject, FilesThatAreNoProjectFail) {
    // In turn: elements left open, well-formed XML with another root, and a tag cut short. All
    // three must give the same message.
    struct Case {
        char const* text;
    } const cases[] = {{"<?xml version=\"1.0\"?><Project><FileList>"}, {"<?xml version=\"1.0\"?><MPCVObject/>"},
                       {"<Project"}};
    for (Case const& c : cases) {
        test::writeTextFile(dir / "Song.xpj", c.text);
        LegacyProject const r = open(dir / "Song.xpj");
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.error, "not an MPC project") << c.text;
        // This can hold over all three passes only because no import in this test gets to its end.
        EXPECT_LT(progress.load(), 1.0f);
    }
}

// The parsed tree of an XML file takes many times its size: a file that could
// not fit is not parsed.
TEST_F(XmlProject, XmlFilesTakeTheMemoryCheck) {
    test::writeTextFile(dir / "Song.xpj", xpj(""));
    // The 2000 spaces add no content. They lift this file above the size the second case leaves
    // room for, while the project file is only 80 bytes long.
    test::writeTextFile(data() / "All.xal", xal("<Sequence number=\"1\"><Name>Named</Name></Sequence>" +
                                                    std::string(2000, ' '), ""));
    sxq("1.sxq", "From file");
    struct Case {
        unsigned long memAvailable;  // 0: the machine's own
        char const* error;
        char const* name;
    } const cases[] = {
        {0, "", "Named"},
        {mem::kReserve + 32 * 1000, "", "From file"},  // room for the project file, not for the .xal file
        {100ul << 20, "project file too large", ""},
    };
    // Each pass sets or clears the hook itself, so the cases don't depend on their order.
    for (Case const& c : cases) {
        if (c.memAvailable)
            mem::freeHook() = [n = c.memAvailable] { return n; };
        else
            mem::freeHook() = nullptr;
        LegacyProject const r = open(dir / "Song.xpj");
        // A refused .xal file is no error: the import succeeds and takes the names inside the .sxq
        // files. Only a refused project file makes it fail.
        EXPECT_EQ(r.error, c.error) << c.memAvailable;
        if (r.ok) {
            EXPECT_EQ(sequenceNames(r), (std::vector<std::string>{c.name})) << c.memAvailable;
        }
    }
}

TEST_F(XmlProject, SongsAndSequencesStopAtTheProjectsLimits) {
    std::string songs;
    for (int i = 0; i < 33; ++i)
        songs += "<Song><Name>S" + std::to_string(i) + "</Name><SeqIndex>0</SeqIndex></Song>";
    test::writeTextFile(dir / "Song.xpj", xpj(""));
    // With no Sequence entries, the numbered .sxq files give the list, and SeqIndex 0 of each song
    // finds 1.sxq.
    test::writeTextFile(data() / "All.xal", xal("", songs));
    for (int i = 1; i <= 140; ++i) {
        std::string name = "N";  // appended: GCC 12 warns falsely on "N" + std::to_string
        name += std::to_string(i);
        sxq(std::to_string(i) + ".sxq", name);
    }
    LegacyProject const r = open(dir / "Song.xpj");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.project.sequences.size(), 128u);
    // The name shows which sequences are kept: in order of number, those from 129 on fall away.
    EXPECT_EQ(r.project.sequences.back().name, "N128");
    ASSERT_EQ(r.project.songs.size(), 32u);
    EXPECT_EQ(r.project.songs[31].name, "S31");
    EXPECT_EQ(r.project.songs[31].steps.size(), 1u);
}

}  // namespace
}  // namespace orvl
