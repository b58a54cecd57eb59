/*
 * Builds Standard MIDI File images byte by byte in memory and checks what the SMF reader makes of
 * them. Small helpers put together the header, the track chunks and a vendor-specific note event,
 * and the tests join their strings and read the result into an SmfContent. The cases cover header
 * checks, note pairing, tempo and track names, and tracks that are cut short or carry oversized
 * numbers.
 */
#include "files/xpj/SmfNotes.h"

#include <gtest/gtest.h>

namespace orvl {
namespace {

std::string be(std::uint32_t v, int bytes) {
    std::string s;
    for (int i = bytes - 1; i >= 0; --i)
        s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}
// The track count is fixed at 1 even where a test appends two chunks; both are still expected to
// come back as tracks.
std::string header(std::uint16_t division) { return "MThd" + be(6, 4) + be(0, 2) + be(1, 2) + be(division, 2); }
std::string chunk(std::string const& events) { return "MTrk" + be(static_cast<std::uint32_t>(events.size()), 4) + events; }
std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b)
        s.push_back(static_cast<char>(c));
    return s;
}
// The maker's own note event: note, velocity and a length in five 7-bit groups.
std::string makerNote(int note, int vel, std::uint32_t length, int dataLength = 15) {
    std::string d = bytes({0x47, 0x61, 0x11, 0, note, vel, 0, 0, 0, 0});
    // Low group first: a length of 300 is 2 * 128 + 44, so the groups are 44, 2, 0, 0, 0.
    for (int g = 0; g < 5; ++g)
        d.push_back(static_cast<char>((length >> (7 * g)) & 0x7F));
    // Ten fixed bytes and five groups make 15; a dataLength of 14 cuts off the top length group.
    d.resize(static_cast<std::size_t>(dataLength), '\0');
    return bytes({0xFF, 0x7F, dataLength}) + d;
}

TEST(SmfNotes, HeaderSizesAndDivision) {
    SmfContent c;
    EXPECT_FALSE(readSmfBytes(header(96).substr(0, 13), c));
    EXPECT_FALSE(readSmfBytes("MThX" + header(96).substr(4), c));
    ASSERT_TRUE(readSmfBytes(header(96), c));
    EXPECT_EQ(c.division, 96);
    EXPECT_TRUE(c.tracks.empty());
    // A set top bit marks an SMPTE division rather than ticks per quarter note; the reader is to
    // answer 480 for it.
    ASSERT_TRUE(readSmfBytes(header(0xE728), c));
    EXPECT_EQ(c.division, 480);
    c.tempo = 7;
    EXPECT_FALSE(readSmfNotes("/nonexistent/file.sxq", c));
    EXPECT_EQ(c.tempo, 7);
}

TEST(SmfNotes, NotesTempoAndNames) {
    std::string t;
    t += bytes({0x00, 0xFF, 0x03, 4}) + "Bass";
    t += bytes({0x00, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20});  // 500000 us
    t += bytes({0x00, 0xFF, 0x51, 3, 0, 0, 0});            // 0: ignored
    t += bytes({0x00, 0x90, 60, 100});                     // C on at 0
    t += bytes({0x83, 0x60, 62, 90});                      // running status: D on at 480
    t += bytes({0x81, 0x70, 0x80, 62, 0});                 // D off at 720
    t += bytes({0x81, 0x70, 0x90, 60, 0});                 // velocity 0 closes C at 960
    // Both ons fall at 960 and the off at 976, so one note of 16 ticks is left, with the second
    // on's velocity.
    t += bytes({0x00, 0x91, 64, 10, 0x00, 0x91, 64, 20, 0x10, 0x81, 64, 0});  // two ons, one off
    // Controller, program change and SysEx differ in data length, so a wrong skip would misread
    // the maker notes that follow.
    t += bytes({0x00, 0xB0, 7, 100, 0x00, 0xC0, 5, 0x00, 0xF0, 2, 1, 0xF7});
    t += bytes({0x00}) + makerNote(70, 80, 300);
    t += bytes({0x00}) + makerNote(71, 0, 300);
    t += bytes({0x00}) + makerNote(72, 80, 300, 14);
    t += bytes({0x00, 0x92, 65, 50});  // never closed
    SmfContent c;
    ASSERT_TRUE(readSmfBytes(header(480) + chunk(t) + chunk(""), c));
    EXPECT_EQ(c.tempo, 120.0);
    ASSERT_EQ(c.tracks.size(), 2u);
    EXPECT_EQ(c.tracks[0].name, "Bass");
    auto const& n = c.tracks[0].notes;
    ASSERT_EQ(n.size(), 4u);
    EXPECT_EQ(n[0].note, 62);  // completed first
    EXPECT_EQ(n[0].start, 480u);
    EXPECT_EQ(n[0].length, 240u);
    EXPECT_EQ(n[1].note, 60);
    EXPECT_EQ(n[1].length, 960u);
    EXPECT_EQ(n[2].channel, 1);
    EXPECT_EQ(n[2].velocity, 20);
    EXPECT_EQ(n[2].length, 16u);
    EXPECT_EQ(n[3].note, 70);
    EXPECT_EQ(n[3].length, 300u);
    EXPECT_EQ(n[3].channel, 0);
    EXPECT_TRUE(c.tracks[1].notes.empty());
}

TEST(SmfNotes, DamagedTracksEndWhereTheyBreak) {
    SmfContent c;
    // A chunk running past the end of the file is read to the end.
    std::string const on = bytes({0x00, 0x90, 60, 100, 0x10, 0x80, 60, 0});
    std::string longChunk = "MTrk" + be(1000, 4) + on;
    ASSERT_TRUE(readSmfBytes(header(96) + longChunk, c));
    ASSERT_EQ(c.tracks.size(), 1u);
    EXPECT_EQ(c.tracks[0].notes.size(), 1u);

    // Delta times saturate instead of wrapping; a meta length past the chunk ends it.
    std::string huge = bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 1, 1,
                              0xFF, 0xFF, 0xFF, 0x7F, 0x80, 1, 0, 0x00, 0xFF, 0x03, 0x7F});
    // The first delta is held at 2147483647, and the next one, 268435455, cannot move past it, so
    // the note's length is 0. The second chunk must still be read.
    ASSERT_TRUE(readSmfBytes(header(96) + chunk(huge) + chunk(on), c));
    ASSERT_EQ(c.tracks.size(), 2u);
    ASSERT_EQ(c.tracks[0].notes.size(), 1u);
    EXPECT_EQ(c.tracks[0].notes[0].start, 2147483647u);
    EXPECT_EQ(c.tracks[0].notes[0].length, 0u);
    EXPECT_EQ(c.tracks[1].notes.size(), 1u);
}

}  // namespace
}  // namespace orvl
