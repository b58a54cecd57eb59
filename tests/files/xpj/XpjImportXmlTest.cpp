/*
 * Builds small XML project folders in a temporary directory, imports them and checks the project
 * that comes back. be(), raw() and sxq() put together MIDI sequence bytes, and the fixture's
 * file() and project() write these and the program files to disk. testReader takes the place of
 * the program reader, so file lookup, tempo and track building can be checked apart from the real
 * program format; the last test uses the default reader and loads audio too. What is on disk
 * decides the result, so each file must be written before the import that should find it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <tinyxml2.h>

#include "TempRoots.h"
#include "files/Wav.h"
#include "files/xpj/XpjImport.h"
#include "files/xpj/XpjLoad.h"
#include "files/xpj/XpjTestUtil.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;

// Writes the low `bytes` bytes of v, highest first, the order MIDI files use: be(960, 2) gives 03
// C0. `bytes` may be at most 4, since shifting a 32-bit value by 32 or more is undefined.
std::string be(std::uint32_t v, int bytes) {
    std::string s;
    for (int i = bytes - 1; i >= 0; --i)
        s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}
// Takes ints so that values such as 0xFF need no cast. Zero bytes stay in the string, which a
// plain C string literal would cut off.
std::string raw(std::initializer_list<int> b) {
    std::string s;
    for (int c : b)
        s.push_back(static_cast<char>(c));
    return s;
}
// One track: a note at `tick` of `length`, and a tempo event when given.
std::string sxq(std::uint16_t division, int note, std::uint8_t tick, std::uint8_t length, std::uint32_t tempoUs = 0) {
    std::string events;
    // Zero means no tempo event at all, so the importer has to find the tempo elsewhere.
    if (tempoUs)
        events += raw({0, 0xFF, 0x51, 3}) + be(tempoUs, 3);
    // The times are one-byte MIDI deltas, so tick and length must stay below 128; a higher value
    // would be read as the start of a longer number. The note-off delta counts from the note-on,
    // which makes it the note's length.
    events += raw({tick, 0x90, note, 100, length, 0x80, note, 0});
    return "MThd" + be(6, 4) + be(0, 2) + be(1, 2) + be(division, 2) + "MTrk" +
           be(static_cast<std::uint32_t>(events.size()), 4) + events;
}

// Stands in for the .xpm element reader: "type" gives the kind, each
// <Sample name=> a layer sample, <Note pad= note=> a pad note.
std::uint32_t testReader(tinyxml2::XMLElement const* e, std::string const& fallback, Project& p,
                         XpjSampleIdOf const& sampleId, std::atomic<float>*) {
    if (!e)
        return 0;
    char const* type = e->Attribute("type");
    ProgramType kind = type && std::string(type) == "Keygroup" ? ProgramType::Keygroup : ProgramType::Drum;
    // Refusing an unknown type has to come before addProgram, or a rejected file would leave an
    // empty program behind. The returned 0 stands for "no program".
    if (!type || (std::string(type) != "Drum" && std::string(type) != "Keygroup"))
        return 0;
    Program& prog = p.addProgram(fallback, kind);
    // The returned id is dropped because the call itself is what enters the sample in the project.
    for (auto const* s = e->FirstChildElement("Sample"); s; s = s->NextSiblingElement("Sample"))
        sampleId(s->Attribute("name"));
    // The pad number indexes padNotes unchecked, so test files must name pads that exist. A
    // missing attribute reads as 0.
    for (auto const* n = e->FirstChildElement("Note"); n; n = n->NextSiblingElement("Note"))
        prog.padNotes[static_cast<std::size_t>(n->IntAttribute("pad"))] = static_cast<std::uint8_t>(n->IntAttribute("note"));
    return prog.id;
}

class XpjXml : public ::testing::Test {
protected:
    test::TempDir dir;
    // Writes a project file and returns its path. An empty bpm leaves the element out, which is a
    // different case from "0". A second project in one test needs its own name, or it overwrites
    // the first.
    std::string project(std::string const& bpm, std::vector<std::string> const& files, char const* name = "Song") {
        std::string x = "<?xml version=\"1.0\"?>\n<Project><Version><File_Version>1.7</File_Version></Version>";
        if (!bpm.empty())
            x += "<BPM>" + bpm + "</BPM>";
        x += "<FileList>";
        for (auto const& f : files)
            x += "<File>" + f + "</File>";
        x += "</FileList></Project>";
        std::string const path = (dir / (std::string(name) + ".xpj")).string();
        // EXPECT rather than ASSERT, because a gtest ASSERT can't be used in a function that
        // returns a value.
        EXPECT_TRUE(test::writePlain(path, x));
        return path;
    }
    void file(fs::path const& rel, std::string const& bytes) {
        fs::create_directories((dir / rel).parent_path());
        ASSERT_TRUE(test::writePlain((dir / rel).string(), bytes));
    }
    // `inner` lands inside the Program element, the one the reader is given, so Sample and Note
    // must be its direct children.
    static std::string xpm(char const* type, std::string const& inner = "") {
        return std::string("<MPCVObject><Program type=\"") + type + "\">" + inner + "</Program></MPCVObject>";
    }
};

TEST_F(XpjXml, FailuresAndTheEmptyProject) {
    // A file that is not there and one that is not XML give the same error; only a readable file
    // with another root gets its own.
    EXPECT_EQ(importXpjXml((dir / "none.xpj").string()).error, "xml parse failed");
    file("Other.xpj", "<Other/>");
    EXPECT_EQ(importXpjXml((dir / "Other.xpj").string()).error, "no <Project> root");
    file("Junk.xpj", "not xml at all");
    EXPECT_EQ(importXpj((dir / "Junk.xpj").string()).error, "xml parse failed");

    // With no tempo and no files the import still succeeds: it takes 120 bpm and makes one
    // sequence called "Imported".
    XpjImport const r = importXpjXml(project("", {}), testReader);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.header, "MPC-V XML (File_Version 1.7)");
    EXPECT_EQ(r.project.bpm, 120.0);
    ASSERT_EQ(r.project.sequences.size(), 1u);
    EXPECT_EQ(r.project.sequences[0].name, "Imported");
    EXPECT_TRUE(r.project.programs.empty());
}

TEST_F(XpjXml, ProgramsTheirSamplesAndTheTracksThatPlayThem) {
    // The project lists this as Programs\Kit.XPM, yet it lies in the data folder, so it must be
    // found by file name. Other.xpm does lie at its listed path, once the backslash is read as a
    // separator.
    file("Song_[ProjectData]/Kit.XPM", xpm("Drum", "<Sample name=\"Snare\"/><Note pad=\"5\" note=\"41\"/><Note pad=\"122\" note=\"0\"/>"));
    file("Programs/Other.xpm", xpm("Drum", "<Sample name=\"Snare\"/><Sample name=\"snare\"/>"));
    // Has no Program element, so the reader returns 0 and the listed file adds no program.
    file("Song_[ProjectData]/Bad.xpm", "<MPCVObject/>");
    // At 96 ticks per quarter, tick 96 and length 48 are a quarter and an eighth. The import
    // counts 960 per quarter, hence 960 and 480 below.
    file("Song_[ProjectData]/Seqs/B.sxq", sxq(96, 41, 96, 48));
    file("Song_[ProjectData]/A.SXQ", sxq(960, 30, 0, 0));
    // Neither this "._" file nor the listed Outside.sxq may show up: only A and B are expected, as
    // the data folder has sequences of its own.
    file("Song_[ProjectData]/._C.sxq", sxq(960, 30, 0, 0));
    file("Outside.sxq", sxq(960, 30, 0, 0));
    std::string const path = project("98.5", {"Programs\\Kit.XPM", "Programs\\Other.xpm", "Bad.xpm", "Outside.sxq"});
    XpjImport const r = importXpjXml(path, testReader);
    ASSERT_TRUE(r.ok) << r.error;
    Project const& p = r.project;
    EXPECT_EQ(p.bpm, 98.5);
    ASSERT_EQ(p.programs.size(), 2u);
    EXPECT_EQ(p.programs[0].name, "Kit");
    ASSERT_EQ(p.samples.size(), 2u);  // "Snare" shared, "snare" its own
    ASSERT_EQ(p.sequences.size(), 2u);
    EXPECT_EQ(p.sequences[0].name, "A");
    Sequence const& b = p.sequences[1];
    EXPECT_EQ(b.name, "B");
    ASSERT_EQ(b.tracks.size(), 1u);
    EXPECT_EQ(b.tracks[0].name, "Track");
    EXPECT_EQ(b.tracks[0].program, p.programs[0].id);
    NoteEvent const& n = b.tracks[0].events.at(0);
    EXPECT_EQ(n.t, 960u);
    EXPECT_EQ(n.d, 480u);
    EXPECT_EQ(n.n, 5);  // note 41 is pad 5's
    // The note ends at 960 + 480 = 1440, well within one 4/4 bar of 3840 ticks.
    EXPECT_EQ(b.bars, 1);
    EXPECT_EQ(p.sequences[0].tracks[0].events.at(0).n, 0);  // note 30: no pad, below 36
    EXPECT_EQ(r.notes, 2u);
}

TEST_F(XpjXml, TemposKeygroupNotesAndEntriesOutsideTheFolder) {
    file("Lead.xpm", xpm("Keygroup"));
    file("Seq/Tempo.sxq", sxq(960, 30, 0, 0, 631579));  // 95.000 bpm
    file("Long.sxq", sxq(960, 30, 0, 0));
    XpjImport r = importXpjXml(project("0", {"Lead.xpm", "Seq/Tempo.sxq"}), testReader);
    ASSERT_TRUE(r.ok);
    // 631579 is a rounded number of microseconds, so 60,000,000 / 631579 only comes close to 95.
    // The written BPM of 0 gives way to this tempo.
    EXPECT_NEAR(r.project.bpm, 95.0, 1e-3);
    EXPECT_EQ(r.project.sequences.at(0).tracks.at(0).type, 1);
    // A keygroup track keeps the MIDI note, whereas the drum track in the test above turned the
    // same note 30 into pad 0.
    EXPECT_EQ(r.project.sequences.at(0).tracks.at(0).events.at(0).n, 30);

    // A "BPM" of 0 with no tempo anywhere is held in range, not left at 0.
    r = importXpjXml(project("0", {"Long.sxq"}, "NoTempo"), testReader);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.project.bpm, 20.0);

    // Entries that climb out of the project's folder are not looked for there.
    fs::create_directories(dir / "inner");
    // Both files really exist one level above the project, so an empty result can only come from
    // the rule on paths. The list tries a parent path with each kind of slash and an absolute
    // path.
    file("secret.xpm", xpm("Drum"));
    file("secret.sxq", sxq(960, 30, 0, 0));
    std::string const x = "<Project><FileList><File>../secret.xpm</File><File>" + (dir / "secret.sxq").string() +
                          "</File><File>..\\secret.sxq</File></FileList></Project>";
    ASSERT_TRUE(test::writePlain((dir / "inner" / "P.xpj").string(), x));
    r = importXpjXml((dir / "inner" / "P.xpj").string(), testReader);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.project.programs.empty());
    ASSERT_EQ(r.project.sequences.size(), 1u);
    EXPECT_EQ(r.project.sequences[0].name, "Imported");

    // Two programs and no usable sequence: one track each.
    file("Two.xpm", xpm("Keygroup"));
    r = importXpjXml(project("", {"Lead.xpm", "Two.xpm", "Missing.sxq"}, "Two"), testReader);
    ASSERT_EQ(r.project.sequences.size(), 1u);
    ASSERT_EQ(r.project.sequences[0].tracks.size(), 2u);
    EXPECT_EQ(r.project.sequences[0].tracks[1].type, 1);
    // The plain import reads its programs with the .xpm element reader; without a reader none is made.
    std::string const plain = project("", {"Lead.xpm"}, "Plain");
    // An explicit {} passes an empty reader; leaving the argument out, as the next call does,
    // picks the default one.
    EXPECT_TRUE(importXpjXml(plain, {}).project.programs.empty());
    XpjImport const read = importXpjXml(plain);
    ASSERT_EQ(read.project.programs.size(), 1u);
    EXPECT_EQ(read.project.programs[0].type, ProgramType::Keygroup);
    // The program file holds no name of its own, so the file's stem is used.
    EXPECT_EQ(read.project.programs[0].name, "Lead");
}

TEST_F(XpjXml, ProgramsPlayTheSamplesOfTheDataFolder) {
    std::string const layer = "<Layers><Layer><SampleName>Kick</SampleName></Layer>"
                              "<Layer><SampleName>Snare</SampleName><VelStart>64</VelStart></Layer></Layers>";
    file("Song_[ProjectData]/Kit.xpm",
         xpm("Drum", "<ProgramName>Kit</ProgramName><Instruments><Instrument number=\"1\">" + layer +
                         "</Instrument></Instruments>"));
    // Length and level differ between the two sounds, so swapped layers would fail the checks on
    // frames and first value.
    std::vector<float> const kick(300, 0.25f);
    std::vector<float> const snare(500, -0.5f);
    // The case of both file names differs from the sample names or the usual extension, so the
    // lookup has to ignore case.
    ASSERT_TRUE(writeWav16((dir / "Song_[ProjectData]" / "kick.wav").string(), kick.data(), 300, 1, 44100));
    ASSERT_TRUE(writeWav16((dir / "Song_[ProjectData]" / "Snare.WAV").string(), snare.data(), 500, 1, 44100));

    XpjImport r = importXpjXml(project("120", {"Programs\\Kit.xpm"}));
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.project.programs.size(), 1u);
    // Refers into r.project, so no program may be added to or removed from the project while kit
    // is in use.
    Program const& kit = r.project.programs.front();
    EXPECT_EQ(kit.name, "Kit");
    ASSERT_EQ(kit.pads[0].layers.size(), 2u);
    AudioPool pool;
    EXPECT_EQ(loadProjectAudio(r.project, r.sampleFolder, pool, nullptr, nullptr, 0), 2u);
    struct Case {
        std::size_t layer;
        char const* name;
        std::uint64_t frames;
        float first;
    } const cases[] = {{0, "Kick", 300, 0.25f}, {1, "Snare", 500, -0.5f}};
    for (Case const& c : cases) {
        Layer const& l = kit.pads[0].layers[c.layer];
        Sample const* s = r.project.findSample(l.sample);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->name, c.name);
        ASSERT_NE(pool.get(l.sample), nullptr) << c.name;
        EXPECT_EQ(pool.frames(l.sample), c.frames);
        // 16-bit storage rounds the value; one step is about 0.00003, inside the tolerance.
        EXPECT_NEAR(pool.get(l.sample)->data[0], c.first, 1e-4);
    }
    EXPECT_EQ(kit.pads[0].layers[1].velLow, 64);
    // Its sequence plays the program.
    ASSERT_EQ(r.project.sequences.size(), 1u);
    EXPECT_EQ(r.project.sequences[0].tracks.at(0).program, kit.id);
}

}  // namespace
}  // namespace orvl
