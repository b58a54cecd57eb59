/*
 * Tests the plug-in test cache both through its file on disk and through gEntries, the map it
 * holds in memory. The fixture points the cache at a file in a temporary directory, and `record`
 * builds file text by hand, so that the reader is also checked without the writer. Setting the
 * path drops the entries held, load() fills the map from the file and save() writes it out. A test
 * that wants to know what reached the disk therefore sets the path again before it loads.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "plugins/TestCache.h"
#include "support/TempRoots.h"

using namespace orvl;
namespace fs = std::filesystem;

namespace {

std::string const kTag = testcache::kTestTag;

void writeText(fs::path const& path, std::string const& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string readText(fs::path const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Both lengths come before the texts, which then need no separator and may hold line feeds: key
// "k" with "p" and "report" gives "k\n1 6\npreport\n".
std::string record(std::string const& key, std::string const& a, std::string const& b) {
    return key + "\n" + std::to_string(a.size()) + " " + std::to_string(b.size()) + "\n" + a + b + "\n";
}

class TestCache : public ::testing::Test {
protected:
    // The "Orvelin" directory isn't made here, so a save() without a writeText() first has to make
    // it.
    void SetUp() override { use(dir / "Orvelin" / "plugin-tests.cache"); }
    void TearDown() override { setPluginTestCache(""); }
    void use(fs::path const& p) {
        path = p;
        setPluginTestCache(path.string());
    }
    test::TempDir dir;
    fs::path path;
};

TEST_F(TestCache, FingerprintOfSizeAndContent) {
    writeText(dir / "empty", "");
    // No byte is mixed in for an empty file, so the hash is still its start value, the number used
    // again below.
    EXPECT_EQ(testcache::fingerprint((dir / "empty").string()), "0-14650fb0739d0383");
    EXPECT_EQ(testcache::fingerprint((dir / "absent").string()), "");
    EXPECT_EQ(testcache::fingerprint(dir.path().string()), "");
    // Opening a FIFO for reading normally waits for a writer, so a fingerprint that opened it like
    // a plain file would hang here.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(testcache::fingerprint((dir / "fifo").string()), "");
    // Across the read chunk: the same bytes hash the same however they arrive.
    std::string big(200000, 'x');
    // Equal bytes would hide chunks taken in the wrong order; one different byte shows it.
    big[70000] = 'y';
    writeText(dir / "big", big);
    char want[48];
    std::snprintf(want, sizeof want, "200000-%016llx",
                  static_cast<unsigned long long>(testcache::hashBytes(testcache::kHashStart, big.data(), big.size())));
    EXPECT_EQ(testcache::fingerprint((dir / "big").string()), want);
    // One step of the hash: the byte is xored in first, then the product wraps at 64 bits.
    EXPECT_EQ(testcache::hashBytes(testcache::kHashStart, "a", 1), (0x14650fb0739d0383ull ^ 'a') * 0x100000001b3ull);
}

TEST_F(TestCache, SaveAndLoadRoundTrip) {
    testcache::load();
    EXPECT_TRUE(testcache::gEntries.empty());
    testcache::gEntries["k1|" + kTag] = {"", "line\nfeeds\n\nand \0 bytes"};
    testcache::gEntries["k2|" + kTag] = {"crashed", std::string("a\0b", 3)};
    // Neither key ends in '|' and the current tag, so neither may come back. The second is even
    // shorter than the tag, which a comparison of key endings has to allow for.
    testcache::gEntries["old|tests 2020-01-01"] = {"x", "y"};
    testcache::gEntries[kTag.substr(1)] = {"short", "key"};
    ASSERT_TRUE(testcache::save());
    EXPECT_FALSE(fs::exists(path.string() + ".new"));
    // Copied now, since setting the path below empties the map.
    auto held = testcache::gEntries;
    held.erase("old|tests 2020-01-01");
    held.erase(kTag.substr(1));

    setPluginTestCache(path.string());
    testcache::load();
    EXPECT_EQ(testcache::gEntries, held);
}

TEST_F(TestCache, DamagedFilesKeepTheRecordsBeforeTheDamage) {
    std::string const good = record("a|" + kTag, "p", "report") + record("b|" + kTag, "", "two\nlines");
    // Each tail breaks the third record in its own way. In "wrapping lengths" the first number is
    // 2^64 - 1, so adding 2 gives 1 in 64 bits, and a check of the sum alone would let it through.
    struct Case {
        char const* name;
        std::string tail;
    } const cases[] = {
        {"one length", "c\n5\nhello\n"},
        {"no lengths line", "c\n"},
        {"short texts", "c\n3 1000\nabc"},
        {"over the limit", "c\n16777216 1\n"},
        {"wrapping lengths", "c\n18446744073709551615 2\nab\n"},
        {"not numbers", "c\nab cd\n"},
        {"huge key line", std::string(100000, 'k')},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // A sound record follows the damage and must not be loaded: the reader stops there and
        // doesn't search for the next key.
        writeText(path, good + c.tail + record("d|" + kTag, "", "after"));
        setPluginTestCache(path.string());
        testcache::load();
        ASSERT_EQ(testcache::gEntries.size(), 2u);
        EXPECT_EQ(testcache::gEntries["b|" + kTag].second, "two\nlines");
    }
}

TEST_F(TestCache, LaterRecordWinsAndLoadRunsOncePerPath) {
    writeText(path, record("a|" + kTag, "1", "") + record("a|" + kTag, "2", ""));
    testcache::load();
    EXPECT_EQ(testcache::gEntries["a|" + kTag].first, "2");
    // A change made only in memory shows whether the second load() reads the file again, which
    // would bring back "2".
    testcache::gEntries["a|" + kTag].first = "held";
    testcache::load();
    EXPECT_EQ(testcache::gEntries["a|" + kTag].first, "held");

    auto other = dir / "other.cache";
    writeText(other, record("z|" + kTag, "", ""));
    use(other);
    EXPECT_TRUE(testcache::gEntries.empty());
    testcache::load();
    EXPECT_EQ(testcache::gEntries.size(), 1u);
    EXPECT_EQ(testcache::gEntries.count("z|" + kTag), 1u);
}

TEST_F(TestCache, FailedSaveKeepsTheOldFileAndTheEntries) {
    std::string const old = record("a|" + kTag, "", "old");
    writeText(path, old);
    testcache::load();
    testcache::gEntries["b|" + kTag] = {"", "new"};
    fs::create_directories(path.string() + ".new");  // the temporary can't be opened
    EXPECT_FALSE(testcache::save());
    EXPECT_EQ(readText(path), old);
    EXPECT_EQ(testcache::gEntries.size(), 2u);
    fs::remove(path.string() + ".new");
    EXPECT_TRUE(testcache::save());
    EXPECT_EQ(readText(path), old + record("b|" + kTag, "", "new"));
}

// The reader gives up at the first bad record, so writing one would also lose those behind it. The
// entry "d" shows that the two refused ones are skipped and the rest still written.
TEST_F(TestCache, SaveLeavesOutEntriesTheReaderWouldRefuse) {
    testcache::gEntries["a|" + kTag] = {"", "first"};
    testcache::gEntries["b\nb|" + kTag] = {"", "line feed in the key"};
    testcache::gEntries["c|" + kTag] = {std::string(testcache::kRecordLimit, 'x'), "y"};
    testcache::gEntries["d|" + kTag] = {"", "last"};
    ASSERT_TRUE(testcache::save());
    setPluginTestCache(path.string());
    testcache::load();
    EXPECT_EQ(testcache::gEntries.size(), 2u);
    EXPECT_EQ(testcache::gEntries["d|" + kTag].second, "last");
}

TEST_F(TestCache, NoPathMeansNoCache) {
    setPluginTestCache("");
    testcache::gEntries["a|" + kTag] = {"", ""};
    testcache::load();
    EXPECT_FALSE(testcache::save());
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace
