// The MPC2000XL .MID writer against bytes written out by hand from the
// format's tables.

#include "files/legacy/Mpc2000Mid.h"

#include <gtest/gtest.h>

#include "files/legacy/SeqFixture.h"

namespace orvl {
namespace {

using test::Bytes;
using test::hexBytes;
using test::operator+;

// The sequence has no tracks, so the file holds the conductor chunk alone. The loop flag is not
// set here, yet the text reads ON, since a new sequence loops.
TEST(Mpc2000Mid, TheConductorCarriesNameLoopTempoAndSignatures) {
    Project p;
    Sequence& s = p.addSequence("Groove");
    s.bars = 8;
    // Bar 4, counted from 0, turns to 3/4; the four bars before it keep the 4/4 a sequence starts
    // with.
    s.tsig = {{4, 3, 4}};
    s.bpm = 95.5;
    s.loopStart = 2;
    s.loopEnd = 6;
    s.tempo = {{7680, 100, {}}};
    SeqSaveResult r;
    Bytes const file = writeMpc2000Mid(p, s, r);
    // Format 1, one chunk, 96 ticks to the quarter note. The project counts 960, so times in the
    // file are a tenth of the project's.
    EXPECT_BYTES(Bytes(file.begin(), file.begin() + 14), hexBytes("'MThd' 00 00 00 06 00 01 00 01 00 60"));
    std::vector<Bytes> const chunks = test::chunksOf(file);
    ASSERT_EQ(chunks.size(), 1u);
    // Tempos are microseconds per quarter: 60,000,000 / 95.5 gives 628,272, or 09 96 30. The tempo
    // change at 7680 lands on tick 768, written 86 00 as a variable-length delta. The signature
    // comes at 16 quarters, 768 ticks later, and the end after four bars of 3/4, 4 x 288 = 1152
    // ticks, or 89 00.
    EXPECT_BYTES(chunks[0], hexBytes("00 FF 03 20 'MPC2000XL 1.00  Groove          ' |"
                                     "00 FF 01 22 'LOOP=ON  START=002 END=6 TEMPO=ON ' |"
                                     "00 FF 51 03 09 96 30 | 00 FF 54 05 00 00 00 00 00 | 00 FF 58 04 04 02 18 08 |"
                                     "86 00 FF 51 03 09 27 C0 | 86 00 FF 58 04 03 02 18 08 | 89 00 FF 2F 00"));
    EXPECT_EQ(r.notesLeftOut, 0);
}

// START is padded to three digits and END is not. An end at or past the last bar becomes the word
// END, so 8 and 9 both give END=END in 8 bars, while a start of 12 goes out unchanged.
TEST(Mpc2000Mid, LoopTextsAndNameFields) {
    struct Case {
        bool loop;
        std::uint32_t start;
        std::uint32_t end;
        char const* text;
    } const cases[] = {
        {true, 2, 6, "LOOP=ON  START=002 END=6 TEMPO=ON "},
        {false, 0, 8, "LOOP=OFF START=000 END=END TEMPO=ON "},  // the end of the sequence
        {true, 12, 9, "LOOP=ON  START=012 END=END TEMPO=ON "},
    };
    for (Case const& c : cases) {
        Project p;
        Sequence& s = p.addSequence("A name longer than sixteen");
        s.bars = 8;
        s.loop = c.loop;
        s.loopStart = c.start;
        s.loopEnd = c.end;
        SeqSaveResult r;
        Bytes const conductor = test::chunksOf(writeMpc2000Mid(p, s, r))[0];
        // The length byte follows the text: 34 with END=6, 36 with END=END. The sequence name is
        // cut to 16 characters, which holds the name text at 32 bytes.
        Bytes const want = hexBytes("00 FF 03 20 'MPC2000XL 1.00  A name longer th' 00 FF 01") +
                           Bytes{static_cast<std::uint8_t>(std::string(c.text).size())} +
                           Bytes(c.text, c.text + std::string(c.text).size());
        EXPECT_BYTES(Bytes(conductor.begin(), conductor.begin() + static_cast<std::ptrdiff_t>(want.size())), want)
            << c.text;
    }
    EXPECT_EQ(padName16("Kick"), "Kick            ");
    EXPECT_EQ(padName16("Exactly sixteen!"), "Exactly sixteen!");
    EXPECT_EQ(padName16("Seventeen letters"), "Seventeen letter");
    EXPECT_EQ(padName16(""), std::string(16, ' '));
}

TEST(Mpc2000Mid, TrackChunksCarryTheTrackDataAndTheNotesOnTheMachinesPads) {
    Project p;
    Sequence& s = p.addSequence("S");
    s.bars = 2;
    Track t;
    t.name = "Snare";
    t.mute = true;
    t.midiCh = 2;
    // Times are divided by ten and rounded: 5 becomes 1 and 1915 becomes 192. A length of 4 would
    // round to 0, so it is raised to 1 to keep the note-off behind its note-on.
    t.events = {
        test::note(5, 0, 100, 4),       // at 1, lasting one tick though 4 is 0.4
        test::note(960, 5, 0, 960),     // velocity 0 is written as 1
        test::note(0, 70, 100, 10),     // no such pad: left out
        test::note(1915, 1, 127, 10),   // on at 192, where the note before ends
    };
    Track open = t;
    open.mute = false;
    open.events = {};
    s.tracks = {t, open};
    SeqSaveResult r;
    std::vector<Bytes> const chunks = test::chunksOf(writeMpc2000Mid(p, s, r));
    ASSERT_EQ(chunks.size(), 3u);
    // Channel 2 makes the status 91, and a note ends with a note-on of velocity 0. At tick 192 the
    // note-off goes before the note-on. The last event is at 193, so 768 - 193 = 575 ticks, or 84
    // 3F, lead to the end of the two bars.
    EXPECT_BYTES(chunks[1], hexBytes("00 FF 03 10 'Snare           ' |"
                                     "00 FF 01 20 'TRACK DATA:0040006403  000105   ' |"
                                     "00 FF 04 08 '        ' |"
                                     "01 91 25 64 | 01 91 25 00 | 5E 91 26 01 | 60 91 26 00 | 00 91 24 7F | 01 91 24 00 |"
                                     "84 3F FF 2F 00"));
    EXPECT_BYTES(chunks[2], hexBytes("00 FF 03 10 'Snare           ' |"
                                     "00 FF 01 20 'TRACK DATA:01C0006403  000107   ' |"
                                     "00 FF 04 08 '        ' | 86 00 FF 2F 00"));
    EXPECT_EQ(r.notesLeftOut, 1);
}

// Track type 0 turns a pad into a note through the program's layout, or the machine's own when the
// program is plain or 0. Types 1 and 2 write the value as the note itself, so 100 passes there
// though it is no pad of the machine, and 0x4000 | 61 comes out as 61.
TEST(Mpc2000Mid, NotesOfOtherLayoutsAndPrograms) {
    Project p;
    Program& custom = p.addProgram("Custom", ProgramType::Drum);
    custom.padNotes[3] = 90;
    std::uint32_t const customId = custom.id;
    std::uint32_t const plain = p.addProgram("Plain", ProgramType::Drum).id;
    std::uint32_t const keys = p.addProgram("Keys", ProgramType::Keygroup).id;
    struct Case {
        std::uint32_t program;
        int trackType;
        int value;
        int note;  // -1: left out
    } const cases[] = {
        {plain, 0, 3, 82},  {plain, 0, 64, -1},  {0, 0, 63, 98},
        {customId, 0, 3, 90}, {customId, 0, 100, 8},  // a custom layout keeps the program's notes
        {keys, 1, 60, 60},  {0, 2, 0x4000 | 61, 61}, {plain, 2, 100, 100},
    };
    for (Case const& c : cases) {
        Sequence& s = p.addSequence("S");
        s.bars = 1;
        Track t;
        t.program = c.program;
        t.type = static_cast<std::int8_t>(c.trackType);
        t.events = {test::note(0, static_cast<std::uint16_t>(c.value), 100, 10)};
        s.tracks = {t};
        SeqSaveResult r;
        Bytes const chunk = test::chunksOf(writeMpc2000Mid(p, s, r))[1];
        if (c.note < 0) {
            EXPECT_EQ(r.notesLeftOut, 1) << c.value;
            continue;
        }
        // The note-on follows the three names and texts.
        std::size_t const on = 4 + 16 + 4 + 32 + 4 + 8;
        // The slice below takes four bytes from offset 68, so a shorter chunk has to stop the test
        // here.
        ASSERT_GT(chunk.size(), on + 3);
        EXPECT_BYTES(Bytes(chunk.begin() + static_cast<std::ptrdiff_t>(on), chunk.begin() + static_cast<std::ptrdiff_t>(on + 4)),
                     (Bytes{0x00, 0x90, static_cast<std::uint8_t>(c.note), 0x64}))
            << c.program << " " << c.value;
        EXPECT_EQ(r.notesLeftOut, 0);
    }
}

// With the conductor, 64 tracks make 65 chunks. The track at index 63 is the last one written, so
// its note is not counted; both notes at index 64 are, although their pads exist.
TEST(Mpc2000Mid, SixtyFourTracksAtMostTheRestCounted) {
    Project p;
    Sequence& s = p.addSequence("S");
    s.tracks.resize(65);
    s.tracks[64].events = {test::note(0, 1, 100, 10), test::note(96, 2, 100, 10)};
    s.tracks[63].events = {test::note(0, 1, 100, 10)};
    SeqSaveResult r;
    Bytes const file = writeMpc2000Mid(p, s, r);
    EXPECT_EQ(test::chunksOf(file).size(), 65u);
    EXPECT_EQ(file[10], 0);
    EXPECT_EQ(file[11], 65);  // the header counts the chunks written
    EXPECT_EQ(r.notesLeftOut, 2);
}

}  // namespace
}  // namespace orvl
