// Placing a file beside a saved program: candidates in turn, an identical
// file reused under its own name, a different one never overwritten, no
// temporary file left behind.

#include "files/legacy/PlaceFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TempRoots.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;

// Runs placeFile against real temporary folders and checks the name it returns, the bytes on disk
// and how often content was written. The fixture hands its folder to a Placement, whose place()
// supplies the callbacks for naming, skipping and writing and counts the writes. A test sets the
// Placement's switches and puts files in the folder first, then calls place() and looks at the
// folder through get and entries. The last test leaves Placement aside and compares pairs of files
// with sameFileBytes.
void put(fs::path const& path, std::string const& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string get(fs::path const& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sorted by name, because directory_iterator gives entries in no fixed order and the tests compare
// whole lists.
std::vector<std::string> entries(fs::path const& dir) {
    std::vector<std::string> names;
    for (auto const& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Candidates "kick", "kick 2", "kick 3", ...; the content "KICKDATA" (or the
// name itself when it is to be part of the content); calls are counted.
struct Placement {
    explicit Placement(fs::path folder) : dir(std::move(folder)) {}
    fs::path dir;
    bool nameInContent = false;
    bool failWrite = false;
    std::vector<std::string> skipped;
    // Adds up over repeated calls of place(); nothing sets it back to zero.
    int writes = 0;
    std::vector<int> asked;

    std::string place(bool rewriteEach) {
        return placeFile(
            dir,
            [&](int n) {
                asked.push_back(n);
                return n == 1 ? std::string("kick") : "kick " + std::to_string(n);
            },
            ".SND", [&](std::string const& name) { return std::count(skipped.begin(), skipped.end(), name) > 0; },
            [&](std::string const& path, std::string const& name) {
                ++writes;
                if (failWrite) {
                    put(path, "half");  // a write that fails after it began
                    return false;
                }
                // With nameInContent the bytes depend on the candidate, so one written copy cannot
                // serve them all. Tests that set it therefore call place(true).
                put(path, nameInContent ? name : "KICKDATA");
                return true;
            },
            rewriteEach);
    }
};

class PlaceFileTest : public ::testing::Test {
protected:
    test::TempDir tmp;
    // Built from tmp, so tmp has to stay declared above it: members are initialised in the order
    // of declaration.
    Placement p{tmp.path()};
    bool tempLeft() const { return fs::exists(tmp / kPlaceTempName); }
};

TEST_F(PlaceFileTest, AnEmptyFolderTakesTheFirstCandidate) {
    EXPECT_EQ(p.place(false), "kick");
    EXPECT_EQ(get(tmp / "kick.SND"), "KICKDATA");
    EXPECT_EQ(entries(tmp.path()), std::vector<std::string>{"kick.SND"});
    EXPECT_EQ(p.writes, 1);
}

TEST_F(PlaceFileTest, AnIdenticalFileIsReusedUnderItsOwnCase) {
    put(tmp / "KICK.SND", "KICKDATA");
    struct stat before {};
    ASSERT_EQ(::stat((tmp / "KICK.SND").c_str(), &before), 0);
    // The candidate is "kick" but the file there is KICK.SND. The match ignores case, and the
    // result is the spelling on disk, not the one asked for.
    EXPECT_EQ(p.place(false), "KICK");
    struct stat after {};
    ASSERT_EQ(::stat((tmp / "KICK.SND").c_str(), &after), 0);
    // A new file renamed over the old one would change the inode, and a rewrite in place would
    // change the modification time. Checking both shows that the file was not touched.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(entries(tmp.path()), std::vector<std::string>{"KICK.SND"});
}

TEST_F(PlaceFileTest, ADifferentFileIsPassedOverAndKept) {
    // With rewriteEach false one written copy serves both candidates. With true the content is
    // written for "kick" and again for "kick 2", which makes two.
    struct Case {
        bool rewriteEach;
        int writes;
    } const cases[] = {{false, 1}, {true, 2}};
    for (Case const& c : cases) {
        // Each case needs its own folder: a "kick 2.SND" left by the first would be found
        // identical and reused in the second.
        test::TempDir dir;
        Placement q{dir.path()};
        put(dir / "KICK.SND", "OTHER BYTES");
        EXPECT_EQ(q.place(c.rewriteEach), "kick 2");
        EXPECT_EQ(q.writes, c.writes) << c.rewriteEach;
        EXPECT_EQ(get(dir / "KICK.SND"), "OTHER BYTES");
        EXPECT_EQ(get(dir / "kick 2.SND"), "KICKDATA");
        EXPECT_FALSE(fs::exists(dir / kPlaceTempName));
    }
}

TEST_F(PlaceFileTest, ContentThatNamesItselfIsWrittenForEachCandidate) {
    p.nameInContent = true;
    put(tmp / "kick.SND", "kick");       // already there with this content: reused
    EXPECT_EQ(p.place(true), "kick");
    put(tmp / "kick.SND", "something");  // now different: the second candidate with its own name inside
    EXPECT_EQ(p.place(true), "kick 2");
    EXPECT_EQ(get(tmp / "kick 2.SND"), "kick 2");
}

TEST_F(PlaceFileTest, ASkippedCandidateIsPassedOverWithoutAFile) {
    p.skipped = {"kick", "kick 2"};
    // The folder is empty, so only the skip callback can have ruled out the first two names.
    EXPECT_EQ(p.place(false), "kick 3");
    EXPECT_EQ(entries(tmp.path()), std::vector<std::string>{"kick 3.SND"});
}

TEST_F(PlaceFileTest, AFailedWriteLeavesNothing) {
    p.failWrite = true;
    EXPECT_EQ(p.place(false), "");
    // A failed write ends the search; the next candidate is not tried.
    EXPECT_EQ(p.writes, 1);
    // The callback had already put "half" on disk, so the folder is empty only if placeFile
    // removed it.
    EXPECT_TRUE(entries(tmp.path()).empty());
}

TEST_F(PlaceFileTest, SameBytesComparesSizesThenEveryBlock) {
    std::string const block(32768, 'a');
    put(tmp / "block", block);
    put(tmp / "block+1", block + "a");
    put(tmp / "empty1", "");
    put(tmp / "empty2", "");
    std::string late = block + block;
    put(tmp / "two", late);
    // Index 40000 lies past the first 32,768 bytes, and both files are 65,536 bytes long. Neither
    // the sizes nor the first block tell them apart.
    late[40000] = 'b';
    put(tmp / "two-b", late);
    put(tmp / "two-copy", block + block);
    struct Case {
        char const* a;
        char const* b;
        bool same;
    } const cases[] = {
        {"block", "block+1", false},  // 32,768 and 32,769 identical leading bytes
        {"empty1", "empty2", true},
        {"two", "two-b", false},      // differs in the second block
        {"two", "two-copy", true},
        {"block", "missing", false},
        {"missing", "block", false},
    };
    // A missing file on either side compares as different, while two empty files compare as the
    // same.
    for (Case const& c : cases)
        EXPECT_EQ(sameFileBytes((tmp / c.a).string(), (tmp / c.b).string()), c.same) << c.a << " " << c.b;
}

}  // namespace
}  // namespace orvl
