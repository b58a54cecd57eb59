// Writing classic .PGM programs with their samples beside them: what each
// form holds and counts as left out, the sample files and their names, the
// bytes of the layouts, and what a program brings back when read again.

#include "files/legacy/ClassicWrite.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "TempRoots.h"
#include "files/SafeWrite.h"
#include "files/legacy/ClassicFixture.h"
#include "files/legacy/ClassicRead.h"
#include "files/legacy/ProgramDispatch.h"
#include "files/legacy/XpmFixture.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;
using test::addSample;
using test::layerOn;

// The order matters to the round-trip test, which picks its expected value by the same index:
// want[0] belongs to kForms[0] and so on. Moving an entry here means moving the columns of that
// table too.
constexpr ProgramFormat kForms[] = {ProgramFormat::Mpc2000xl, ProgramFormat::Mpc3000, ProgramFormat::Mpc1000};

char const* formName(ProgramFormat f) { return programFormatName(f); }

// The fixed bytes at the ends of the MPC2000XL and MPC1000 layouts, as the layouts list them.
constexpr char kXlTail[] =
    "02 00 48 00 D0 07 00 00 63 01 14 08 1D FC 32 33 02 32 3C 08 05 0A 14 14 32 00 00 02 0F 19 00 05 41 14 1E 01 05 00 00 05 "
    "63 00 F4 FF 0C 00 00 00 00 00 00 00 02 00 4F 01 4F 01 00 42 4F 01 00 42 4F 01 00 42 32 00 63 28 00 3C 00 00 D0 07 00 00 "
    "63 01 14 08 1D FC 32 33 02 32 3C 08 05 0A 14 14 32 00 00 02 0F 19 00 05 41 14 1E 01 05 00 00 05 63 00 F4 FF 0C 00 00 00 "
    "00 00 00 00 02 00 4F 01 4F 01 00 42 4F 01 00 42 4F 01 00 42 32 00 63 28 00 3C 00 00 04 00 0C 00 00 00 32 00 23 00 3E 33 "
    "5A 32 14 00 00 00 32 00 23 00 3E 33 5A 32 14 00 00 00 32 00 23 00 3E 33 5A 32 14 00 00 00 32 00 23 00 3E 33 5A 32 14 00";
// These 44 bytes are compared with everything from offset 10712 to the end of a 10756-byte
// program, so a byte added or dropped here fails on length as well as on content.
constexpr char kMpc1000Tail[] =
    "00 00 01 00 88 78 CE 32 00 7F 00 64 00 64 00 01 01 88 78 CE 32 00 7F 00 64 00 64 00 64 00 64 00 01 00 88 78 00 01 00 88 "
    "78 00 00 00";

std::string numbered(char const* prefix, int n) {
    std::string s(prefix);
    s += std::to_string(n);
    return s;
}

// Expects pairs of hex digits with one character between them. After the last pair p[2] is the
// terminator, so the step is 2 and lands on it; a step of 3 there would run past the end. The
// split literals above therefore need the space at the end of their lines, or a digit would be
// skipped as if it were the separator.
test::Bytes hex(char const* text) {
    test::Bytes out;
    for (char const* p = text; *p; p += p[2] ? 3 : 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
    return out;
}

// Gives the tests a temporary folder, a project and an audio pool that must agree: a sample id in
// the project finds its audio in the pool. The folder keeps its files between saves in one test,
// so a test that saves more than once either calls clear() or is checking what happens to the
// files already there.
class ClassicWrite : public ::testing::Test {
protected:
    test::TempDir dir;
    Project project;
    AudioPool pool;

    // The hook is global, and the tests install lambdas that capture their locals by reference.
    // Resetting it here also covers a test that stops early at a failed ASSERT, so a later test
    // cannot call into a dead frame.
    ~ClassicWrite() override { syncCardHook() = nullptr; }

    // The file name is the same for whatever program is saved, so a second save goes to the same
    // path and the program's own name shows up only inside the file.
    std::string target() const { return (dir / "KIT.PGM").string(); }
    ProgramSaveResult save(Program const& program, ProgramFormat format) {
        return writeClassicPgm(project, program, pool, target(), format);
    }
    // The lists the tests compare with are in byte order, where capitals come before small
    // letters: KIT.PGM stands ahead of Kick-1.WAV, and KICK.SND ahead of KICK~2.SND.
    std::vector<std::string> files() const { return test::fileNames(dir.path()); }
    // Removes whole trees because one test puts a folder with a file in it at the program's path.
    // The project and the pool are left alone, so samples and programs from earlier rounds of a
    // loop are still in them.
    void clear() {
        for (auto const& e : fs::directory_iterator(dir.path()))
            fs::remove_all(e.path());
    }
    // Lets the caller pick the rate. The frames and rate noted in the sample are the ones its
    // audio is made with, so trim and loop points set later refer to real frames. The id is
    // returned, and callers reach the sample again through findSample.
    std::uint32_t sampleAt(std::string const& name, std::uint64_t frames, std::uint32_t rate, int seed = 1) {
        Sample& s = project.samples.emplace_back();
        s.id = project.newId();
        s.name = name;
        s.frames = frames;
        s.rate = rate;
        pool.set(s.id, test::testAudio(frames, 1, rate, seed));
        return s.id;
    }
    // The classic program form of a saved program, by its own layout.
    test::Bytes programBytes() const { return test::bytesOf(target()); }
};

// Pads count from 0, so 63 is the last one a form holds, and of 0, 70 and 80 two are dropped. A
// dropped pad is counted once as a pad and its layer is not counted again in layersLeftOut. The
// two written files are the sample and then the program, which comes last.
TEST_F(ClassicWrite, PadsPastSixtyFourAreLeftOutAndCounted) {
    for (ProgramFormat f : kForms) {
        clear();
        Program& kit = project.addProgram("Kit", ProgramType::Drum);
        std::uint32_t const kick = addSample(project, pool, "Kick", 100);
        for (int pad : {0, 70, 80})
            kit.pads[static_cast<std::size_t>(pad)].layers.push_back(layerOn(kick));
        ProgramSaveResult const r = save(kit, f);
        EXPECT_TRUE(r.ok) << formName(f) << " " << r.error;
        EXPECT_EQ(r.padsLeftOut, 2) << formName(f);
        EXPECT_EQ(r.layersLeftOut, 0) << formName(f);
        EXPECT_EQ(r.written.size(), 2u) << formName(f);
        EXPECT_EQ(r.written.back(), target()) << formName(f);
    }
}

// The MPC1000 form has four slots in a pad, so six layers on pad 0 lose two and the three on pad 1
// all fit. The MPC2000XL form takes one layer from a pad, which loses five and two.
TEST_F(ClassicWrite, LayersPastWhatAPadHoldsAreCounted) {
    Program& kit = project.addProgram("Kit", ProgramType::Drum);
    for (int k = 0; k < 6; ++k)
        kit.pads[0].layers.push_back(layerOn(addSample(project, pool, numbered("L", k), 100, k + 1)));
    // The seeds run from 7 to 9 while the first pad's run from 1 to 6, so no two of the nine
    // samples share a seed.
    for (int k = 0; k < 3; ++k)
        kit.pads[1].layers.push_back(layerOn(addSample(project, pool, numbered("M", k), 100, k + 7)));
    kit.pads[2].layers.push_back(layerOn(99));  // no such sample: not counted in the MPC1000 form

    ProgramSaveResult const mpc1000 = save(kit, ProgramFormat::Mpc1000);
    ASSERT_TRUE(mpc1000.ok) << mpc1000.error;
    EXPECT_EQ(mpc1000.layersLeftOut, 2);
    test::Bytes const b = programBytes();
    // The name is read with a limit of 16 because a name that fills its field has no terminator
    // inside it. A slot without a sample gives an empty string.
    auto slotName = [&](int pad, int slot) {
        std::size_t const at = test::Mpc1000Image::slot(pad, slot);
        return std::string(reinterpret_cast<char const*>(&b[at]), strnlen(reinterpret_cast<char const*>(&b[at]), 16));
    };
    EXPECT_EQ((std::vector<std::string>{slotName(0, 0), slotName(0, 1), slotName(0, 2), slotName(0, 3)}),
              (std::vector<std::string>{"L0", "L1", "L2", "L3"}));
    EXPECT_EQ(slotName(1, 2), "M2");
    EXPECT_EQ(slotName(2, 0), "");

    // The WAV files of the MPC1000 save would otherwise appear in the exact list of files checked
    // below.
    clear();
    ProgramSaveResult const xl = save(kit, ProgramFormat::Mpc2000xl);
    ASSERT_TRUE(xl.ok) << xl.error;
    EXPECT_EQ(xl.layersLeftOut, 5 + 2 + 0);  // a missing sample is passed over when choosing
    EXPECT_EQ(files(), (std::vector<std::string>{"KIT.PGM", "L0.SND", "M0.SND"}));
}

// Six layers use three different pieces: the whole of Snare and two slices of Kick, two pads for
// each. Three sample files and the program make the four files expected, so pads that play the
// same piece must share one file.
TEST_F(ClassicWrite, APieceOfASampleIsWrittenOnce) {
    for (ProgramFormat f : kForms) {
        clear();
        Project p;
        AudioPool audio;
        // Swapping with empty objects starts each round with a fresh project and pool, so the
        // samples and programs of the previous form cannot affect the names chosen. The old
        // contents go away with p and audio at the end of the round.
        std::swap(project, p);
        std::swap(pool, audio);
        Program& kit = project.addProgram("Kit", ProgramType::Drum);
        std::uint32_t const whole = addSample(project, pool, "Snare", 1000);
        std::uint32_t const sliced = addSample(project, pool, "Kick", 1000, 2);
        // The entries are the start frames of the slices: slice 0 covers 0 to 400 and slice 1
        // covers 400 to 1000. File names count slices from one, hence Kick-1 and Kick-2.
        project.findSample(sliced)->slices = {0, 400};
        kit.pads[0].layers.push_back(layerOn(whole));
        kit.pads[1].layers.push_back(layerOn(whole));
        // Slice 0 goes to pads 2 and 4, slice 1 to pads 3 and 5.
        for (int n : {0, 1}) {
            Layer l = layerOn(sliced);
            l.sliceN = static_cast<std::int16_t>(n);
            kit.pads[static_cast<std::size_t>(2 + n)].layers.push_back(l);
            kit.pads[static_cast<std::size_t>(4 + n)].layers.push_back(l);
        }
        ProgramSaveResult const r = save(kit, f);
        ASSERT_TRUE(r.ok) << formName(f) << " " << r.error;
        std::string const ext = f == ProgramFormat::Mpc1000 ? ".WAV" : ".SND";
        EXPECT_EQ(files(), (std::vector<std::string>{"KIT.PGM", "Kick-1" + ext, "Kick-2" + ext, "Snare" + ext}))
            << formName(f);
        EXPECT_EQ(r.written.size(), 4u) << formName(f);
    }
    // The second slice runs to the end of the sample.
    ProgramFile const back = readClassicPgm(target(), nullptr);
    // The folder was cleared at the start of each round, so what is read back here is the last
    // entry of kForms, the MPC1000 form with its WAV files.
    ASSERT_TRUE(back.ok) << back.error;
    for (Sample const& s : back.project.samples) {
        if (s.name == "Kick-2") {
            // The slice starts at frame 400 of 1000, which leaves 600.
            EXPECT_EQ(s.frames, 600u);
        }
    }
}

// Checks the naming rules without any files. A stem holds at most 16 characters, and a suffix is
// paid for by shortening the name in front of it, so the number survives whole.
TEST(ClassicStems, NamesAsTheMachinesTakeThem) {
    struct Case {
        char const* name;
        // A negative value picks classicSampleStem, for a whole sample; zero and above go to
        // classicSliceStem, which writes the slice number plus one.
        int slice;
        char const* want;
    };
    // The first name has 17 characters, so its x is cut and the replaced slash becomes the
    // sixteenth. The two bytes of the accented letter and the space after it give two underscores,
    // not three. Slice 99 needs the four characters of -100, which leaves 12 for the name, while
    // -1 leaves 14.
    Case const cases[] = {
        {"Snare #1 (hard)/x", -1, "Snare_#1_(hard)_"},
        {"", -1, "SOUND"},
        {"kick", -1, "kick"},
        {"a.b,c;d", -1, "a_b_c_d"},
        {"_^$~!#%&-{}()@'`", -1, "_^$~!#%&-{}()@'`"},
        {"Caf\xC3\xA9 Noir", -1, "Caf__Noir"},
        {"Kick", 0, "Kick-1"},
        {"Kick", 11, "Kick-12"},
        {"A very long sample name", 0, "A_very_long_sa-1"},
        {"A very long sample name", 99, "A_very_long_-100"},
        {"", 2, "SOUND-3"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.slice < 0 ? classicSampleStem(c.name) : classicSliceStem(c.name, c.slice), c.want) << c.name;

    // Number 1 means the first holder of a name and adds nothing. From 2 on the suffix is ~n, and
    // a full 16-character stem gives way to it: ~2 keeps 14 letters, ~999 keeps 12.
    std::tuple<char const*, int, char const*> const numbered[] = {
        {"KICK", 1, "KICK"},
        {"KICK", 2, "KICK~2"},
        {"ABCDEFGHIJKLMNOP", 2, "ABCDEFGHIJKLMN~2"},
        {"ABCDEFGHIJKLMNOP", 999, "ABCDEFGHIJKL~999"},
    };
    for (auto [stem, n, want] : numbered)
        EXPECT_EQ(classicNumberedStem(stem, n), want) << stem << " " << n;

    ClassicProgram pgm;
    // The index passed to classicStemTaken is the entry being named, which is left out of the
    // comparison. Letter case is ignored, so snare collides with SNARE while KICK is free for
    // entry 0, itself called Kick. The list holds further names to avoid, such as HAT.
    pgm.samples = {{1, 0, 0, "Kick", 100}, {2, 0, 0, "SNARE", 100}};
    EXPECT_TRUE(classicStemTaken(pgm, 0, {}, "snare"));
    EXPECT_FALSE(classicStemTaken(pgm, 0, {}, "KICK"));  // its own
    EXPECT_TRUE(classicStemTaken(pgm, 0, {"HAT"}, "hat"));
    EXPECT_FALSE(classicStemTaken(pgm, 1, {"HAT"}, "Tom"));
}

// An empty name turns into SOUND, and the second sample then collides with the first and becomes
// SOUND~2. The program's empty name goes through the same rule, but it does not compete with the
// sample names and stays SOUND.
TEST_F(ClassicWrite, SamplesWithoutANameAreNumbered) {
    Program& kit = project.addProgram("", ProgramType::Drum);
    kit.pads[0].layers.push_back(layerOn(addSample(project, pool, "", 100, 1)));
    kit.pads[1].layers.push_back(layerOn(addSample(project, pool, "", 100, 2)));
    ProgramSaveResult const r = save(kit, ProgramFormat::Mpc2000xl);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(files(), (std::vector<std::string>{"KIT.PGM", "SOUND.SND", "SOUND~2.SND"}));
    test::Bytes const b = programBytes();
    // The program holds 17 bytes of name for each sample, starting at offset 4, so the names sit
    // at 4 and 21. Everything behind them moves by 17 times the number of samples, here 34. The
    // 2290 includes the four bytes in front of the names.
    EXPECT_EQ(b.size(), 2u * 17 + 2290);
    EXPECT_EQ(snd::nameField(&b[4]), "SOUND");
    EXPECT_EQ(snd::nameField(&b[21]), "SOUND~2");
    EXPECT_EQ(snd::nameField(&b[34 + 6]), "SOUND");  // the program's empty name

    clear();
    ASSERT_TRUE(save(kit, ProgramFormat::Mpc3000).ok);
    // In this form the program's name is padded with spaces to 16 characters and closed by 0xFF,
    // where the MPC2000XL form closes it with 0.
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(&programBytes()[2690]), 17), "SOUND           \xFF");
}

// Three saves in one folder without clearing. The same audio under the same name reuses the file,
// other audio gets a numbered name, and the file that was there first is kept.
TEST_F(ClassicWrite, AnIdenticalSampleFileIsReusedAndADifferentOneKept) {
    Program& kit = project.addProgram("Kit", ProgramType::Drum);
    std::uint32_t const kick = addSample(project, pool, "KICK", 500, 1);
    kit.pads[0].layers.push_back(layerOn(kick));
    ASSERT_TRUE(save(kit, ProgramFormat::Mpc2000xl).ok);
    struct stat before{};
    ASSERT_EQ(::stat((dir / "KICK.SND").c_str(), &before), 0);

    ProgramSaveResult const again = save(kit, ProgramFormat::Mpc2000xl);
    ASSERT_TRUE(again.ok) << again.error;
    struct stat after{};
    ASSERT_EQ(::stat((dir / "KICK.SND").c_str(), &after), 0);
    // An unchanged inode shows that the file was left in place; a new file renamed over it would
    // have another one.
    EXPECT_EQ(before.st_ino, after.st_ino);
    // A reused sample file is still listed as written, ahead of the program.
    EXPECT_EQ(again.written.front(), (dir / "KICK.SND").string());

    pool.set(kick, test::testAudio(500, 1, 44100, 5));  // other audio under the same name
    ProgramSaveResult const other = save(kit, ProgramFormat::Mpc2000xl);
    ASSERT_TRUE(other.ok) << other.error;
    EXPECT_EQ(files(), (std::vector<std::string>{"KICK.SND", "KICK~2.SND", "KIT.PGM"}));
    // The program has to name the sample by the stem it was finally placed under, or it would load
    // the older KICK.SND with the wrong audio.
    EXPECT_EQ(snd::nameField(&programBytes()[4]), "KICK~2");
    snd::Info info;
    SampleAudio a;
    ASSERT_TRUE(snd::read((dir / "KICK~2.SND").string(), a, &info));
    EXPECT_EQ(info.name, "KICK~2");  // the header carries the name it was placed under
    EXPECT_EQ(other.written.front(), (dir / "KICK~2.SND").string());
}

// The MPC2000XL form keeps 48000 but converts 96000 to 44100, and the MPC3000 form converts both.
// Trim points move with the rate, so at 96000 frame 480 becomes 220.5 and is rounded to 221, and
// 3840 becomes 1764.
TEST_F(ClassicWrite, SampleRatesTheFormsCannotHoldAreConverted) {
    struct Case {
        ProgramFormat format;
        std::uint32_t rate;
        std::uint32_t wantRate;
        // The loop is given as a length back from the end, not as a start: 3840 - 960 = 2880 at
        // 48000. Converted from 96000, the loop start is 441 and the length 1764 - 441 = 1323. The
        // MPC3000 rows expect no loop.
        std::uint32_t wantStart, wantEnd, wantLoop;
        bool wantLoopOn;
    };
    // 4800 frames at the rate: trim 480..3840, loop from 960.
    Case const cases[] = {
        {ProgramFormat::Mpc3000, 48000, 44100, 441, 3528, 0, false},
        {ProgramFormat::Mpc2000xl, 48000, 48000, 480, 3840, 2880, true},
        {ProgramFormat::Mpc2000xl, 96000, 44100, 221, 1764, 1323, true},
        {ProgramFormat::Mpc3000, 96000, 44100, 221, 1764, 0, false},
        {ProgramFormat::Mpc3000, 44100, 44100, 480, 3840, 0, false},
    };
    for (Case const& c : cases) {
        clear();
        Program& kit = project.addProgram("Kit", ProgramType::Drum);
        std::uint32_t const id = sampleAt("Loop", 4800, c.rate);
        Sample& s = *project.findSample(id);
        s.start = 480;
        s.end = 3840;
        s.loopAt = 960;
        s.lm = 1;
        kit.pads[0].layers.push_back(layerOn(id));
        ProgramSaveResult const r = save(kit, c.format);
        ASSERT_TRUE(r.ok) << r.error;
        SampleAudio a;
        snd::Info info;
        ASSERT_TRUE(snd::read((dir / "Loop.SND").string(), a, &info));
        std::string const what = std::string(formName(c.format)) + " " + std::to_string(c.rate);
        EXPECT_EQ(a.rate, c.wantRate) << what;
        // The products divide without a remainder: 4800 frames become 4410 from 48000 and 2205
        // from 96000.
        EXPECT_EQ(a.frames(), std::uint64_t{4800} * c.wantRate / c.rate) << what;
        EXPECT_EQ(info.form, c.format == ProgramFormat::Mpc3000 ? 2 : 4) << what;
        EXPECT_EQ(info.start, c.wantStart) << what;
        EXPECT_EQ(info.end, c.wantEnd) << what;
        EXPECT_EQ(info.loopLength, c.wantLoop) << what;
        EXPECT_EQ(info.loopMode != 0, c.wantLoopOn) << what;
        if (c.format == ProgramFormat::Mpc3000) {
            EXPECT_EQ(test::get32(programBytes(), 2178), a.frames()) << what;  // the length as written
        }
    }
}

// All pads ask for note 36. Pad 0 gets it, and the following pads take the lowest note still free
// from 35 up, so pad 1 gets 35, pad 2 gets 37 and pad 5 gets 40. From pad 2 on the note is 35 plus
// the pad number, which gives 98 for pad 63.
TEST_F(ClassicWrite, EveryPadGetsANoteOfItsOwn) {
    Program& kit = project.addProgram("Kit", ProgramType::Drum);
    kit.padNotes.fill(36);
    kit.pads[5].layers.push_back(layerOn(addSample(project, pool, "Kick", 100)));
    for (ProgramFormat f : {ProgramFormat::Mpc3000, ProgramFormat::Mpc2000xl}) {
        clear();
        ASSERT_TRUE(save(kit, f).ok);
        test::Bytes const b = programBytes();
        // The 17 is the one sample name in front of the MPC2000XL layout; the MPC3000 offsets do
        // not depend on how many samples there are.
        std::size_t const padNotes = f == ProgramFormat::Mpc3000 ? 4544 : 17 + 2026;
        std::vector<int> got(b.begin() + static_cast<std::ptrdiff_t>(padNotes),
                             b.begin() + static_cast<std::ptrdiff_t>(padNotes + 8));
        EXPECT_EQ(got, (std::vector<int>{36, 35, 37, 38, 39, 40, 41, 42})) << formName(f);
        EXPECT_EQ(b[padNotes + 63], 98) << formName(f);
        // Note records start with note 35 and are 24 bytes long in the MPC3000 form and 25 in the
        // MPC2000XL form. Note 40 is the sixth record, at 2752 + 120 = 2872 or 17 + 38 + 125 =
        // 180.
        std::size_t const record = f == ProgramFormat::Mpc3000 ? 2752 + 24 * (40 - 35) : 17 + 38 + 25 * (40 - 35);
        EXPECT_EQ(b[record], 0) << formName(f);  // pad 5 plays note 40 with sample 0
    }
}

TEST_F(ClassicWrite, TheMpc2000xlFormLaysThePlainPadsOutAsTheMachinePlaysThem) {
    Program& kit = project.addProgram("Kit", ProgramType::Drum);
    std::uint32_t const kick = addSample(project, pool, "Kick", 100);
    kit.pads[0].layers.push_back(layerOn(kick));
    kit.pads[1].layers.push_back(layerOn(kick));
    // Cuts hold pad numbers, while the file holds notes. This one must come out as the note that
    // pad 0 ends up on, 37, and return as pad 0 when read.
    kit.pads[1].cuts[0] = 0;
    // The special pad layout is used just for a program whose notes are still the plain ones, so
    // the rest of the test depends on this.
    ASSERT_EQ(kit.padNotes, Program::defaultPadNotes());

    ASSERT_TRUE(save(kit, ProgramFormat::Mpc2000xl).ok);
    test::Bytes const xl = programBytes();
    std::size_t const B = 17;
    for (std::size_t j = 0; j < 64; ++j)
        EXPECT_EQ(xl[B + 2026 + j], kMpc2000PadNotes[j]) << j;
    // Pad 0's sound is on note 37, pad 1's on 36, and pad 1 silences note 37.
    EXPECT_EQ(xl[B + 38 + 25 * (37 - 35)], 0);
    EXPECT_EQ(xl[B + 38 + 25 * (36 - 35)], 0);
    EXPECT_EQ(xl[B + 38 + 25 * (36 - 35) + test::kMuteNote1Byte], 37);
    ProgramFile const back = readClassicPgm(target(), nullptr);
    ASSERT_TRUE(back.ok);
    Program const& p = back.project.programs.front();
    EXPECT_EQ(p.pads[0].layers.size(), 1u);
    EXPECT_EQ(p.pads[1].cuts[0], 0);
    EXPECT_TRUE(p.pads[2].layers.empty());

    // The MPC3000 form keeps the plain layout; so does the MPC2000XL form for another layout.
    clear();
    ASSERT_TRUE(save(kit, ProgramFormat::Mpc3000).ok);
    test::Bytes const old = programBytes();
    // The plain layout gives pad 0 note 36 and pad 62 note 98. Pad 63 would have 99, outside the
    // 64 notes from 35 to 98, so it takes 35, the one note left.
    EXPECT_EQ(old[4544], 36);
    EXPECT_EQ(old[4544 + 62], 98);
    EXPECT_EQ(old[4544 + 63], 35);
    // Exchanging the notes of pads 0 and 4 keeps all notes distinct but makes the layout a custom
    // one. The notes are then written as set, and pad 1 stays on 37.
    kit.padNotes[0] = 40;
    kit.padNotes[4] = 36;
    clear();
    ASSERT_TRUE(save(kit, ProgramFormat::Mpc2000xl).ok);
    EXPECT_EQ(programBytes()[B + 2026], 40);
    EXPECT_EQ(programBytes()[B + 2026 + 1], 37);
}

// A mixer level stops at 100, so the loudest gain on a sample moves into the level of its file and
// the pads are scaled down to match. With gains 1.5 and 0.9 the file gets 150 and the pads 100 and
// 0.9 / 1.5 = 60. The file's level stops at 200, so a gain of 3 still ends at 100 on its pad and a
// gain of 1 is halved to 50. A negative gain counts as 0.
TEST_F(ClassicWrite, AGainAboveUnityGoesIntoTheSampleFile) {
    struct Case {
        float padLevel, gainA, gainB;
        int wantSnd, wantA, wantB;
    };
    Case const cases[] = {
        {1.0f, 1.5f, 1.5f, 150, 100, 100},
        {1.0f, 1.5f, 0.9f, 150, 100, 60},
        {0.5f, 1.0f, 1.0f, 100, 50, 50},
        {1.0f, 3.0f, 1.0f, 200, 100, 50},
        {1.0f, -1.0f, 1.0f, 100, 0, 100},
    };
    for (Case const& c : cases) {
        clear();
        Program& kit = project.addProgram("Kit", ProgramType::Drum);
        std::uint32_t const kick = addSample(project, pool, "Kick", 100);
        for (int pad : {0, 1}) {
            Layer l = layerOn(kick);
            l.gain = pad == 0 ? c.gainA : c.gainB;
            kit.pads[static_cast<std::size_t>(pad)].level = c.padLevel;
            kit.pads[static_cast<std::size_t>(pad)].layers.push_back(l);
        }
        // Changing the notes takes the program off the plain layout, so the two pads land on known
        // notes. Pads 4 and 5 have the same notes by default, but lower pads choose first and keep
        // theirs.
        kit.padNotes[0] = 40;
        kit.padNotes[1] = 41;
        ASSERT_TRUE(save(kit, ProgramFormat::Mpc2000xl).ok);
        test::Bytes const snd = test::bytesOf(dir / "Kick.SND");
        EXPECT_EQ(snd[19], c.wantSnd) << c.gainA << " " << c.gainB;
        test::Bytes const b = programBytes();
        // Mixer records are 6 bytes long and start with note 35, so note 40 is 30 bytes in and
        // note 41 is 36.
        EXPECT_EQ(b[17 + 1640 + 6 * (40 - 35)], c.wantA) << c.gainA;
        EXPECT_EQ(b[17 + 1640 + 6 * (41 - 35)], c.wantB) << c.gainB;
    }
}

TEST_F(ClassicWrite, TheLayoutsFixedBytes) {
    Program& kit = project.addProgram("My Kit", ProgramType::Drum);
    kit.voices = 1;
    kit.pads[0].layers.push_back(layerOn(addSample(project, pool, "Kick", 100)));

    ASSERT_TRUE(save(kit, ProgramFormat::Mpc2000xl).ok);
    test::Bytes const xl = programBytes();
    std::size_t const B = 17;
    EXPECT_EQ(xl.size(), B + 2290);
    EXPECT_EQ((test::Bytes(xl.begin(), xl.begin() + 4)), (test::Bytes{7, 4, 1, 0}));
    // The explicit length of 17 keeps the closing zero byte in the expected string; built from the
    // literal alone it would stop before it.
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(&xl[4]), 17), std::string("Kick            \0", 17));
    EXPECT_EQ(test::get16(xl, B + 4), 30u);
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(&xl[B + 6]), 17), std::string("My_Kit          \0", 17));
    EXPECT_EQ(test::Bytes(xl.begin() + B + 23, xl.begin() + B + 31), test::Bytes(kMpc2000xlFixedAfterName.begin(), kMpc2000xlFixedAfterName.end()));
    EXPECT_EQ(xl[B + 31], 50);
    EXPECT_EQ(test::Bytes(xl.begin() + B + 33, xl.begin() + B + 37), (test::Bytes{0x23, 0x40, 0x00, 0x19}));
    // The blocks follow each other without gaps: 38 + 64 * 25 = 1638 ends the note records, 1640 +
    // 64 * 6 = 2024 ends the mixer records, and 2026 + 64 = 2090 ends the pad notes. The 200 bytes
    // of kXlTail then reach 2290.
    EXPECT_EQ(test::get16(xl, B + 1638), 6u);
    EXPECT_EQ((test::Bytes(xl.begin() + B + 1640, xl.begin() + B + 1646)), (test::Bytes{100, 50, 100, 0, 0, 0}));
    EXPECT_EQ(xl[B + 2024], 64);
    EXPECT_EQ(test::Bytes(xl.begin() + B + 2090, xl.end()), hex(kXlTail));

    clear();
    ASSERT_TRUE(save(kit, ProgramFormat::Mpc3000).ok);
    test::Bytes const old = programBytes();
    EXPECT_EQ(old.size(), 4608u);
    EXPECT_EQ(old[0], 7);
    EXPECT_EQ(old[1], 0);
    // Sample lengths are 32-bit values in list order, so the first is the 100 frames of Kick and
    // the next, for an unused entry, is 0.
    EXPECT_EQ(test::get32(old, 2178), 100u);
    EXPECT_EQ(test::get32(old, 2182), 0u);
    EXPECT_EQ(old[2706], 255);
    EXPECT_EQ(test::Bytes(old.begin() + 2707, old.begin() + 2715), (test::Bytes{0x00, 0x88, 0x78, 0x00, 0x14, 0x0C, 0x2D, 0xCE}));
    EXPECT_EQ(old[2715], 50);
    EXPECT_EQ((test::Bytes(old.begin() + 4288, old.begin() + 4292)), (test::Bytes{100, 50, 0, 0}));
    EXPECT_EQ(old[2 + 17], 0);  // slots without a sample stay 0

    clear();
    ASSERT_TRUE(save(kit, ProgramFormat::Mpc1000).ok);
    test::Bytes const m = programBytes();
    EXPECT_EQ(m.size(), 10756u);
    EXPECT_EQ(test::get16(m, 0), 10756u);
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(&m[4]), 16), "MPC1000 PGM 1.00");
    EXPECT_EQ(m[21], 1);
    EXPECT_EQ(m[10520], 36);
    EXPECT_EQ(m[10520 + 63], 99);
    // Behind the 64 notes of the pads comes the reverse table, 128 entries from note to pad, with
    // 64 meaning that no pad plays the note. The two tables have to agree.
    EXPECT_EQ(m[10584 + 36], 0);   // note 36: pad 0
    EXPECT_EQ(m[10584 + 99], 63);
    EXPECT_EQ(m[10584 + 35], 64);  // no pad
    EXPECT_EQ(test::Bytes(m.begin() + 10712, m.end()), hex(kMpc1000Tail));
}

// Sets most fields to values that need rounding or a limit. Gain 0.756 rounds to 76, and the
// tuning of -40 semitones and -50 cents, -4050 in all, stops at -3600.
TEST_F(ClassicWrite, AnMpc1000PadRecord) {
    Program& kit = project.addProgram("Kit", ProgramType::Drum);
    Pad& pad = kit.pads[3];
    Layer l = layerOn(addSample(project, pool, "Kick", 1000));
    l.gain = 0.756f;
    l.velLow = 10;
    l.velHigh = 90;
    l.semitone = -40;
    l.cents = -50;
    pad.layers.push_back(l);
    pad.trig = 2;
    pad.polyphony = 1;
    pad.mg = 40;
    pad.amp.ad = 1;
    pad.amp.decayFromEnd = 0;
    pad.amp.attack = 0.5f;
    pad.amp.decay = 30.0f;
    pad.velAtk = 0.25f;
    pad.velStart = 2.0f;
    pad.velLvl = 0.7f;
    pad.ft = 8;
    pad.fc = 632.46f;
    pad.fq = 0.333f;
    pad.fvel = 0.1f;
    pad.level = 1.4f;
    pad.pan = -0.5f;
    pad.sends = {0.0f, 1.5f, 0.0f, 0.0f};
    pad.cuts = {5, 70, -1, 0};
    ASSERT_TRUE(save(kit, ProgramFormat::Mpc1000).ok);
    test::Bytes const b = programBytes();
    std::size_t const P = test::Mpc1000Image::padAt(3);
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(&b[P]), 5), std::string("Kick\0", 5));
    // The tuning is a signed 16-bit value, but get16 returns it unsigned, so it needs the cast
    // before it can be compared with -3600.
    EXPECT_EQ((std::vector<int>{b[P + 17], b[P + 18], b[P + 19], static_cast<std::int16_t>(test::get16(b, P + 20)), b[P + 22]}),
              (std::vector<int>{76, 10, 90, -3600, 1}));
    // Slots are 24 bytes apart. An unused one still carries a level of 100 and an upper velocity
    // of 127.
    EXPECT_EQ((std::vector<int>{b[P + 24 + 17], b[P + 24 + 19]}), (std::vector<int>{100, 127}));  // an empty slot
    struct Byte {
        std::size_t offset;
        int want;
    };
    // Several entries show limits: mute group 40 becomes 32, and a decay of 30, velStart 2.0,
    // level 1.4 and send 1.5 all become 100. The cutoff 632.46 is the geometric middle of 20 and
    // 20000, so it gives 50. Pan -0.5 gives 25. Pads to cut are stored plus one, with 0 for none:
    // 5 becomes 6, pad 0 becomes 1, and 70, which the form does not have, becomes 0.
    Byte const bytes[] = {{98, 1},   {99, 32},  {101, 1},  {102, 60}, {103, 100}, {104, 1},  {105, 25},
                          {106, 100}, {107, 70}, {113, 3},  {114, 50}, {115, 33},  {120, 10}, {122, 100},
                          {143, 100}, {144, 25}, {146, 2},  {147, 100}, {151, 6},  {152, 0},  {154, 1}};
    for (Byte const& x : bytes)
        EXPECT_EQ(b[P + x.offset], x.want) << x.offset;

    pad.amp.ad = 0;
    pad.amp.release = 0.0f;
    pad.sends = {};
    pad.ft = 0;
    ASSERT_TRUE(save(kit, ProgramFormat::Mpc1000).ok);
    test::Bytes const c = programBytes();
    // With the filter type at 0 the cutoff is written as 100 and the resonance as 0, although fc
    // and fq are still set on the pad. With all sends at 0 the send choice is 0 and its level is
    // 33.
    for (Byte const& x : std::initializer_list<Byte>{{103, 0}, {104, 0}, {113, 0}, {114, 100}, {115, 0}, {146, 0}, {147, 33}})
        EXPECT_EQ(c[P + x.offset], x.want) << x.offset;
}

// The samples are written first, then the card is synced, then the program is written. When the
// last step fails, the result still names the sample that is already on the card, so the caller
// knows what was left there.
TEST_F(ClassicWrite, AFailingProgramFileLeavesTheSamplesListedAndNoTemporaryFile) {
    for (ProgramFormat f : kForms) {
        clear();
        std::vector<std::string> order;
        syncCardHook() = [&](std::string const& folder) {
            order.push_back("sync " + fs::path(folder).filename().string());
            // Asks for a regular file, not just for existence, because a folder is standing at
            // that path on purpose.
            EXPECT_FALSE(fs::is_regular_file(target()));
        };
        Program& kit = project.addProgram("Kit", ProgramType::Drum);
        kit.pads[0].layers.push_back(layerOn(addSample(project, pool, "Kick", 100)));
        fs::create_directory(target());  // the program's name is taken by a folder
        // A file inside keeps the folder from being removed as an empty one, so the program cannot
        // take its place.
        test::writeBytes(fs::path(target()) / "x", {1});
        ProgramSaveResult const r = save(kit, f);
        EXPECT_FALSE(r.ok) << formName(f);
        EXPECT_EQ(r.error, "the file could not be written") << formName(f);
        std::string const sample = (dir / (f == ProgramFormat::Mpc1000 ? "Kick.WAV" : "Kick.SND")).string();
        EXPECT_EQ(r.written, std::vector<std::string>{sample}) << formName(f);
        EXPECT_EQ(order, std::vector<std::string>{"sync " + dir.path().filename().string()}) << formName(f);
        for (std::string const& name : files())
            EXPECT_EQ(name.find(".part"), std::string::npos) << name;
    }
    // The last hook refers to the order vector of a loop round that is over, so it has to go
    // before the next save.
    syncCardHook() = nullptr;
    Program& kit = project.addProgram("Kit", ProgramType::Drum);
    kit.pads[0].layers.push_back(layerOn(addSample(project, pool, "Kick", 100)));
    // The parent folder does not exist, so here the sample already fails and the list of written
    // files stays empty.
    ProgramSaveResult const r = writeClassicPgm(project, kit, pool, (dir / "none" / "K.PGM").string(), ProgramFormat::Mpc3000);
    EXPECT_EQ(r.error, "the file could not be written");
    EXPECT_TRUE(r.written.empty());
}

// The hook checks the order from inside the save: at the sync the sample exists and the program
// does not. A program therefore does not appear on the card before the samples it names have been
// synced.
TEST_F(ClassicWrite, TheCardIsSyncedOnlyAfterSamplesWereWritten) {
    int syncs = 0;
    syncCardHook() = [&](std::string const& folder) {
        ++syncs;
        EXPECT_EQ(folder, dir.path().string());
        EXPECT_TRUE(fs::exists(dir / "Kick.SND"));
        EXPECT_FALSE(fs::exists(target()));
    };
    Program& empty = project.addProgram("Empty", ProgramType::Drum);
    EXPECT_TRUE(save(empty, ProgramFormat::Mpc2000xl).ok);
    EXPECT_EQ(syncs, 0);
    // Without sample names the file is just the 2290 bytes of the layout.
    EXPECT_EQ(programBytes().size(), 2290u);  // no sample names
    // The program of the first save would still be there when the hook checks that none exists.
    fs::remove(target());
    Program& kit = project.addProgram("Kit", ProgramType::Drum);
    kit.pads[0].layers.push_back(layerOn(addSample(project, pool, "Kick", 100)));
    ProgramSaveResult const r = save(kit, ProgramFormat::Mpc2000xl);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(syncs, 1);
    EXPECT_EQ(r.written, (std::vector<std::string>{(dir / "Kick.SND").string(), target()}));
}

// Three ways to have nothing to play: a piece of the layer's own, marked by sliceN -2, with its
// end before its start; a slice number the sample lacks; and a sample of no frames. The save still
// succeeds and writes the program alone.
TEST_F(ClassicWrite, AnEmptyPieceOrAMissingSliceWritesNoPad) {
    Program& kit = project.addProgram("Kit", ProgramType::Drum);
    std::uint32_t const kick = addSample(project, pool, "Kick", 100);
    Layer own = layerOn(kick);
    own.sliceN = -2;
    own.sliceStart = 80;
    own.sliceEnd = 50;  // ends before it starts
    Layer slice = layerOn(kick);
    slice.sliceN = 3;  // the sample has no slices
    Layer silent = layerOn(addSample(project, pool, "Silent", 0));
    kit.pads[0].layers.push_back(own);
    kit.pads[1].layers.push_back(slice);
    kit.pads[2].layers.push_back(silent);
    for (ProgramFormat f : kForms) {
        clear();
        ProgramSaveResult const r = save(kit, f);
        EXPECT_TRUE(r.ok) << formName(f);
        EXPECT_EQ(r.written, std::vector<std::string>{target()}) << formName(f);
        EXPECT_EQ(r.layersLeftOut, f == ProgramFormat::Mpc1000 ? 0 : 2) << formName(f);
    }
}

TEST_F(ClassicWrite, AFullSampleListLeavesThePadOut) {
    // A pad gives at most one entry, so 64 pads never fill the forms' lists;
    // a smaller list shows the rule.
    Program& kit = project.addProgram("Kit", ProgramType::Drum);
    for (int pad = 0; pad < 64; ++pad)
        kit.pads[static_cast<std::size_t>(pad)].layers.push_back(
            layerOn(addSample(project, pool, numbered("S", pad), 10)));
    ProgramSaveResult r;
    // Calls the conversion itself, since writeClassicPgm offers no way to choose the size of the
    // list. With room for 60, pads 0 to 59 fill it and pads 60 to 63 are left out, counted as four
    // pads and no layers.
    ClassicProgram const pgm = toClassicProgram(project, kit, pool, 60, kCurveMpc3000, r);
    EXPECT_EQ(pgm.samples.size(), 60u);
    EXPECT_EQ(r.padsLeftOut, 4);
    EXPECT_EQ(r.layersLeftOut, 0);
    EXPECT_EQ(pgm.samples.back().stem, "S59");
    // Notes are indexed from 35. A pad left out keeps its note, but the note has no sample, which
    // is -1.
    EXPECT_EQ(pgm.notes[static_cast<std::size_t>(pgm.padNotes[60] - 35)].sample, -1);
}

// What a program brings back through each form.
TEST_F(ClassicWrite, WhatARoundTripBringsBack) {
    Program& kit = project.addProgram("Round", ProgramType::Drum);
    std::uint32_t const kick = sampleAt("Kick", 2000, 44100);
    Pad& p = kit.pads[0];
    Layer l = layerOn(kick);
    l.semitone = 3;
    l.cents = 40;
    // The MPC2000XL and MPC3000 forms have no separate layer level, so 0.5 * 0.8 = 0.4 comes back
    // as the pad's level with a layer gain of 1. The MPC1000 form brings both back as they were.
    l.gain = 0.5f;
    l.velLow = 20;
    l.velHigh = 100;
    p.layers.push_back(l);
    p.level = 0.8f;
    p.pan = 0.5f;
    p.trig = 2;
    p.mg = 5;
    p.cuts[0] = 3;
    p.plays[0] = 4;
    p.amp.ad = 1;
    p.amp.attack = 0.01f;
    p.amp.decay = 0.5f;
    p.velLvl = 0.6f;
    p.ft = 2;
    p.fc = 1000.0f;
    p.fq = 0.4f;
    p.sends[0] = 0.3f;
    // Pads 3 and 4 are the mute target and the pad played along with pad 0, so they get a sound
    // too. All three pads use the same sample, which is why one sample is expected back.
    kit.pads[3].layers.push_back(layerOn(kick));
    kit.pads[4].layers.push_back(layerOn(kick));
    kit.pads[4].polyphony = 1;

    // A row reads one value from the program read back and holds what each form should return.
    // Fields a form does not hold show their default instead: the velocity range comes back as 0
    // to 127, and a lost play target as -1.
    struct Row {
        char const* what;
        std::function<double(ProgramFile const&)> got;
        double want[3];  // MPC2000XL, MPC3000, MPC1000
        // Zero asks for an exact match, which suits whole numbers such as pads, notes and counts.
        double tolerance;
    };
    // The return type is spelled out so that a reference comes back. Plain auto would copy the
    // pad, and layer0 would then return a reference into a copy that is already gone.
    auto pad0 = [](ProgramFile const& f) -> Pad const& { return f.project.programs.front().pads[0]; };
    // Using at() makes a pad that came back without layers throw, instead of reading past an empty
    // vector.
    auto layer0 = [pad0](ProgramFile const& f) -> Layer const& { return pad0(f).layers.at(0); };
    Row const rows[] = {
        {"semitones", [&](ProgramFile const& f) { return layer0(f).semitone; }, {3, 3, 3}, 0},
        {"cents", [&](ProgramFile const& f) { return layer0(f).cents; }, {40, 40, 40}, 0},
        {"layer gain", [&](ProgramFile const& f) { return layer0(f).gain; }, {1.0, 1.0, 0.5}, 1e-6},
        {"pad level", [&](ProgramFile const& f) { return pad0(f).level; }, {0.4, 0.4, 0.8}, 1e-6},
        {"velocity low", [&](ProgramFile const& f) { return layer0(f).velLow; }, {0, 0, 20}, 0},
        {"velocity high", [&](ProgramFile const& f) { return layer0(f).velHigh; }, {127, 127, 100}, 0},
        {"pan", [&](ProgramFile const& f) { return pad0(f).pan; }, {0.5, 0.5, 0.5}, 1e-6},
        {"Note On", [&](ProgramFile const& f) { return pad0(f).trig; }, {2, 2, 2}, 0},
        {"mute group", [&](ProgramFile const& f) { return pad0(f).mg; }, {0, 0, 5}, 0},
        {"mute target", [&](ProgramFile const& f) { return pad0(f).cuts[0]; }, {3, 3, 3}, 0},
        {"played with", [&](ProgramFile const& f) { return pad0(f).plays[0]; }, {4, 4, -1}, 0},
        {"mono pad", [&](ProgramFile const& f) { return f.project.programs.front().pads[4].polyphony; }, {1, 1, 1}, 0},
        // Envelope times come back as the nearest step of each form's curve.
        {"attack", [&](ProgramFile const& f) { return pad0(f).amp.attack; }, {0.0079859, 0.0099706, 0.0096598}, 1e-6},
        {"decay", [&](ProgramFile const& f) { return pad0(f).amp.decay; }, {0.4964545, 0.5014736, 0.4855934}, 1e-5},
        {"velocity to level", [&](ProgramFile const& f) { return pad0(f).velLvl; }, {0.6, 0.6, 0.6}, 1e-6},
        {"filter type", [&](ProgramFile const& f) { return pad0(f).ft; }, {2, 29, 2}, 0},
        {"cutoff", [&](ProgramFile const& f) { return pad0(f).fc; }, {1015.526, 1015.526, 1025.723}, 0.01},
        {"resonance", [&](ProgramFile const& f) { return pad0(f).fq; }, {0.4, 0.4, 0.4}, 1e-6},
        {"send 1", [&](ProgramFile const& f) { return pad0(f).sends[0]; }, {0, 0, 0.3}, 1e-6},
        {"sample frames", [&](ProgramFile const& f) {
             return f.project.findSample(layer0(f).sample)->frames; }, {2000, 2000, 2000}, 0},
        {"samples", [&](ProgramFile const& f) { return f.project.samples.size(); }, {1, 1, 1}, 0},
        {"program level", [&](ProgramFile const& f) { return f.project.programs.front().level; },
         {1.0, 0.25118864, 0.25118864}, 1e-6},
    };
    for (std::size_t k = 0; k < 3; ++k) {
        // Starting from an empty folder keeps the SND files of one form from being found by the
        // next, which might otherwise reuse them.
        clear();
        ProgramFormat const f = kForms[k];
        ProgramSaveResult const r = save(kit, f);
        ASSERT_TRUE(r.ok) << r.error;
        ProgramFile const back = readClassicPgm(target(), nullptr);
        ASSERT_TRUE(back.ok) << back.error;
        EXPECT_EQ(back.format, f);
        // Nothing missing means that the names in the program led to the sample files beside it,
        // so the rows below compare real samples.
        EXPECT_TRUE(back.missing.empty());
        for (Row const& row : rows)
            EXPECT_NEAR(row.got(back), row.want[k], row.tolerance) << formName(f) << ": " << row.what;
    }
}

}  // namespace
}  // namespace orvl
