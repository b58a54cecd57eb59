// MPC2000XL project folders built in temporary folders: .aps files around
// program records, loose .pgm programs and hand-written .MID sequences.

#include "files/legacy/ApsFile.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "TempRoots.h"
#include "files/legacy/ClassicFormat.h"
#include "files/legacy/LegacyFixture.h"
#include "files/legacy/LegacyProject.h"
#include "files/legacy/ProgramDispatch.h"
#include "files/legacy/SequenceDispatch.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;
using test::ApsBuilder;
using test::Bytes;
using test::ClassicImage;
using test::Mid2000Track;
using test::TempDir;

// A program file image with room for the given number of sample names. The name is set last, at
// the offset the image itself reports.
ClassicImage kit(std::size_t names, std::string const& name) {
    ClassicImage image = ClassicImage::mpc2000xl(names);
    image.name(image.programName(), name);
    return image;
}

// The first program of that name wins. Without a match the result is 0, the value a track without
// a program holds.
std::uint32_t programNamed(Project const& p, std::string const& name) {
    for (Program const& program : p.programs)
        if (program.name == name)
            return program.id;
    return 0;
}

TEST(ApsFile, HeaderDrumBusesAndRecords) {
    ApsBuilder const two({"KICK", "SNARE"}, {7, 5, 3, 0});
    // Each sample name takes 17 bytes, so everything behind the two names shifts by 34. The same
    // base serves for the .aps file and for the program image, because both list two names.
    std::size_t const base = 17 * 2;
    struct Case {
        std::size_t size;
        bool ok;
    } const sizes[] = {
        {3, false},
        {base + 493, false},   // before DRUM 1's byte is whole
        {base + 494, false},   // DRUM 2's missing
        {base + 1681, false},  // DRUM 4's missing
        {base + 1682, true},
    };
    // Only the full 34 + 1682 bytes, which take in the byte of DRUM 4, parse. No size here holds a
    // record, so the program list stays empty even when the header is good.
    for (Case const& c : sizes) {
        Bytes b = two.b;
        b.resize(c.size);
        ApsFile aps;
        EXPECT_EQ(parseAps(b, aps), c.ok) << c.size;
        EXPECT_TRUE(aps.programs.empty());
    }
    Bytes wrong = two.b;
    // The second byte belongs to the file's signature, so changing it alone must turn the file
    // down.
    wrong[1] = 0x06;
    ApsFile aps;
    EXPECT_FALSE(parseAps(wrong, aps));

    ASSERT_TRUE(parseAps(two.b, aps));
    EXPECT_EQ(aps.drumPrograms, (std::array<std::int32_t, 4>{7, 5, 3, 0}));

    // Records 3 and 7, then 24 ends the list (the 5 after it is never read), a
    // cut record after them too.
    ClassicImage image = kit(2, "Main Kit");
    // Sample, tune and pad are moved off their defaults, so the byte comparison below would notice
    // a field that the record loses.
    image.sample(0, "KICK");
    image.sample(1, "SNARE");
    image.at(35, test::kSampleByte) = 1;
    image.tune(36, -120);
    image.padOn(3, 60);
    ApsBuilder f({"KICK", "SNARE"}, {7, 5, 3, 0});
    // Programs are numbered 0 to 23, so a record starting with 24 closes the list.
    f.record(3, image).record(7, image, 300).record(24, image).record(5, image);
    ApsFile read;
    ASSERT_TRUE(parseAps(f.b, read));
    ASSERT_EQ(read.programs.size(), 2u);
    EXPECT_EQ(read.programs[0].number, 3);
    EXPECT_EQ(read.programs[1].number, 7);
    EXPECT_EQ(read.programs[0].image, image.b) << "the record rebuilds its program file byte for byte";
    // A program file keeps the sample number in one byte. Cutting 300 down to its low byte would
    // give 44, a different sample, so it has to become 255.
    EXPECT_EQ(read.programs[1].image[base + 38], 255) << "sample number 300 reads as none";

    // One byte short, the only record is dropped whole, yet the parse succeeds because the header
    // is good.
    Bytes cut = ApsBuilder({"KICK", "SNARE"}).record(3, image).b;
    cut.pop_back();
    ApsFile none;
    ASSERT_TRUE(parseAps(cut, none));
    EXPECT_TRUE(none.programs.empty());
}

// Each test gets its own temporary folder, which SetUp creates before anything is written to it.
// The tests write files there, run the importer on one of them and look at the project that comes
// back.
class Mpc2000Project : public ::testing::Test {
protected:
    // The importer names the project after this folder, which is why import() expects "Beats".
    fs::path folder() const { return dir / "Beats"; }
    void SetUp() override { fs::create_directories(folder()); }
    void write(std::string const& name, Bytes const& bytes) const { test::writeBytes(folder() / name, bytes); }
    // Checks what holds for each import of these tests, whichever file is named: success, the
    // kind, the project name and a progress that ends at exactly 1. It uses EXPECT, since the
    // ASSERT macros cannot be used in a function that returns a value.
    LegacyProject import(std::string const& name) {
        LegacyProject r = importLegacyProject((folder() / name).string(), &progress);
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.kind, 3);
        EXPECT_EQ(r.project.name, "Beats");
        EXPECT_EQ(progress.load(), 1.0f);
        return r;
    }
    // Finds the first sequence whose name contains the text. The pointer leads into r, so r has to
    // outlive it. A miss records a failure and returns null without ending the test, so a caller
    // that goes on has to check.
    Sequence const* sequence(LegacyProject const& r, std::string const& name) {
        for (Sequence const& s : r.project.sequences)
            if (s.name.find(name) != std::string::npos)
                return &s;
        ADD_FAILURE() << "no sequence " << name;
        return nullptr;
    }

    TempDir dir;
    std::atomic<float> progress{0.0f};
};

TEST_F(Mpc2000Project, AnApsFileGivesTheProgramsAndTheDrumBuses) {
    struct Case {
        std::array<int, 4> drums;
        char const* bus[4];  // the programs DRUM 1 to 4 tracks play
    } const cases[] = {
        {{7, 5, 3, 0}, {"Main Kit", "Main Kit", "Bass Kit", "Main Kit"}},  // 5 and 0 were not added: DRUM 1's
        {{9, 3, 7, 7}, {"Bass Kit", "Bass Kit", "Main Kit", "Main Kit"}},  // DRUM 1 missing: the lowest number's
    };
    // Record 7 comes first in the file and record 3 second, so the fallback to the lowest number
    // can be told from a fallback to the first program. In the second case DRUM 1 asks for 9,
    // which is absent, and gets Bass Kit, number 3, though Main Kit stands before it.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.drums[0]);
        // Both cases share one folder, so what the first one wrote is cleared away.
        for (auto const& e : fs::directory_iterator(folder()))
            fs::remove(e.path());
        ApsBuilder aps({"KICK"}, c.drums);
        aps.record(7, kit(1, "Main Kit")).record(3, kit(1, "Bass Kit")).record(24, kit(1, "Never"));
        write("PROJECT.APS", aps.b);
        write("LOOSE.PGM", kit(0, "Loose").b);  // ignored beside an .aps file
        test::writeMonoWav(folder() / "KICK.WAV", 100);
        // One track for each drum bus, one MIDI track, and one on bus 7, which does not exist and
        // so falls back to the program of DRUM 1.
        write("SONG.MID", test::mid2000("Song", {{"D1", 1, "C0", "", {37}}, {"D2", 2, "C0", "", {37}},
                                                 {"D3", 3, "C0", "", {37}}, {"D4", 4, "C0", "", {37}},
                                                 {"Synth", 0, "F0", "", {60}}, {"NoBus", 7, "C0", "", {37}}}));
        // A track naming its program makes the file one of the maker's newer form; the name is kept.
        write("OWN.MID", test::mid2000("Own", {{"Own", 3, "C0", "Main Kit", {37}}}));
        write("TWO.MID", test::mid2000("Two", {{"Lead", 0, "E1", "", {64}}}));
        LegacyProject const r = import("PROJECT.APS");
        // Two kits and one MIDI program: record 24 closes the list before "Never", and LOOSE.PGM
        // is not added.
        ASSERT_EQ(r.project.programs.size(), 3u);
        EXPECT_EQ(r.project.programs[0].name, "Main Kit");
        EXPECT_EQ(r.project.programs[1].name, "Bass Kit");
        EXPECT_EQ(r.project.programs[2].name, "MIDI") << "one MIDI program for both sequences";
        EXPECT_EQ(r.project.programs[2].type, ProgramType::Midi);
        Sequence const* song = sequence(r, "Song");
        ASSERT_TRUE(song);
        ASSERT_EQ(song->tracks.size(), 6u);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(song->tracks[static_cast<std::size_t>(k)].program, programNamed(r.project, c.bus[k]))
                << "DRUM " << k + 1;
        EXPECT_EQ(song->tracks[4].program, r.project.programs[2].id);
        EXPECT_EQ(song->tracks[4].midiCh, 1) << "channel 17 wraps to 1";
        EXPECT_EQ(song->tracks[5].program, programNamed(r.project, c.bus[0])) << "no bus: DRUM 1's";
        Sequence const* own = sequence(r, "Own");
        ASSERT_TRUE(own);
        // The track sits on bus 3, which in the first case plays Bass Kit, so a match with Main
        // Kit shows that the name goes before the bus.
        EXPECT_EQ(own->tracks.at(0).program, programNamed(r.project, "Main Kit")) << "a named program stays";
        Sequence const* two = sequence(r, "Two");
        ASSERT_TRUE(two);
        EXPECT_EQ(two->tracks[0].program, r.project.programs[2].id);
        EXPECT_EQ(two->tracks[0].midiCh, 2);
        EXPECT_TRUE(r.missing.empty());
        // Both kits list KICK, and it must be loaded once and shared. The 100 frames show that its
        // audio came from KICK.WAV.
        ASSERT_EQ(r.project.samples.size(), 1u) << "both programs hold the one sample of the list";
        EXPECT_EQ(r.audio.frames(r.project.samples[0].id), 100u);
    }
}

// The limit itself, 1,048,576 bytes, is still read. One byte more and the .aps file is left aside,
// and the loose program, otherwise ignored, takes its place. The import succeeds both times.
TEST_F(Mpc2000Project, AnApsFileAboveOneMebibyteIsPassedOver) {
    write("KIT.PGM", kit(0, "Loose").b);
    for (std::size_t const size : {std::size_t{1048576}, std::size_t{1048577}}) {
        ApsBuilder aps({"KICK"});
        aps.record(2, kit(1, "From Aps"));
        aps.b.resize(size, 0xFF);  // a first byte above 23 ends the records
        write("PROJECT.APS", aps.b);
        LegacyProject const r = import("PROJECT.APS");
        ASSERT_EQ(r.project.programs.size(), 1u) << size;
        EXPECT_EQ(r.project.programs[0].name, size == 1048576 ? "From Aps" : "Loose") << size;
    }
}

// Without an .aps file, programs and sequences are paired by file stem: ALPHA.PGM goes to
// ALPHA.MID. OTHER.MID has no program of its stem and takes KIT.PGM, which no sequence claims,
// although its track is on bus 2.
TEST_F(Mpc2000Project, LooseProgramsGoToTheSequencesOfTheirName) {
    write("ALPHA.PGM", kit(0, "Alpha Kit").b);
    write("KIT.PGM", kit(0, "Kit").b);
    write("BROKEN.PGM", Bytes(40, 7));
    write("ALPHA.MID", test::mid2000("Alpha", {{"A", 1, "C0", "", {37}}}));
    write("OTHER.MID", test::mid2000("Other", {{"B", 2, "C0", "", {37}}}));
    write("BAD.MID", Bytes{'M', 'T', 'h', 'd', 0, 0});
    // Naming one sequence brings in the whole folder, so Alpha is there as well.
    LegacyProject const r = import("OTHER.MID");
    // An unreadable program is reported by its file name, while the unreadable BAD.MID is left out
    // without an entry.
    EXPECT_EQ(r.missing, (std::vector<std::string>{"BROKEN.PGM"}));
    ASSERT_EQ(r.project.programs.size(), 2u);
    ASSERT_EQ(r.project.sequences.size(), 2u);
    EXPECT_EQ(sequence(r, "Alpha")->tracks[0].program, programNamed(r.project, "Alpha Kit"));
    EXPECT_EQ(sequence(r, "Other")->tracks[0].program, programNamed(r.project, "Kit"))
        << "the first program whose stem no sequence shares";
}

TEST_F(Mpc2000Project, AFolderWithNothingReadableStillOpens) {
    write("SONG.MID", Bytes{'M', 'T', 'h', 'd'});
    // The named .aps file was never written, and the only sequence is cut inside its header. The
    // importer is called directly here to pass a null progress pointer, which it has to accept.
    // The result still holds one sequence with one track, playing no program.
    LegacyProject const r = importLegacyProject((folder() / "PROJECT.APS").string(), nullptr);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.project.sequences.size(), 1u);
    EXPECT_EQ(r.project.sequences[0].name, "Sequence 01");
    ASSERT_EQ(r.project.sequences[0].tracks.size(), 1u);
    EXPECT_EQ(r.project.sequences[0].tracks[0].name, "Track 01");
    EXPECT_EQ(r.project.sequences[0].tracks[0].program, 0u);
}

TEST_F(Mpc2000Project, TracksAreHeldTo128) {
    std::vector<Mid2000Track> tracks(200, Mid2000Track{"T", 1, "C0", "", {37}});
    // Index 127 is the last of the 128 tracks kept. Its own name shows that the tail was cut and
    // not the front.
    tracks[127].name = "Last kept";
    write("BIG.MID", test::mid2000("Big", tracks));
    LegacyProject const r = import("BIG.MID");
    ASSERT_EQ(r.project.sequences.size(), 1u);
    ASSERT_EQ(r.project.sequences[0].tracks.size(), 128u);
    EXPECT_EQ(r.project.sequences[0].tracks.back().name, "Last kept");
}

// A program and a sequence saved together in the machine's forms come back
// with every hit on the pad it was made on.
TEST_F(Mpc2000Project, AProgramAndSequenceSavedTogetherKeepTheirPads) {
    Project p;
    AudioPool pool;
    Program& program = p.addProgram("Kit", ProgramType::Drum);
    std::uint32_t const programId = program.id;
    Sequence& s = p.addSequence("Hits");
    Track& t = s.tracks.emplace_back();
    t.id = p.newId();
    t.name = "Drums";
    t.program = programId;
    // Taken from several banks of 16 pads, with both sides of a bank edge, 15 and 16, and the last
    // pad, 63. Pads and notes do not run in step, pad 0 being note 37 and pad 1 note 36, so the
    // import has to map notes back to pads.
    std::vector<std::uint16_t> const pads = {0, 1, 2, 5, 12, 15, 16, 40, 63};
    std::vector<NoteEvent> notes;
    // One hit on each quarter note, half a quarter long, so no two notes overlap.
    for (std::size_t i = 0; i < pads.size(); ++i)
        notes.push_back(test::note(static_cast<std::uint32_t>(960 * i), pads[i], 100, 480));
    t.events = SharedList<NoteEvent>(notes);
    // The stems KIT and HITS differ on purpose or not, but the pairing still works: KIT.PGM is the
    // first program no sequence shares a stem with, so the track gets it.
    ProgramSaveResult const saved =
        writeProgramFile(p, *p.findProgram(programId), pool, (folder() / "KIT.PGM").string(), ProgramFormat::Mpc2000xl);
    ASSERT_TRUE(saved.ok) << saved.error;
    SeqSaveResult const seq = writeSequenceFile(p, s, (folder() / "HITS.MID").string(), SeqFormat::Mpc2000xlMid);
    ASSERT_TRUE(seq.ok) << seq.message;

    LegacyProject const r = import("HITS.MID");
    ASSERT_EQ(r.project.programs.size(), 1u);
    ASSERT_EQ(r.project.sequences.size(), 1u);
    Track const& back = r.project.sequences[0].tracks.at(0);
    EXPECT_EQ(back.program, r.project.programs[0].id);
    std::vector<std::uint16_t> got;
    for (NoteEvent const& e : back.events)
        got.push_back(e.n);
    // The expected pads stand in ascending order. Sorting leaves the order of events out of the
    // comparison, while a lost, doubled or moved hit still shows.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, pads);
}

}  // namespace
}  // namespace orvl
