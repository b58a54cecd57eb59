// ALL files of both kinds built byte by byte and read back.

#include "files/legacy/AllFile.h"

#include <gtest/gtest.h>

#include <cstring>

#include "TempRoots.h"
#include "files/legacy/Mpc1000Seq.h"
#include "files/legacy/AllFixture.h"
#include "files/legacy/SeqFixture.h"

namespace orvl {
namespace {

using test::Bytes;
using test::hexBytes;
using test::operator+;
using test::All1000;
using test::TempDir;

// An MPC3000 sequence block without tracks or events: 337 bytes.
Bytes block3000(unsigned number, std::string const& name) {
    Bytes b(337, 0);
    b[0] = static_cast<std::uint8_t>(number);
    // The name field has a fixed 16 bytes: shorter names are filled up with spaces, longer ones
    // cut.
    for (std::size_t i = 0; i < 16; ++i)
        b[9 + i] = static_cast<std::uint8_t>(i < name.size() ? name[i] : ' ');
    b[26] = 1;
    test::put16(b, 27, 1);
    test::put16(b, 29, 4);
    test::put16(b, 35, 1200);
    return b;
}

// An MPC3000 song record: steps as (sequence, repeats) pairs.
Bytes song3000(std::string const& name, int loop, int loopStep, std::vector<std::pair<int, int>> const& steps) {
    // 25 bytes of header come first, then two bytes per step. The step count in byte 0 is taken
    // from the list, so a file cut short later still announces all its steps.
    Bytes b(25, 0);
    b[0] = static_cast<std::uint8_t>(steps.size());
    // Written as given, not reduced to 0 or 1, so that a test can store 2.
    b[2] = static_cast<std::uint8_t>(loop);
    b[3] = static_cast<std::uint8_t>(loopStep);
    for (std::size_t i = 0; i < 16; ++i)
        b[4 + i] = static_cast<std::uint8_t>(i < name.size() ? name[i] : ' ');
    for (auto [s, r] : steps) {
        b.push_back(static_cast<std::uint8_t>(s));
        b.push_back(static_cast<std::uint8_t>(r));
    }
    return b;
}

// The first sequence block, or the FF that ends the sequences, follows straight after these six
// bytes.
Bytes head3000() { return hexBytes("04 03 00 00 00 00"); }

// Each call overwrites the same TEST.ALL and leaves it in place, so a test can afterwards run
// isSequencesAll or isMpc1000All on the bytes just read. The default reader takes both kinds of
// file.
AllFile readBytes(TempDir const& dir, Bytes const& bytes, AllFile (*reader)(std::string const&) = readSequencesAll) {
    std::filesystem::path const path = dir / "TEST.ALL";
    test::writeBytes(path, bytes);
    return reader(path.string());
}

// Sequences may end with FF, in the middle of a block, or with the file. Only the cut block is an
// error.
TEST(AllFile, Mpc3000SequencesAndTheirEnd) {
    TempDir dir;
    AllFile a = readBytes(dir, head3000() + hexBytes("FF"));
    EXPECT_TRUE(a.ok);
    EXPECT_TRUE(a.sequences.empty());
    EXPECT_TRUE(a.songs.empty());

    Bytes const second = block3000(2, "B");
    // The second block lacks its last byte. The read fails, yet the sequence completed before it
    // stays in the result.
    a = readBytes(dir, head3000() + block3000(1, "First") + Bytes(second.begin(), second.end() - 1));
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, "MPC3000 sequence is cut short");
    ASSERT_EQ(a.sequences.size(), 1u);
    EXPECT_EQ(a.sequences[0].file.sequence.name, "First");

    // Blocks to the end without FF: no songs, though song-like bytes could follow nowhere.
    a = readBytes(dir, head3000() + block3000(7, "") + block3000(9, "Nine"));
    EXPECT_TRUE(a.ok);
    ASSERT_EQ(a.sequences.size(), 2u);
    EXPECT_EQ(a.sequences[0].number, 7u);
    // A name of nothing but spaces is replaced by one made from the block's own number, 7, not
    // from its position in the file.
    EXPECT_EQ(a.sequences[0].file.sequence.name, "Sequence 07");
    EXPECT_EQ(a.sequences[0].file.format, SeqFormat::Mpc3000Seq);
    EXPECT_TRUE(a.sequences[0].file.ok);
    EXPECT_EQ(a.sequences[1].number, 9u);
    EXPECT_TRUE(a.songs.empty());
}

// Songs follow the FF that closes the sequences, so the tests put one before the first song
// record.
TEST(AllFile, Mpc3000Songs) {
    TempDir dir;
    Bytes const seqs = head3000() + block3000(1, "A") + hexBytes("FF");
    // The third record has no steps and ends the list, so "After end" is not read although it is
    // complete.
    AllFile a = readBytes(dir, seqs + song3000("  Verse ", 1, 3, {{1, 0}, {1, 4}}) +
                                   song3000("Second", 2, 0, {{1, 1}}) + song3000("", 0, 0, {}) +
                                   song3000("After end", 0, 0, {{1, 1}}));
    ASSERT_TRUE(a.ok);
    ASSERT_EQ(a.songs.size(), 2u);
    EXPECT_EQ(a.songs[0].name, "Verse");
    EXPECT_TRUE(a.songs[0].loop);
    // The file counts loop steps from 1, the result from 0: 3 becomes 2. A stored 0 stays 0
    // instead of going to -1.
    EXPECT_EQ(a.songs[0].loopStep, 2);
    ASSERT_EQ(a.songs[0].steps.size(), 2u);
    EXPECT_EQ(a.songs[0].steps[0].sequence, 1u);
    EXPECT_EQ(a.songs[0].steps[0].repeats, 1u);  // 0 counts as 1
    EXPECT_EQ(a.songs[0].steps[1].repeats, 4u);
    EXPECT_FALSE(a.songs[1].loop);  // only 1 means on
    EXPECT_EQ(a.songs[1].loopStep, 0);

    // Four steps announced, the file ends after the second.
    Bytes cut = seqs + song3000("Cut", 0, 0, {{1, 1}, {1, 2}, {1, 3}, {1, 4}});
    // Four bytes are two steps, so {1, 1} and {1, 2} remain while the header still announces four.
    cut.resize(cut.size() - 4);
    a = readBytes(dir, cut);
    ASSERT_EQ(a.songs.size(), 1u);
    EXPECT_EQ(a.songs[0].steps.size(), 2u);

    // A record whose repeats byte is the file's last byte is read; one past it is not.
    cut.resize(cut.size() - 1);
    // The second step has now lost its repeats byte, which leaves one whole step.
    a = readBytes(dir, cut);
    ASSERT_EQ(a.songs.size(), 1u);
    EXPECT_EQ(a.songs[0].steps.size(), 1u);
}

// Directory slots count from 0 and sequence numbers from 1, so slot 12 becomes number 13. Slots
// marked "(unused)", without a name or with offset 0 are passed over.
TEST(AllFile, Mpc1000DirectoryAndSongs) {
    TempDir dir;
    All1000 f;
    std::uint32_t const one = f.append();
    std::uint32_t const small = f.append(100);  // read as 7,184 bytes
    f.entry(0, "Intro", one);
    f.entry(1, "(unused)", one);
    f.entry(2, "", one);
    f.entry(3, "NoOffset", 0);
    f.entry(12, "Twelve\0junk", small);
    // Must come after both appends, as the offset is worked out from the final size. It leaves
    // 7,183 bytes, one less than the fixed part of a sequence needs, so the entry is skipped.
    f.entry(20, "Outside", static_cast<std::uint32_t>(f.b.size() - 7183));
    // The step {1, 1} after the 0 must not be read. Song 1 begins with a 0 and is left out
    // altogether, while song 19 has a step and is kept even without a name.
    f.song(0, "Main", {{1, 0}, {13, 250}, {0, 5}, {1, 1}});
    f.song(1, "Nothing", {{0, 1}, {1, 1}});
    f.song(19, "", {{5, 2}});
    AllFile a = readBytes(dir, f.b);
    ASSERT_TRUE(a.ok) << a.error;
    ASSERT_EQ(a.sequences.size(), 2u);
    EXPECT_EQ(a.sequences[0].number, 1u);
    EXPECT_EQ(a.sequences[0].file.sequence.name, "Intro");
    EXPECT_EQ(a.sequences[0].file.format, SeqFormat::Mpc1000Seq);
    EXPECT_EQ(a.sequences[1].number, 13u);
    EXPECT_EQ(a.sequences[1].file.sequence.name, "Twelve");
    // Adds up the notes of all tracks, so the check does not depend on which track holds the note.
    auto notes = [&](std::size_t i) {
        std::size_t count = 0;
        for (Track const& t : a.sequences[i].file.sequence.tracks)
            count += t.events.size();
        return count;
    };
    EXPECT_EQ(notes(0), 1u);
    EXPECT_EQ(notes(1), 0u);  // the size field said 100: the fixed 7,184 bytes, without the note after them

    ASSERT_EQ(a.songs.size(), 2u);
    EXPECT_EQ(a.songs[0].name, "Main");
    ASSERT_EQ(a.songs[0].steps.size(), 2u);  // the first 0 ends the steps
    EXPECT_EQ(a.songs[0].steps[0].repeats, 1u);
    EXPECT_EQ(a.songs[0].steps[1].sequence, 13u);
    EXPECT_EQ(a.songs[0].steps[1].repeats, 250u);  // the adopter holds it to 99
    EXPECT_FALSE(a.songs[0].loop);
    EXPECT_EQ(a.songs[1].name, "");
    EXPECT_EQ(a.songs[1].steps[0].sequence, 5u);
}

TEST(AllFile, AnEmbeddedSizePastTheEndIsReadToTheEnd) {
    TempDir dir;
    All1000 f;
    // The append runs before entry is entered, so the sequence is already in the image when its
    // offset is written.
    f.entry(0, "Last", f.append(0x7FFFFFFF));
    AllFile const a = readBytes(dir, f.b);
    ASSERT_TRUE(a.ok);
    ASSERT_EQ(a.sequences.size(), 1u);
    EXPECT_EQ(a.sequences[0].file.sequence.name, "Last");
}

TEST(AllFile, WhatIsNotAnAllFile) {
    TempDir dir;
    All1000 f;
    // One byte under the minimum size makes the reader refuse the file, yet both kind checks below
    // still accept it. A positive check therefore does not promise that reading will succeed.
    f.b.pop_back();
    EXPECT_EQ(readBytes(dir, f.b).error, "not an MPC1000 / 2500 ALL file");
    EXPECT_TRUE(isSequencesAll((dir / "TEST.ALL").string()));
    EXPECT_TRUE(isMpc1000All((dir / "TEST.ALL").string()));

    struct Case {
        Bytes bytes;
        bool isAll;
        char const* error;
    };
    // The kind check wants 16 bytes, while the reader is content with the six of the head and then
    // fails on the first block. So 15 and 16 bytes give the same error but a different isAll. Five
    // bytes, or the first two swapped, fail at the head.
    std::vector<Case> const cases{
        {hexBytes("04 03") + Bytes(13, 0), false, "MPC3000 sequence is cut short"},  // 15 bytes
        {hexBytes("04 03") + Bytes(14, 0), true, "MPC3000 sequence is cut short"},  // 16 bytes
        {hexBytes("04 03 00 00 00"), false, "not an MPC3000 ALL file"},
        {hexBytes("03 04") + Bytes(20, 0), false, "not an MPC3000 ALL file"},
    };
    for (Case const& c : cases) {
        AllFile const a = readBytes(dir, c.bytes);
        EXPECT_EQ(isSequencesAll((dir / "TEST.ALL").string()), c.isAll) << c.bytes.size();
        EXPECT_EQ(a.error, c.error) << c.bytes.size();
        EXPECT_FALSE(isMpc1000All((dir / "TEST.ALL").string()));
    }
    // A file that cannot be opened is reported as not being an ALL file, with no error text of its
    // own.
    EXPECT_FALSE(isSequencesAll((dir / "missing.all").string()));
    EXPECT_EQ(readSequencesAll((dir / "missing.all").string()).error, "not an MPC3000 ALL file");
    EXPECT_FALSE(readSequencesAll((dir / "missing.all").string()).ok);
}

}  // namespace
}  // namespace orvl
