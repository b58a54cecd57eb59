/*
 * Tests what importXpj makes of small .xpj texts written by hand. A file may carry a whole project
 * of its own under "orvlProject" beside the maker's members: when that is an object it alone
 * decides the project, even if it is damaged, and otherwise the maker's members are read. The
 * remaining tests cover odd roots and the choice of the folder in which samples are looked for.
 */
#include "files/xpj/XpjImport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "DeepCompare.h"
#include "Fixtures.h"
#include "TempRoots.h"
#include "files/ProjectJson.h"
#include "files/xpj/XpjContainer.h"
#include "files/xpj/XpjTestUtil.h"

namespace orvl {
namespace {

using Json = nlohmann::json;
using test::TempDir;

// The members are put in front of the own document as they are, so a text that is not empty has to
// end with a comma.
std::string ownFile(Project const& p, std::string const& makerMembers) {
    return "ACVS\n{\"data\":{" + makerMembers + "\"orvlProject\":" + projectToJsonText(p) + "}}";
}

TEST(XpjImport, TheOwnDocumentComesBackWholeWhateverTheMakerPartSays) {
    TempDir dir;
    std::mt19937 rng(29);
    Project saved = test::randomProject(rng);
    // The maker part contradicts the own document on purpose; a sample called "Other" in the
    // result would show that it was read. The version is still taken from there.
    std::string const text = ownFile(saved, "\"version\":5,\"samples\":[{\"name\":\"Other\"}],\"bpm\":33,");
    std::string const path = (dir / "Mine.xpj").string();
    ASSERT_TRUE(test::writeGz(path, text));

    XpjImport const r = importXpj(path);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.header, "ACVS\n");
    EXPECT_EQ(r.version, 5);
    EXPECT_EQ(r.project.xpjSource.str(), text);
    EXPECT_EQ(r.samples, saved.samples.size());
    EXPECT_EQ(r.programs, saved.programs.size());
    EXPECT_EQ(r.sequences, saved.sequences.size());
    EXPECT_EQ(r.notes, 0u);
    // What the document reader makes of the same text, the kept text added.
    Project expected;
    // The saved project goes through the text form once, so that both sides of the comparison have
    // been through the same reader.
    ASSERT_TRUE(projectFromJsonText(projectToJsonText(saved), expected, nullptr));
    expected.xpjSource = text;
    EXPECT_TRUE(test::sameProject(r.project, expected));
}

TEST(XpjImport, ADamagedOwnDocumentFailsWithoutFallingBack) {
    TempDir dir;
    std::string const path = (dir / "Bad.xpj").string();
    // The own document is an object but its samples are a number. The maker list beside it holds
    // one sample, so an empty project shows that the import did not turn to that list after the
    // failure.
    ASSERT_TRUE(test::writeGz(path, "{\"data\":{\"samples\":[{}],\"orvlProject\":{\"samples\":7}}}"));
    XpjImport const r = importXpj(path);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_TRUE(r.project.samples.empty());
}

TEST(XpjImport, AnOwnDocumentThatIsNoObjectIsPassedOver) {
    TempDir dir;
    // Text and an array are no objects, so here the maker's list is used and gives the sample
    // "Kick" and the default project name.
    for (char const* own : {"\"text\"", "[1,2]"}) {
        std::string const path = (dir / "P.xpj").string();
        ASSERT_TRUE(test::writeGz(path, std::string("{\"data\":{\"samples\":[{\"name\":\"Kick\"}],\"orvlProject\":") +
                                            own + "}}"));
        XpjImport const r = importXpj(path);
        ASSERT_TRUE(r.ok) << own;
        EXPECT_EQ(r.project.name, "Imported");
        ASSERT_EQ(r.project.samples.size(), 1u) << own;
        EXPECT_EQ(r.project.samples[0].name, "Kick");
    }
}

TEST(XpjImport, ARootWithoutDataOrNotAnObjectStillImports) {
    TempDir dir;
    struct Case {
        char const* text;
        std::size_t samples;
    };
    // Without a "data" member the root itself is read as the data, which gives two samples. A
    // "data" of the wrong type is not replaced by the root: the import succeeds with nothing in
    // it.
    Case const cases[] = {
        {"{\"samples\":[{\"name\":\"A\"},{\"name\":\"B\"}]}", 2},
        {"{\"data\":[1,2,3]}", 0},
        {"{\"data\":\"x\"}", 0},
    };
    for (Case const& c : cases) {
        std::string const path = (dir / "R.xpj").string();
        ASSERT_TRUE(test::writeGz(path, c.text));
        XpjImport const r = importXpj(path);
        ASSERT_TRUE(r.ok) << c.text;
        EXPECT_EQ(r.project.samples.size(), c.samples) << c.text;
        EXPECT_EQ(r.project.xpjSource.str(), c.text);
        EXPECT_EQ(r.project.name, "Imported");
    }
}

TEST(XpjImport, TheSampleFolderIsTheDataFolderOnlyWhenItIsAFolder) {
    TempDir dir;
    std::string const path = (dir / "Song.xpj").string();
    ASSERT_TRUE(test::writeGz(path, "{\"data\":{}}"));
    // With no folder named after the project, samples are looked for beside the project file. The
    // next step shows that a plain file of that name changes nothing.
    EXPECT_EQ(importXpj(path).sampleFolder, dir.path().string());
    ASSERT_TRUE(test::writePlain((dir / "Song_[ProjectData]").string(), "a file"));
    EXPECT_EQ(importXpj(path).sampleFolder, dir.path().string());
    // The file has to be removed first, because a directory cannot be created under a name that is
    // taken.
    std::filesystem::remove(dir / "Song_[ProjectData]");
    std::filesystem::create_directory(dir / "Song_[ProjectData]");
    EXPECT_EQ(importXpj(path).sampleFolder, (dir / "Song_[ProjectData]").string());
}

}  // namespace
}  // namespace orvl
