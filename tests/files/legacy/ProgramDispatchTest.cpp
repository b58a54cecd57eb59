// The front door for program files: telling a file's format, reading it in
// that format and writing a program in the one chosen.

#include "files/legacy/ProgramDispatch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "TempRoots.h"
#include "files/legacy/ClassicFixture.h"
#include "files/legacy/XpmFixture.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A file of `size` bytes that starts with `head`, the rest a hole.
void sparseFile(fs::path const& path, test::Bytes const& head, std::uintmax_t size) {
    // The head must not be longer than size, or resize_file would cut it off. Growing the file
    // adds zero bytes after the head, so a large file can be had without writing its content.
    test::writeBytes(path, head);
    fs::resize_file(path, size);
}

// An .xpm is recognised by its extension alone, whatever its content and even if no such file
// exists. A .pgm also needs first bytes that identify one of the classic formats, because they
// share that extension. Case in the extension does not matter.
TEST(ProgramDispatch, TellsTheFormatFromTheExtensionAndTheFirstBytes) {
    TempDir dir;
    test::Bytes const mpc1000 = test::Mpc1000Image().b;
    test::Bytes const xl = test::ClassicImage::mpc2000xl(0).b;
    struct Case {
        char const* name;
        test::Bytes const* content;  // null: no file
        ProgramFormat want;
    };
    // Content that matches no classic format: ignored under .xpm, but enough to refuse a .pgm.
    test::Bytes const junk(5000, 9);
    Case const cases[] = {
        {"Kit.XPM", nullptr, ProgramFormat::Xpm},
        {"kit.Xpm", &junk, ProgramFormat::Xpm},
        {"kit.xpm", &mpc1000, ProgramFormat::Xpm},
        {"KIT.PGM", &mpc1000, ProgramFormat::Mpc1000},
        {"kit.pgm", &xl, ProgramFormat::Mpc2000xl},
        {"kit.dat", &mpc1000, ProgramFormat::None},
        {"kit", &mpc1000, ProgramFormat::None},
        {"gone.pgm", nullptr, ProgramFormat::None},
        {"junk.Pgm", &junk, ProgramFormat::None},
        {"kit.pgm.bak", &mpc1000, ProgramFormat::None},
        {".pgm", &mpc1000, ProgramFormat::None},  // a name without extension
    };
    for (Case const& c : cases) {
        fs::path const path = dir / c.name;
        // The cases without content make no file, so Kit.XPM is still answered as Xpm while
        // gone.pgm gives None.
        if (c.content)
            test::writeBytes(path, *c.content);
        EXPECT_EQ(sniffProgramFile(path.string()), c.want) << c.name;
    }
    // A folder named like a program is no program.
    fs::create_directory(dir / "folder.pgm");
    EXPECT_EQ(sniffProgramFile((dir / "folder.pgm").string()), ProgramFormat::None);
}

// The format is settled before the content is read, which gives two kinds of failure. A file with
// no known format reports None, while broken.xpm passes on its extension, fails in the reading and
// keeps Xpm as its format.
TEST(ProgramDispatch, ReadsInTheFormatOrSaysWhyNot) {
    TempDir dir;
    test::writeBytes(dir / "kit.dat", test::Mpc1000Image().b);
    test::writeBytes(dir / "KIT.PGM", test::Mpc1000Image().b);
    test::writeBytes(dir / "empty.pgm", {});
    test::writeBytes(dir / "broken.xpm", {'<', 'x'});
    struct Case {
        char const* name;
        bool ok;
        char const* error;
        ProgramFormat format;
    };
    Case const cases[] = {
        {"KIT.PGM", true, "", ProgramFormat::Mpc1000},
        {"kit.dat", false, "not a program file this MPC knows", ProgramFormat::None},
        {"gone.pgm", false, "not a program file this MPC knows", ProgramFormat::None},
        {"empty.pgm", false, "not a program file this MPC knows", ProgramFormat::None},
        {"broken.xpm", false, "the file could not be read", ProgramFormat::Xpm},
    };
    for (Case const& c : cases) {
        ProgramFile const f = readProgramFile((dir / c.name).string(), nullptr);
        EXPECT_EQ(f.ok, c.ok) << c.name;
        EXPECT_EQ(f.error, c.error) << c.name;
        EXPECT_EQ(f.format, c.format) << c.name;
        // A failed read must not hand over half a project: programs, samples and the list of
        // missing files stay empty.
        if (!c.ok) {
            EXPECT_TRUE(f.project.programs.empty() && f.project.samples.empty() && f.missing.empty()) << c.name;
        }
    }
    ProgramFile const kit = readProgramFile((dir / "KIT.PGM").string(), nullptr);
    // The project and its program both bear the file's name without the extension.
    EXPECT_EQ(kit.project.name, "KIT");
    EXPECT_EQ(kit.project.programs.front().name, "KIT");
}

// Calls readClassicPgm directly, without the format check in front. That is why an empty or
// missing .pgm is reported here as unreadable, and through readProgramFile as not a program file.
TEST(ProgramDispatch, AClassicFileIsReadWholeUpToOneMebibyte) {
    TempDir dir;
    test::Bytes const head = test::Mpc1000Image().b;
    // 1,048,576 bytes is the largest size accepted; one byte more is refused with a message of its
    // own.
    sparseFile(dir / "max.pgm", head, 1048576);
    sparseFile(dir / "over.pgm", head, 1048577);
    test::writeBytes(dir / "empty.pgm", {});
    struct Case {
        char const* name;
        char const* error;
    };
    Case const cases[] = {
        {"max.pgm", ""},
        {"over.pgm", "the file is too large for a program"},
        {"empty.pgm", "the file could not be read"},
        {"gone.pgm", "the file could not be read"},
    };
    for (Case const& c : cases) {
        ProgramFile const f = readClassicPgm((dir / c.name).string(), nullptr);
        EXPECT_EQ(f.error, c.error) << c.name;
        // The two fields must agree: ok exactly when the error text is empty.
        EXPECT_EQ(f.ok, *c.error == '\0') << c.name;
    }
    if (::geteuid() != 0) {  // root reads what it likes
        fs::permissions(dir / "max.pgm", fs::perms::none);
        EXPECT_EQ(readClassicPgm((dir / "max.pgm").string(), nullptr).error, "the file could not be read");
        // The same unreadable file gets the other message here, since without its first bytes no
        // format can be told and the reader is not reached.
        EXPECT_EQ(readProgramFile((dir / "max.pgm").string(), nullptr).error, "not a program file this MPC knows");
    }
}

TEST(ProgramDispatch, WritesInTheChosenFormatAndNothingWithoutOne) {
    TempDir dir;
    Project project;
    AudioPool pool;
    Program& kit = project.addProgram("Kit", ProgramType::Drum);
    // One layer on pad 0 is enough to make the writer put a sample file beside the program.
    kit.pads[0].layers.push_back(test::layerOn(test::addSample(project, pool, "Kick", 100)));

    // Without a format the call is refused before anything reaches the disk, so the folder stays
    // empty and the counts of things left out stay at zero.
    ProgramSaveResult const none = writeProgramFile(project, kit, pool, (dir / "Kit.PGM").string(), ProgramFormat::None);
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.error, "no format");
    EXPECT_TRUE(none.written.empty());
    EXPECT_EQ(none.padsLeftOut + none.layersLeftOut, 0);
    EXPECT_TRUE(fs::is_empty(dir.path()));

    // The format also decides the sample file's type and the case of its extension: Kick.wav,
    // Kick.SND or Kick.WAV.
    struct Case {
        ProgramFormat format;
        char const* file;
        char const* sample;
    };
    Case const cases[] = {
        {ProgramFormat::Xpm, "Kit.xpm", "Kick.wav"},
        {ProgramFormat::Mpc2000xl, "Kit.PGM", "Kick.SND"},
        {ProgramFormat::Mpc3000, "Kit.PGM", "Kick.SND"},
        {ProgramFormat::Mpc1000, "Kit.PGM", "Kick.WAV"},
    };
    for (Case const& c : cases) {
        // A fresh folder for each format, because three of the four write Kit.PGM and two write
        // Kick.SND. Files from an earlier case could otherwise be met again.
        TempDir here;
        std::string const path = (here / c.file).string();
        ProgramSaveResult const r = writeProgramFile(project, kit, pool, path, c.format);
        ASSERT_TRUE(r.ok) << programFormatName(c.format) << " " << r.error;
        // The order counts: the sample is listed first and the program file last.
        EXPECT_EQ(r.written, (std::vector<std::string>{(here / c.sample).string(), path}))
            << programFormatName(c.format);
        ProgramFile const back = readProgramFile(path, nullptr);
        ASSERT_TRUE(back.ok) << back.error;
        // Three formats share the extension .PGM, so a correct answer here shows that the written
        // bytes identify their format.
        EXPECT_EQ(back.format, c.format);
        EXPECT_EQ(back.project.programs.front().pads[0].layers.size(), 1u) << programFormatName(c.format);
        EXPECT_TRUE(back.missing.empty()) << programFormatName(c.format);
    }
}

}  // namespace
}  // namespace orvl
