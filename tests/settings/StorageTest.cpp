/*
 * Checks how storage paths are built from an internal root and a card root, and how home folders,
 * preview files and system folders are found beneath them. Tests that need roots set up temporary
 * ones first, then call the storage functions and compare the returned paths or the bytes left on
 * disk. A home travels from path to Home value, to a line in the home-folders file, and back to a
 * path that must exist. The environment is shared by the whole process, so a test that changes it
 * does so through a scoped object that restores it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "TempRoots.h"
#include "files/FileKinds.h"
#include "settings/Storage.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;
using storage::Home;
using storage::HomeKind;

// Sets or clears one environment variable for the life of the object.
class EnvVar {
public:
    // The old value is read before the change, because afterwards it could no longer be recovered.
    // A null value clears the variable, while an empty string sets it to an empty value; the tests
    // rely on that difference.
    EnvVar(char const* name, char const* value) : name_(name) {
        if (char const* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Puts back the earlier state, including the state of not being set. Objects for the same
    // variable must end in reverse order of creation, as scopes do, or an inner value would
    // outlast the outer one.
    ~EnvVar() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Held as a pointer and not copied, so the text must outlive the object; the callers here pass
    // string literals.
    char const* name_;
    // Empty when the variable was not set, which differs from set to "". It is a copy because a
    // later setenv may invalidate the pointer getenv returned.
    std::optional<std::string> old_;
};

// Creates missing parent folders first, since ofstream does not, and replaces any earlier content.
// Binary mode keeps line ends such as \r\n as written.
void put(fs::path const& p, std::string const& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string contentOf(fs::path const& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(StorageRoots, ComeFromTheEnvironmentOnEveryCall) {
    test::TempRoots roots;
    std::string const in = roots.internal().string();
    std::string const card = roots.external().string();
    EXPECT_EQ(storage::internalRoot(), in);
    EXPECT_EQ(storage::externalRoot(), card);
    EXPECT_EQ(storage::projectsDir(true), card + "/MPC-Sample/Projects");
    EXPECT_EQ(storage::projectsDir(false), in + "/Projects/User");
    EXPECT_EQ(storage::cardDataDir(), card + "/Orvelin");
    EXPECT_EQ(storage::userTemplateDir(), in + "/Orvelin/Templates/Default");
    EXPECT_EQ(storage::userTemplatePath(), in + "/Orvelin/Templates/Default/Default.xpj");

    // The functions are stored rather than their results, so each path is built when the loop
    // calls it.
    struct Case {
        std::function<std::string()> path;
        char const* name;
    } const files[] = {
        {storage::metronomePath, "metronome.txt"},       {storage::midiConfigPath, "midi-config.txt"},
        {storage::pixelFontPath, "pixel-font.txt"},      {storage::trackMutePath, "track-mute.txt"},
        {storage::mixdownPath, "mixdown.txt"},           {storage::audioCoresPath, "audio-cores.txt"},
        {storage::inputThruPath, "input-thru.txt"},      {storage::takeoverPath, "knob-takeover.txt"},
        {storage::swingAlgorithmPath, "swing-algorithm.txt"}, {storage::browserPath, "file-browser.txt"},
        {storage::usbRemotePath, "usb-remote.txt"},      {storage::padColorsPath, "pad-colors.txt"},
        {storage::autoSavePath, "auto-save.txt"},        {storage::sampleEditPath, "sample-edit.txt"},
        {storage::timeSigScopePath, "timesig-scope.txt"}, {storage::textInputPath, "text-input.txt"},
        {storage::flexBeatPath, "flex-beat.txt"},        {storage::sampleRecordPath, "sample-record.txt"},
        {storage::homeFoldersPath, "home-folders.txt"},
    };
    for (auto const& f : files)
        EXPECT_EQ(f.path(), in + "/Orvelin/" + f.name);

    {
        // A root that is set but empty is used as it is, so the path starts at "/Orvelin". Only an
        // unset variable brings in the default root checked next.
        EnvVar empty("ORVL_INTERNAL", "");
        EXPECT_EQ(storage::metronomePath(), "/Orvelin/metronome.txt");
    }
    {
        EnvVar unset("ORVL_INTERNAL", nullptr);
        EXPECT_EQ(storage::internalRoot(), "/data/UserContent");
    }
    {
        EnvVar unset("ORVL_EXTERNAL", nullptr);
        // Without the variable the result depends on the machine running the test, so the expected
        // value comes from the same mount table, with "/media" when no card is found there.
        std::string const mount = storage::mediaMountIn("/proc/mounts");
        EXPECT_EQ(storage::externalRoot(), mount.empty() ? "/media" : mount);
    }
}

TEST(StorageRoots, FindTheCardInTheMountTableWithItsEscapesDecoded) {
    test::TempDir dir;
    struct Case {
        char const* table;
        char const* want;
    } const cases[] = {
        {"/dev/root / ext4 rw 0 0\n/dev/sda1 /media/MY\\040CARD vfat rw 0 0\n/dev/sdb1 /media/b vfat rw 0 0\n",
         "/media/MY CARD"},
        {"/dev/sda1 /mediax vfat rw 0 0\n/dev/sda2 /media vfat rw 0 0\ntmpfs /media/\\134x\\011y tmpfs rw 0 0", "/media/\\x\ty"},
        {"broken\n\n/dev/sda1 /media/ok\n", "/media/ok"},
        {"/dev/root / ext4 rw 0 0\n", ""},
        {"", ""},
    };
    // The first mount point below "/media/" wins, so "MY CARD" is taken before "/media/b". Neither
    // "/mediax" nor "/media" itself counts, and lines with too few fields are skipped. The last
    // line needs no newline.
    for (auto const& c : cases) {
        put(dir / "mounts", c.table);
        EXPECT_EQ(storage::mediaMountIn((dir / "mounts").string()), c.want) << c.table;
    }
    EXPECT_EQ(storage::mediaMountIn((dir / "missing").string()), "");

    // An escape is a backslash and exactly three octal digits: "\0401" gives a space followed by
    // "1". Sequences that are too short or hold a 9 stay as they are, and so does "\777", whose
    // value 7*64 + 7*8 + 7 = 511 does not fit in a byte.
    struct Escape {
        char const* in;
        std::string want;
    } const escapes[] = {
        {"a\\040b", "a b"},      {"\\011\\012\\134", "\t\n\\"}, {"\\04", "\\04"},
        {"\\999", "\\999"},      {"x\\", "x\\"},              {"\\0401", " 1"},
        {"plain", "plain"},      {"\\777", "\\777"},
    };
    for (auto const& e : escapes)
        EXPECT_EQ(storage::decodeMountEscapes(e.in), e.want) << e.in;
}

TEST(HomeFolders, NameAFolderUnderTheCardFirstThenInternalStorage) {
    test::TempRoots roots;
    std::string const in = roots.internal().string();
    std::string const card = roots.external().string();
    struct Case {
        std::string path;
        Home want;
        char const* text;
    } const cases[] = {
        {card, {true, true, ""}, "External"},
        {card + "/", {true, true, ""}, "External"},
        {card + "/Albums/Night", {true, true, "Albums/Night"}, "External/Albums/Night"},
        {in + "/Projects/User", {true, false, "Projects/User"}, "Internal/Projects/User"},
        {in, {true, false, ""}, "Internal"},
        {in + "x/y", {}, "Default"},
        {"/elsewhere", {}, "Default"},
    };
    // A root matches only up to a path separator, so the internal root with "x/y" appended is a
    // sibling folder and gives the unset Home. A trailing slash on the root still leaves an empty
    // relative path.
    for (auto const& c : cases) {
        Home const h = storage::homeFromPath(c.path);
        EXPECT_EQ(h, c.want) << c.path;
        EXPECT_EQ(homeText(h), c.text) << c.path;
    }
    // A card root inside the internal root counts as the card.
    EnvVar inside("ORVL_EXTERNAL", (in + "/card").c_str());
    // Both roots are prefixes of this path. Matching the internal root first would give "card/x"
    // on internal storage instead of "x" on the card.
    EXPECT_EQ(storage::homeFromPath(in + "/card/x"), (Home{true, true, "x"}));
}

TEST(HomeFolders, ResolveOnlyToFoldersThatExistNow) {
    test::TempRoots roots;
    fs::create_directories(roots.external() / "Albums" / "Night");
    fs::create_directories(roots.internal() / "Samples");
    // A plain file, for the case of a home whose path exists but is not a folder.
    put(roots.internal() / "file", "x");
    EXPECT_EQ(storage::homePath(Home{true, true, "Albums/Night"}), (roots.external() / "Albums" / "Night").string());
    EXPECT_EQ(storage::homePath(Home{true, true, ""}), roots.external().string());
    EXPECT_EQ(storage::homePath(Home{true, false, "Samples"}), (roots.internal() / "Samples").string());
    EXPECT_EQ(storage::homePath(Home{true, false, "Gone"}), "");
    EXPECT_EQ(storage::homePath(Home{true, false, "file"}), "");
    // The Samples folder exists, but a Home whose first flag is false is unset, and its other
    // fields do not count.
    EXPECT_EQ(storage::homePath(Home{false, false, "Samples"}), "");
    {
        // With "/media" as the card root a home on the card does not resolve, whether or not the
        // machine has that folder. projectsDir still builds its path from it, since it does not
        // ask for a card.
        EnvVar noCard("ORVL_EXTERNAL", "/media");
        EXPECT_EQ(storage::homePath(Home{true, true, ""}), "");
        EXPECT_EQ(storage::projectsDir(true), "/media/MPC-Sample/Projects");
    }

    // Start folders: the remembered one, else the home, else the internal root.
    EXPECT_EQ(storage::startDir("/remembered", HomeKind::Samples), "/remembered");
    // No home has been saved yet, so this falls through to the internal root. After the save below
    // the same call gives the Samples folder, while the Projects kind still falls through.
    EXPECT_EQ(storage::startDir("", HomeKind::Samples), roots.internal().string());
    ASSERT_TRUE(storage::saveHome(HomeKind::Samples, Home{true, false, "Samples"}));
    EXPECT_EQ(storage::startDir("", HomeKind::Samples), (roots.internal() / "Samples").string());
    EXPECT_EQ(storage::startDir("", HomeKind::Projects), roots.internal().string());
}

TEST(HomeFolders, ReadTheLastUsableLineOfTheirKind) {
    test::TempRoots roots;
    fs::path const file = storage::homeFoldersPath();
    struct Case {
        char const* text;
        Home projects, samples;
    } const cases[] = {
        {"projects=sd:Albums/Night\nsamples=int:Samples/Drums\n", {true, true, "Albums/Night"}, {true, false, "Samples/Drums"}},
        {"projects=int:A\nprojects=sd:B\n", {true, true, "B"}, {}},
        {"projects=int:A\r\nsamples=sd:S\r\n", {true, false, "A"}, {true, true, "S"}},
        // An empty relative path is the root itself, so a home at a root reads back.
        {"projects=sd:\nprojects=int:\nsamples=int:x\nsamples=sd:", {true, false, ""}, {true, true, ""}},
        {"projects=sd\nsamples=in:x\n", {}, {}},
        {"projects=usb:A\nProjects=int:B\n projects=int:C\nprojects=int:D", {true, false, "D"}, {}},
        {"", {}, {}},
    };
    for (auto const& c : cases) {
        // Each case replaces the whole file, so no line carries over. Keys and the "sd:" or "int:"
        // prefixes must match exactly: "usb:A", "Projects=" and a leading space are passed over
        // and "int:D" is read. A \r before the newline is not part of the path.
        put(file, c.text);
        EXPECT_EQ(storage::loadHome(HomeKind::Projects), c.projects) << c.text;
        EXPECT_EQ(storage::loadHome(HomeKind::Samples), c.samples) << c.text;
    }
    // A missing file reads like an empty one, as an unset Home.
    fs::remove(file);
    EXPECT_EQ(storage::loadHome(HomeKind::Projects), Home{});
}

TEST(HomeFolders, SaveRewritesBothLinesTheChangedOneFirst) {
    test::TempRoots roots;
    fs::path const file = storage::homeFoldersPath();
    // The settings folder must not exist yet, so that the first save has to create it.
    ASSERT_FALSE(fs::exists(file.parent_path()));
    ASSERT_TRUE(storage::saveHome(HomeKind::Projects, Home{true, true, "Albums/Night"}));
    EXPECT_EQ(contentOf(file), "projects=sd:Albums/Night\n");
    // Saving one kind must keep the other's line, so the file's earlier content is carried over
    // behind the new line. An unset Home drops its own line, and dropping both leaves an empty
    // file.
    ASSERT_TRUE(storage::saveHome(HomeKind::Samples, Home{true, false, "Samples/Drums"}));
    EXPECT_EQ(contentOf(file), "samples=int:Samples/Drums\nprojects=sd:Albums/Night\n");
    ASSERT_TRUE(storage::saveHome(HomeKind::Projects, Home{}));
    EXPECT_EQ(contentOf(file), "samples=int:Samples/Drums\n");
    ASSERT_TRUE(storage::saveHome(HomeKind::Samples, Home{}));
    EXPECT_EQ(contentOf(file), "");
    // A home at the card's root is written as "projects=sd:" with nothing after the colon, which
    // keeps it distinct from an unset home, which has no line.
    ASSERT_TRUE(storage::saveHome(HomeKind::Projects, Home{true, true, ""}));
    EXPECT_EQ(contentOf(file), "projects=sd:\n");
    EXPECT_EQ(storage::loadHome(HomeKind::Projects), (Home{true, true, ""}));

    // The settings folder is a file: nothing can be written.
    fs::remove_all(file.parent_path());
    // A file in the folder's place makes the write fail even for the root user, whom permission
    // bits would not stop.
    put(file.parent_path(), "not a folder");
    EXPECT_FALSE(storage::saveHome(HomeKind::Projects, Home{true, true, ""}));
    EXPECT_EQ(contentOf(file.parent_path()), "not a folder");
}

TEST(ProjectPreview, FindsTheLowerOrUpperCaseFile) {
    test::TempDir dir;
    std::string const project = (dir / "Night.xpj").string();
    // The project file itself is never created; the lookup needs just its path, from which it
    // derives "[Previews]" beside it and the full file name plus the extension.
    EXPECT_EQ(storage::findProjectPreview(project), "");
    put(dir / "[Previews]" / "Night.xpj.WAV", "x");
    EXPECT_EQ(storage::findProjectPreview(project), (dir / "[Previews]" / "Night.xpj.WAV").string());
    // Both spellings now exist, and the lower-case one is preferred.
    put(dir / "[Previews]" / "Night.xpj.wav", "x");
    EXPECT_EQ(storage::findProjectPreview(project), (dir / "[Previews]" / "Night.xpj.wav").string());
    // A folder with the right name does not count as a preview.
    fs::create_directories(dir / "[Previews]" / "Day.xpj.wav");
    EXPECT_EQ(storage::findProjectPreview((dir / "Day.xpj").string()), "");
}

TEST(SystemFolders, HideTheSettingsFolderTheCardsAutorunAndTheProgramFolder) {
    test::TempRoots roots;
    EnvVar cardDir("ORVL_CARD_DIR", (roots.external() / "Orvelin-app").c_str());
    std::vector<std::string> const system = storage::systemFolders();
    // The comparison covers the order too: settings folder, autorun, program folder.
    EXPECT_EQ(system, (std::vector<std::string>{(roots.internal() / "Orvelin").string(),
                                                (roots.external() / "autorun").string(),
                                                (roots.external() / "Orvelin-app").string()}));
    EXPECT_TRUE(isSystemFolder(roots.external() / "autorun", system));
    // The name alone does not decide: autorun is a system folder on the card but not on internal
    // storage.
    EXPECT_FALSE(isSystemFolder(roots.internal() / "autorun", system));
    EXPECT_TRUE(isSystemFolder(roots.internal() / "Orvelin", system));
    EXPECT_TRUE(isSystemFolder(roots.external() / "Orvelin-app", system));
    // An empty program folder adds no entry, leaving two. This object ends before cardDir, so the
    // variable steps back through cardDir's value to the original one.
    EnvVar noCardDir("ORVL_CARD_DIR", "");
    EXPECT_EQ(storage::systemFolders().size(), 2u);
}

}  // namespace
}  // namespace orvl
