// The records every sequence reader and writer shares: the formats' names
// and extensions, whole-file reading and the name fields of fixed width.

#include "files/legacy/SequenceFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "TempRoots.h"
#include "files/legacy/SeqFixture.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Numbers outside the five formats, here 0, 6 and -1, still give a printable name and a usable
// extension. EXPECT_STREQ compares case, which matters because .MID and .mid belong to different
// formats.
TEST(SequenceFile, FormatNamesAndExtensions) {
    struct Case {
        int format;
        char const* name;
        char const* ext;
    } const cases[] = {
        {0, "?", ".mid"},
        {1, "MPC (.sxq)", ".sxq"},
        {2, "MPC2000XL (.MID)", ".MID"},
        {3, "MPC1000/2500 (.SEQ)", ".SEQ"},
        {4, "MIDI (.mid)", ".mid"},
        {5, "MPC3000 (.SEQ)", ".SEQ"},
        {6, "?", ".mid"},
        {-1, "?", ".mid"},
    };
    for (Case const& c : cases) {
        EXPECT_STREQ(seqFormatName(static_cast<SeqFormat>(c.format)), c.name) << c.format;
        EXPECT_STREQ(seqFormatExt(static_cast<SeqFormat>(c.format)), c.ext) << c.format;
    }
}

// The s suffix keeps zero bytes inside the literal, where a plain literal would end at the first
// one. Blanks and zero bytes at the end may alternate and all go, while a zero byte between
// letters stays. A tab is not a blank.
TEST(SequenceFile, TrimFieldRemovesBlanksAndTrailingNulsOnly) {
    using namespace std::string_literals;
    struct Case {
        std::string field;
        std::string want;
    } const cases[] = {
        {"  Word \0\0 "s, "Word"},
        {"A\0B  "s, "A\0B"s},
        {"  \0 \0"s, ""},
        {"", ""},
        {"\0Lead"s, "\0Lead"s},  // only blanks go at the front
        {"\tTab\t", "\tTab\t"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(trimField(c.field), c.want);
}

// The lists that run parallel to the tracks have different lengths here, 129 to 200, so cutting
// them all by the surplus of the tracks would fail.
TEST(SequenceFile, ClampTracksKeepsTheFirst128) {
    SequenceFile f;
    f.sequence.tracks.resize(130);
    f.sequence.tracks[127].name = "last kept";
    f.trackPrograms.assign(200, "Kit");
    f.trackPads.assign(129, true);
    f.trackDrums.assign(130, 2);
    f.trackChannels.assign(130, 3);
    clampTracks(f);
    EXPECT_EQ(f.sequence.tracks.size(), 128u);
    EXPECT_EQ(f.sequence.tracks.back().name, "last kept");
    EXPECT_EQ(f.trackPrograms.size(), 128u);
    EXPECT_EQ(f.trackPads.size(), 128u);
    EXPECT_EQ(f.trackDrums.size(), 128u);
    EXPECT_EQ(f.trackChannels.size(), 128u);

    // Lists under the limit are not padded up to 128.
    SequenceFile small;
    small.sequence.tracks.resize(3);
    small.trackPrograms.assign(3, "");
    clampTracks(small);
    EXPECT_EQ(small.sequence.tracks.size(), 3u);
    EXPECT_EQ(small.trackPrograms.size(), 3u);
}

// A refused file and an empty one both come back as an empty vector, so a caller cannot tell them
// apart by size.
TEST(SequenceFile, ReadFileBytesTakesWholeFilesUpToTheLimit) {
    TempDir dir;
    test::writeBytes(dir / "small", {1, 2, 3});
    test::writeBytes(dir / "empty", {});
    // Sparse files: sizes without the disk space.
    test::writeBytes(dir / "limit", {7});
    // Growing the file keeps its first byte 7, which the check at the end looks for. The limit
    // itself is still accepted.
    fs::resize_file(dir / "limit", kSeqMaxFileBytes);
    test::writeBytes(dir / "over", {7});
    fs::resize_file(dir / "over", kSeqMaxFileBytes + 1);
    fs::create_directory(dir / "folder");
    // Nothing opens the pipe for writing, so a plain blocking open for reading would hang the
    // test.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);  // refused, not waited on
    struct Case {
        char const* name;
        std::size_t size;
    } const cases[] = {
        {"small", 3}, {"empty", 0}, {"limit", kSeqMaxFileBytes}, {"over", 0}, {"folder", 0}, {"pipe", 0}, {"missing", 0},
    };
    for (Case const& c : cases) {
        std::vector<std::uint8_t> const b = readFileBytes((dir / c.name).string().c_str());
        EXPECT_EQ(b.size(), c.size) << c.name;
        if (c.size > 0) {
            EXPECT_EQ(b[0], std::string(c.name) == "small" ? 1 : 7) << c.name;
        }
    }
}

}  // namespace
}  // namespace orvl
