// A cut-off save settled from what its data folder shows: the project file's
// temporary says which way the commit went, a backup goes back over its
// sample only while it does or where the sample is missing, and nothing goes
// until every backup is settled.

#include "files/xpj/CutSave.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "TempRoots.h"
#include "files/SafeWrite.h"
#include "files/xpj/XpjSaveFixture.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;

// Lays out a projects folder from each row's file list, settles it once and compares the files
// left and the reported end with the row. The rows vary whether the project file's temporary is
// there, whether a sample stands beside its backup, and whether the load or the sweep is asking.
TEST(CutSave, TheFolderAsItIsDecides) {
    // 254 characters: with the nine of ".orvl-old" the name would be 263, over the 255 that common
    // file systems allow. The folder "/x/" only serves to form a path, as just the file name is
    // kept.
    std::string const longName = std::string(250, 'k') + ".wav";  // its backup's name is hashed
    std::string const longBackup = fs::path(tempPathFor("/x/" + longName, ".orvl-old")).filename().string();
    // If the backup had the plain suffixed name, the two rows on hashed backups would no longer
    // test a lookup through the sample's name.
    ASSERT_NE(longBackup, longName + ".orvl-old");
    // The closing slash lets names be appended directly, and it also reaches settleCutSave, so
    // these rows pass the folder with a trailing slash while the tests below pass it without one.
    char const* const data = "Beat_[ProjectData]/";
    auto in = [&](std::string const& n) { return data + n; };
    // The two differ only in dropLandedBackups. With "new A" in A.wav, "old A" in its backup and
    // no temporary, the load leaves both files and the sweep removes the backup; a backup whose
    // sample is missing goes back in either mode.
    enum class Mode { load, sweep };
    struct Case {
        char const* name;
        Mode mode;
        Tree before;
        // Lists files only and must be complete, as the whole map is compared: a leftover that
        // should have gone fails the row just like a lost sample.
        Tree after;
        // Unsettled is expected where A.wav is a folder and its backup cannot go over it. B.wav
        // still gets its old bytes back, but the temporary and the staged file stay, so a later
        // run can still see that the commit did not land.
        CutSaveEnd end;
        // Sample names to look up backups for. A hashed name does not show its sample: without
        // longName here that backup stays untouched and the end is still settled; with it, "old K"
        // goes back.
        std::vector<std::string> targets = {};
    } const cases[] = {
        {"the commit did not land: every backup goes back", Mode::load,
         {{"Beat.xpj", "old"}, {"Beat.xpj.tmp", "new"}, {in("A.wav"), "new A"}, {in("A.wav.orvl-old"), "old A"},
          {in("B.wav.orvl-old"), "old B"}, {in(".orvl-stage-1.wav"), "staged"}, {in(".orvl-aside-0.wav"), "aside"},
          {in(".orvl-stage-2.wav.part"), "half"}},
         {{"Beat.xpj", "old"}, {in("A.wav"), "old A"}, {in("B.wav"), "old B"}},
         CutSaveEnd::settled},
        {"the temporary found as the card finds names", Mode::sweep,
         {{"Beat.xpj", "old"}, {"BEAT.XPJ.TMP", "new"}, {in("A.wav"), "new A"}, {in("A.wav.orvl-old"), "old A"}},
         {{"Beat.xpj", "old"}, {in("A.wav"), "old A"}},
         CutSaveEnd::settled},
        {"landed: the load leaves a backup beside its sample", Mode::load,
         {{"Beat.xpj", "new"}, {in("A.wav"), "new A"}, {in("A.wav.orvl-old"), "old A"}, {in("B.wav.orvl-old"), "old B"}},
         {{"Beat.xpj", "new"}, {in("A.wav"), "new A"}, {in("A.wav.orvl-old"), "old A"}, {in("B.wav"), "old B"}},
         CutSaveEnd::settled},
        {"landed: the sweep removes a backup beside its sample", Mode::sweep,
         {{"Beat.xpj", "new"}, {in("A.wav"), "new A"}, {in("A.wav.orvl-old"), "old A"}, {in("B.wav.orvl-old"), "old B"}},
         {{"Beat.xpj", "new"}, {in("A.wav"), "new A"}, {in("B.wav"), "old B"}},
         CutSaveEnd::settled},
        {"a sample moved in that had no file stays: nothing says whose it is", Mode::sweep,
         {{"Beat.xpj", "old"}, {"Beat.xpj.tmp", "new"}, {in("D.wav"), "new D"}, {in(".orvl-stage-0.wav"), "staged"}},
         {{"Beat.xpj", "old"}, {in("D.wav"), "new D"}},
         CutSaveEnd::settled},
        {"a backup that cannot go back keeps the temporary and the rest", Mode::sweep,
         {{"Beat.xpj", "old"}, {"Beat.xpj.tmp", "new"}, {in("A.wav/mine.wav"), "mine"}, {in("A.wav.orvl-old"), "old A"},
          {in("B.wav"), "new B"}, {in("B.wav.orvl-old"), "old B"}, {in(".orvl-stage-0.wav"), "staged"}},
         {{"Beat.xpj", "old"}, {"Beat.xpj.tmp", "new"}, {in("A.wav/mine.wav"), "mine"}, {in("A.wav.orvl-old"), "old A"},
          {in("B.wav"), "old B"}, {in(".orvl-stage-0.wav"), "staged"}},
         CutSaveEnd::unsettled},
        {"a hashed backup with no name given is nobody's: it stays", Mode::sweep,
         {{"Beat.xpj", "old"}, {"Beat.xpj.tmp", "new"}, {in(longBackup), "old K"}},
         {{"Beat.xpj", "old"}, {in(longBackup), "old K"}},
         CutSaveEnd::settled},
        {"a hashed backup, found through its sample's name", Mode::load,
         {{"Beat.xpj", "old"}, {"Beat.xpj.tmp", "new"}, {in(longName), "new K"}, {in(longBackup), "old K"}},
         {{"Beat.xpj", "old"}, {in(longName), "old K"}},
         CutSaveEnd::settled,
         {longName}},
        {"a name kept by the project and what is not a plain file stay", Mode::load,
         {{"Beat.xpj", "old"}, {"Beat.xpj.tmp", "new"}, {in(".orvl-stage-9.wav"), "a sample's own file"},
          {in(".orvl-aside-3.wav/x"), "a folder"}},
         {{"Beat.xpj", "old"}, {in(".orvl-stage-9.wav"), "a sample's own file"}, {in(".orvl-aside-3.wav/x"), "a folder"}},
         CutSaveEnd::settled},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::path const projects = dir / "Projects";
        fs::create_directories(projects / data);
        for (auto const& [name, bytes] : c.before) {
            // Also makes folders out of names such as "A.wav/mine.wav", which is how a row puts a
            // folder where a sample would be.
            fs::create_directories((projects / name).parent_path());
            ASSERT_TRUE(writePlain((projects / name).string(), bytes));
        }
        CutSaveLook look;
        look.targets = c.targets;
        // Refuses the one name that stands for a sample's own file, although it looks like a
        // staged leftover; only the last row has such a file.
        look.mayRemove = [](std::string const& n) { return n != ".orvl-stage-9.wav"; };
        look.dropLandedBackups = c.mode == Mode::sweep;
        EXPECT_EQ(settleCutSave((projects / data).string(), look, plainFileOps()), c.end);
        Tree after;
        // Entries whose bytes are "/" are left out, since the rows name files alone.
        for (auto const& [name, bytes] : tree(projects))
            if (bytes != "/")
                after[name] = bytes;
        EXPECT_EQ(after, c.after);
    }
}

// A link in a backup's place, or where the temporary would be, is nobody's
// backup: nothing is moved through it.
TEST(CutSave, LinksAreNoBackupsNorTemporaries) {
    TempDir dir;
    fs::path const projects = dir / "Projects";
    fs::path const data = projects / "Beat_[ProjectData]";
    fs::create_directories(data);
    ASSERT_TRUE(writePlain((dir / "elsewhere.wav").string(), "elsewhere"));
    ASSERT_TRUE(writePlain((data / "A.wav").string(), "A"));
    // Were this link taken for a backup, the link below at the temporary's name would make the
    // commit look undone, and A.wav would be replaced by it.
    fs::create_symlink(dir / "elsewhere.wav", data / "A.wav.orvl-old");
    fs::create_symlink(dir / "elsewhere.wav", projects / "Beat.xpj.tmp");
    // Taken from the top folder and not from projects, so a change to the links' target outside it
    // would show as well.
    Tree const before = tree(dir.path());
    CutSaveLook look;
    // Every removal is allowed and landed backups may be dropped, so the links stay because of
    // what they are and not because the caller refused.
    look.mayRemove = [](std::string const&) { return true; };
    look.dropLandedBackups = true;
    EXPECT_EQ(settleCutSave(data.string(), look, plainFileOps()), CutSaveEnd::settled);
    EXPECT_EQ(tree(dir.path()), before);
}

// A landed save (its sample beside the backup of the one it replaced) with
// something else than a plain file at the temporary's name: it is no
// temporary, so the landed save stays and nothing at that name is touched.
TEST(CutSave, OnlyAPlainFileIsTheTemporary) {
    struct Case {
        char const* name;
        bool folder;  // else a link to a file
        // Else the sweep; it decides whether the landed backup is expected to remain.
        bool load;
    } const cases[] = {
        {"a folder, the sweep", true, false},
        {"a folder, the load", true, true},
        {"a link to a file, the sweep", false, false},
        {"a link to a file, the load", false, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::path const projects = dir / "Projects";
        fs::path const data = projects / "Beat_[ProjectData]";
        fs::create_directories(data);
        ASSERT_TRUE(writePlain((projects / "Beat.xpj").string(), "new project"));
        ASSERT_TRUE(writePlain((data / "A.wav").string(), "new A"));
        // Shows a wrong decision: if the thing at the temporary's name counted as one, "old A"
        // would go back over "new A".
        ASSERT_TRUE(writePlain((data / "A.wav.orvl-old").string(), "old A"));
        ASSERT_TRUE(writePlain((dir / "elsewhere.xpj").string(), "elsewhere"));
        if (c.folder) {
            fs::create_directories(projects / "Beat.xpj.tmp");
            // A file inside makes the folder's contents part of the comparison too.
            ASSERT_TRUE(writePlain((projects / "Beat.xpj.tmp" / "inside").string(), "a folder's"));
        }
        else
            fs::create_symlink(dir / "elsewhere.xpj", projects / "Beat.xpj.tmp");
        // Read before settling, so the expected tree is the starting one, less the backup that
        // only the sweep drops.
        Tree want = tree(dir.path());
        if (!c.load)
            want.erase("Projects/Beat_[ProjectData]/A.wav.orvl-old");  // the landed save's leftover
        CutSaveLook look;
        // The sample is named, so its backup is also looked for by name and staying put is not for
        // want of a target.
        look.targets = {"A.wav"};
        look.mayRemove = [](std::string const&) { return true; };
        look.dropLandedBackups = !c.load;
        EXPECT_EQ(settleCutSave(data.string(), look, plainFileOps()), CutSaveEnd::settled);
        Tree const now = tree(dir.path());
        EXPECT_EQ(now, want) << treeChanges(now, want);
    }
}

}  // namespace
}  // namespace orvl::test
