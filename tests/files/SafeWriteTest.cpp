/*
 * Checks that a file is replaced whole or not at all: the new bytes go to a temporary beside the
 * target, which is renamed over it once complete. tempPathFor names the temporary, and finishFile
 * ends the write with a rename or a removal. Some failure tests plant a link to /dev/full under
 * that same name, so the write runs out of space; they then check the old content and look for
 * leftovers.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "TempRoots.h"
#include "files/SafeWrite.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as empty text, so an empty result does not show that the file
// exists.
std::string contentOf(fs::path const& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put(fs::path const& p, std::string const& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// Counts direct entries, hidden files and links included, so a temporary left behind changes the
// number.
std::size_t entriesIn(fs::path const& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(TempPath, AppendsTheSuffixUntilTheNameWouldReach256Bytes) {
    std::string const fits(250, 'a');
    std::string const over(251, 'a');
    EXPECT_EQ(tempPathFor("/x/" + fits, ".part"), "/x/" + fits + ".part");
    // 251 + 5 bytes make 256, so a hash in sixteen hex digits stands in for the name. It covers
    // the name without its folder, so equal names in two folders get equal temporaries.
    EXPECT_EQ(tempPathFor("/x/" + over, ".part"), "/x/.orvl-" + [&] {
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", fnv1a64(over.data(), over.size()));
        return std::string(hex);
    }() + ".part");
    EXPECT_EQ(tempPathFor(over, ".part").substr(0, 6), ".orvl-");  // no folder: the name alone
    EXPECT_EQ(tempPathFor("/y/" + over, ".part"), "/y/" + tempPathFor("/x/" + over, ".part").substr(3));
    EXPECT_EQ(tempPathFor("/x/a.wav", ".tmp"), "/x/a.wav.tmp");
    EXPECT_EQ(tempPathFor("rel/dir/", ".part"), "rel/dir/.part");
}

// Where char is signed, a byte such as 0xFF would widen with its high bits set and change the
// hash; plain ASCII would not show this.
TEST(TempPath, HashesBytesAsUnsigned) {
    struct Case {
        std::string bytes;
        unsigned long long want;
    } const cases[] = {
        {"abc", 0xe16801510db89efdull},
        {"\xC3\xA9", 0x99850a00c486b16bull},
        {"\xFF", 0x44bd24d473ccebb4ull},
        {"", 0x14650FB0739D0383ull},
    };
    for (auto const& c : cases)
        EXPECT_EQ(fnv1a64(c.bytes.data(), c.bytes.size()), c.want) << c.bytes;
}

class SafeWrite : public ::testing::Test {
protected:
    // Must stay declared before target, which is initialised from it.
    test::TempDir dir;
    fs::path target = dir / "settings.txt";

    bool write(fs::path const& p, std::string const& text) { return writeFileSafely(p.string(), text.data(), text.size()); }
};

TEST_F(SafeWrite, ReplacesTheWholeFile) {
    put(target, "a much longer old content");
    ASSERT_TRUE(write(target, "new"));
    EXPECT_EQ(contentOf(target), "new");
    ASSERT_TRUE(write(target, ""));
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);
    EXPECT_EQ(entriesIn(dir.path()), 1u);

    // 252 + 5 bytes pass the limit, so this write uses the hashed temporary name.
    fs::path const longName = dir / std::string(252, 'n');
    ASSERT_TRUE(write(longName, "long"));
    EXPECT_EQ(contentOf(longName), "long");
    EXPECT_EQ(entriesIn(dir.path()), 2u);
}

// The tests run as root, so failures are made by the file system's shape
// (a file where a folder should be, a folder where the file should be) and
// by a full device, not by permissions.
TEST_F(SafeWrite, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    put(target, "old");
    std::string const temp = target.string() + ".part";

    fs::create_symlink("/dev/full", temp);  // no space left when the data is flushed
    EXPECT_FALSE(write(target, std::string(100000, 'x')));
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
    // The link can be made again only because the failed write removed it. A short text may stay
    // buffered, so its error can show as late as the flush.
    fs::create_symlink("/dev/full", temp);
    EXPECT_FALSE(write(target, "small"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
    EXPECT_EQ(contentOf(target), "old");

    EXPECT_FALSE(write(dir / "missing" / "x.txt", "x"));  // the folder does not exist
    EXPECT_FALSE(write(target / "x.txt", "x"));           // the folder is a file
    EXPECT_EQ(contentOf(target), "old");

    fs::path const folder = dir / "folder";
    fs::create_directory(folder);
    put(folder / "inside", "kept");
    EXPECT_FALSE(write(folder, "x"));  // the rename over a folder fails
    EXPECT_EQ(contentOf(folder / "inside"), "kept");
    EXPECT_EQ(entriesIn(dir.path()), 2u);
}

TEST_F(SafeWrite, FinishFileRenamesOnlyWhatWasWrittenWhole) {
    put(target, "old");
    std::string const temp = tempPathFor(target.string(), ".part");

    std::FILE* f = std::fopen(temp.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("half", f);
    // finishFile takes over the stream, so the test does not close it. These bytes could be
    // written; the false flag alone stops the rename.
    EXPECT_FALSE(finishFile(f, false, temp, target.string()));
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(contentOf(target), "old");

    fs::create_symlink("/dev/full", temp);
    f = std::fopen(temp.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The text only reaches the buffer here. The full device shows when finishFile flushes, so a
    // true flag is not enough for the rename.
    std::fputs("unflushed", f);
    EXPECT_FALSE(finishFile(f, true, temp, target.string()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
    EXPECT_EQ(contentOf(target), "old");

    f = std::fopen(temp.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("whole", f);
    EXPECT_TRUE(finishFile(f, true, temp, target.string()));
    EXPECT_EQ(contentOf(target), "whole");
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

}  // namespace
}  // namespace orvl
