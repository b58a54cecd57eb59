/*
 * Checks saving and loading of .orvl project files on disk, and the gzip reader that takes a size
 * limit. Small helpers write plain or gzip files into a temporary folder and read raw bytes back,
 * so a test can hold a saved file against what the gzip tool makes of it, or damage it on purpose.
 * The failure tests look at the error text and also at what stays behind: the target project, the
 * old file, a temporary. Random projects come from fixed seeds, so a failure can be repeated.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include <gtest/gtest.h>
#include <zlib.h>

#include "DeepCompare.h"
#include "Fixtures.h"
#include "ProjectJsonTestUtil.h"
#include "TempRoots.h"
#include "files/OrvlFile.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

// The stream-buffer iterators copy raw bytes without skipping white space, which the binary
// comparisons need. A file that cannot be opened gives an empty string.
std::string readBytes(fs::path const& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream closes when the function returns, so the file is complete before the caller loads it.
void writeBytes(fs::path const& path, std::string const& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// An ASSERT here leaves this helper but not the test that called it: the failure is recorded and
// the test goes on. Empty content passes, since gzwrite then returns 0, which equals the size.
void writeGzip(fs::path const& path, std::string const& content) {
    gzFile f = gzopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(gzwrite(f, content.data(), static_cast<unsigned>(content.size())), static_cast<int>(content.size()));
    ASSERT_EQ(gzclose(f), Z_OK);
}

// Loads into a throwaway project. A load that succeeds is recorded as a failure with its path, yet
// the caller still gets a string to compare.
std::string loadError(fs::path const& path) {
    Project p;
    std::string error;
    EXPECT_FALSE(loadProject(path.string(), p, &error)) << path;
    return error;
}

std::vector<std::string> folderEntries(fs::path const& folder) {
    std::vector<std::string> names;
    for (auto const& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // Directory iteration has no set order, so the names are sorted before they meet a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OrvlFile, SavedProjectsLoadBackWhole) {
    TempDir dir;
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::mt19937 rng(seed);
        Project const p = randomProject(rng);
        // The name is the same in each round, so the second to fourth saves also replace an
        // existing file.
        std::string const path = (dir / "Song.orvl").string();
        std::string error;
        ASSERT_TRUE(saveProject(path, p, &error)) << error;
        Project back;
        ASSERT_TRUE(loadProject(path, back, &error)) << error;
        EXPECT_TRUE(test::sameProject(back, documentImage(p))) << seed;
    }
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"Song.orvl"});
}

TEST(OrvlFile, GzipToolShowsTheHeaderLinesAndTheDocument) {
    TempDir dir;
    std::mt19937 rng(11);
    Project const p = randomProject(rng);
    fs::path const path = dir / "Gz.orvl";
    ASSERT_TRUE(saveProject(path.string(), p, nullptr));
    // A gzip stream starts with these two bytes; a file saved as plain text would start with "OR".
    EXPECT_EQ(readBytes(path).substr(0, 2), "\x1f\x8b");
    std::string const command = "gzip -dc '" + path.string() + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[65536];
    // The pipe is drained before pclose. Closing it early could stop gzip in the middle of a write
    // and turn its exit status into a failure.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
        out.append(buf, n);
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_EQ(out, "ORVL\n1\n" + projectToJsonText(p));
}

TEST(OrvlFile, HeaderForms) {
    TempDir dir;
    std::string const doc = "{\"name\":\"Plain\",\"bpm\":100.0}";
    struct Case {
        std::string content;
        bool compressed;
        char const* error;  // null: loads
    };
    // The rows pin down a loose header: the first four bytes must be "ORVL" in upper case, but the
    // text between them and the document is not held to "1". A header with no document after it
    // counts as bad magic, while a broken document gets past the header and fails as JSON or as
    // project data.
    Case const cases[] = {
        {"ORVL\n1\n" + doc, false, nullptr},
        {"ORVL\n1\n" + doc, true, nullptr},
        {"ORVL\n2\n" + doc, true, nullptr},
        {"ORVLanything" + doc, true, nullptr},
        {"", false, "bad magic"},
        {"", true, "bad magic"},
        {"ORVL\n1\n", true, "bad magic"},
        {"ORV\n" + doc, true, "bad magic"},
        {"orvl\n1\n" + doc, false, "bad magic"},
        {"ORVL\n1\n{\"name\":", true, "json: "},
        {"ORVL\n1\n{\"name\":1}", true, "damaged project data: "},
    };
    int n = 0;
    for (Case const& c : cases) {
        fs::path const path = dir / ("h" + std::to_string(n++) + ".orvl");
        if (c.compressed)
            writeGzip(path, c.content);
        else
            writeBytes(path, c.content);
        if (!c.error) {
            Project p;
            std::string error;
            ASSERT_TRUE(loadProject(path.string(), p, &error)) << c.content << ": " << error;
            EXPECT_EQ(p.name, "Plain");
            EXPECT_EQ(p.bpm, 100.0);
        } else {
            std::string const error = loadError(path);
            // Just the start is compared, because the JSON and data errors go on with details
            // after the prefix.
            EXPECT_TRUE(startsWith(error, c.error)) << c.content << " gave " << error;
        }
    }
}

TEST(OrvlFile, DamagedAndTruncatedStreams) {
    TempDir dir;
    std::mt19937 rng(5);
    Project const before = randomProject(rng, {8, 6, 6, 8, 60});
    fs::path const good = dir / "Good.orvl";
    ASSERT_TRUE(saveProject(good.string(), before, nullptr));
    std::string const bytes = readBytes(good);
    // With more than 200 bytes, the cuts and flips below stay in range, and the flipped run in the
    // body stays clear of both the gzip header and the trailer.
    ASSERT_GT(bytes.size(), 200u);

    std::vector<std::string> bad;
    // A gzip file ends in eight bytes, the CRC-32 and then the length, four each. The cuts take
    // part of the length, all of it, the whole trailer, the trailer with one byte of data, half
    // the file, and all but the first 20 bytes.
    for (std::size_t keep : {bytes.size() - 1, bytes.size() - 4, bytes.size() - 8, bytes.size() - 9, bytes.size() / 2, std::size_t(20)})
        bad.push_back(bytes.substr(0, keep));
    std::string crc = bytes;
    crc[crc.size() - 6] ^= 0x5A;  // the stored CRC-32
    bad.push_back(crc);
    std::string length = bytes;
    length[length.size() - 2] ^= 0x01;  // the stored length
    bad.push_back(length);
    std::string body = bytes;
    // Inverts 16 bytes a third of the way in; for 300 bytes these are 100 to 115. The trailer
    // stays intact, so the damage has to show in the compressed data or in the checks against it.
    for (std::size_t i = bytes.size() / 3; i < bytes.size() / 3 + 16; ++i)
        body[i] = static_cast<char>(~body[i]);
    bad.push_back(body);

    for (std::size_t i = 0; i < bad.size(); ++i) {
        fs::path const path = dir / ("bad" + std::to_string(i) + ".orvl");
        writeBytes(path, bad[i]);
        // The target starts as a filled project, so a load that cleared or partly filled it before
        // failing would show in the comparison below.
        Project target = before;
        std::string error;
        EXPECT_FALSE(loadProject(path.string(), target, &error)) << i;
        EXPECT_EQ(error, "damaged file") << i;
        EXPECT_TRUE(test::sameProject(target, before)) << i;
    }
    EXPECT_EQ(loadError(dir / "missing.orvl"), "cannot open");
}

TEST(OrvlFile, ReadLimit) {
    TempDir dir;
    fs::path const path = dir / "Big.gz";
    std::string const content(200000, 'x');
    // A run of one letter packs to far less than 200000 bytes, so the limit has to count unpacked
    // text, not the size of the file.
    writeGzip(path, content);
    std::string text;
    std::string error;
    EXPECT_TRUE(readGzipText(path.c_str(), text, &error, content.size()));
    EXPECT_EQ(text, content);
    // The limit is inclusive: 200000 bytes pass at 200000 and fail at 199999. The failed read also
    // has to empty the text left by the good one.
    EXPECT_FALSE(readGzipText(path.c_str(), text, &error, content.size() - 1));
    EXPECT_EQ(error, "file too large");
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(kOrvlReadLimit, 536870912u);
}

TEST(OrvlFile, FailedSavesKeepWhatWasThere) {
    TempDir dir;
    Project p;
    p.name = "New";
    std::string error;
    EXPECT_FALSE(saveProject((dir / "no-folder" / "A.orvl").string(), p, &error));
    EXPECT_EQ(error, "cannot open for write");

    // The temporary name is taken: the old file stays as it was.
    fs::path const old = dir / "Old.orvl";
    writeBytes(old, "old bytes");
    // A folder under the temporary's name makes opening it for writing fail, before the old file
    // is touched.
    fs::create_directory(dir / "Old.orvl.tmp");
    EXPECT_FALSE(saveProject(old.string(), p, &error));
    EXPECT_EQ(error, "cannot open for write");
    EXPECT_EQ(readBytes(old), "old bytes");

    // The rename fails over a folder: the temporary file goes.
    fs::create_directories(dir / "Folder.orvl" / "inside");
    EXPECT_FALSE(saveProject((dir / "Folder.orvl").string(), p, &error));
    EXPECT_EQ(error, "gz write failed");
    EXPECT_FALSE(fs::exists(dir / "Folder.orvl.tmp"));

    // A good save replaces the old file and leaves no temporary behind.
    fs::remove(dir / "Old.orvl.tmp");
    ASSERT_TRUE(saveProject(old.string(), p, &error)) << error;
    Project back;
    ASSERT_TRUE(loadProject(old.string(), back, &error)) << error;
    EXPECT_EQ(back.name, "New");
    EXPECT_FALSE(fs::exists(dir / "Old.orvl.tmp"));
}

TEST(OrvlFile, LongFileNamesSaveThroughAHashedTemporary) {
    TempDir dir;
    // 250 letters and ".orvl" make 255 bytes, the longest name common file systems take. Adding
    // ".tmp" would make 259, so the temporary needs a shorter name.
    std::string const name = std::string(250, 'n') + ".orvl";
    Project p;
    ASSERT_TRUE(saveProject((dir / name).string(), p, nullptr));
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{name});
}

}  // namespace
}  // namespace orvl::test
