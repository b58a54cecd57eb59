// MPC3000 sequence blocks built from the layout's tables and read back.

#include "files/legacy/Mpc3000Seq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "files/legacy/SeqFixture.h"

namespace orvl {
namespace {

using test::Bytes;
using test::hexBytes;
using test::put16;
using test::operator+;

// One 24-byte entry of the track table. Numbers count from 1, and number n describes the track at
// index n - 1.
struct TrackRecord {
    int number;
    int flags;  // bit 0 muted, bit 2 drum
    int output;
    std::string name;
};

// One block: the header, the track and tempo tables, and the event ring.
struct Block {
    std::string name = "SEQ NAME";
    int flags = 1;
    unsigned loopStart = 1;
    unsigned bars = 4;
    unsigned tempo = 1200;
    unsigned ringStart = 0;
    std::vector<TrackRecord> tracks;
    // A ratio of 4096 stands for the block's own tempo, so 8192 doubles it.
    std::vector<std::pair<std::uint32_t, unsigned>> tempos;  // tick, ratio
    Bytes events;

    // Lays out a 337-byte header, then 24 bytes for each track, 6 for each tempo change, and the
    // events. Numbers are stored low byte first, and the table sizes in the header are taken from
    // the vectors, so they agree with what follows.
    Bytes bytes() const {
        Bytes b(337, 0);
        b[1] = static_cast<std::uint8_t>(events.size());
        b[2] = static_cast<std::uint8_t>(events.size() >> 8);
        b[3] = static_cast<std::uint8_t>(events.size() >> 16);
        b[5] = static_cast<std::uint8_t>(ringStart);
        b[6] = static_cast<std::uint8_t>(ringStart >> 8);
        for (std::size_t i = 0; i < 16; ++i)
            b[9 + i] = static_cast<std::uint8_t>(i < name.size() ? name[i] : ' ');
        b[26] = static_cast<std::uint8_t>(flags);
        put16(b, 27, loopStart);
        put16(b, 29, bars);
        put16(b, 35, tempo);
        b[335] = static_cast<std::uint8_t>(tempos.size());
        b[336] = static_cast<std::uint8_t>(tracks.size());
        for (TrackRecord const& t : tracks) {
            Bytes r(24, 0);
            r[0] = static_cast<std::uint8_t>(t.number);
            r[2] = static_cast<std::uint8_t>(t.flags);
            r[3] = static_cast<std::uint8_t>(t.output);
            // Track names are filled up with zeros, unlike the block's name, which is filled with
            // spaces.
            for (std::size_t i = 0; i < 16; ++i)
                r[5 + i] = i < t.name.size() ? static_cast<std::uint8_t>(t.name[i]) : 0;
            b.insert(b.end(), r.begin(), r.end());
        }
        for (auto const& [tick, ratio] : tempos) {
            Bytes r(6, 0);
            test::put32(r, 0, tick);
            put16(r, 4, ratio);
            b.insert(b.end(), r.begin(), r.end());
        }
        b.insert(b.end(), events.begin(), events.end());
        return b;
    }
    // Two bytes go before the block, which is why the tests read from offset 2.
    Bytes file() const { return hexBytes("03 03") + bytes(); }
};

// Reads the block behind the two leading bytes. On success the offset handed back must be the end
// of the file, so each passing test also checks that the reader worked out the block's full
// length.
SequenceFile read(Bytes const& file, bool ok = true) {
    SequenceFile f;
    std::size_t next = 0;
    EXPECT_EQ(readMpc3000Sequence(file, 2, f, next), ok);
    if (ok) {
        EXPECT_EQ(next, file.size());
    }
    return f;
}

TEST(Mpc3000Seq, BlocksThatDoNotFitAreCutShort) {
    Block empty;
    empty.name = "";
    Bytes const whole = empty.file();
    // The 2 leading bytes and the 337 of the header make the smallest complete file, so one byte
    // less has to fail.
    ASSERT_EQ(whole.size(), 339u);
    SequenceFile f = read(Bytes(whole.begin(), whole.end() - 1), false);
    EXPECT_EQ(f.error, "MPC3000 sequence is cut short");
    f = read(whole);
    EXPECT_EQ(f.error, "");
    // Without track records or notes the sequence still gets one track with a numbered name, and
    // the lists of programs and pads get one entry to match.
    ASSERT_EQ(f.sequence.tracks.size(), 1u);
    EXPECT_EQ(f.sequence.tracks[0].name, "Track 01");
    EXPECT_EQ(f.sequence.name, "");
    EXPECT_TRUE(f.useCurrentProgram);
    EXPECT_EQ(f.trackPrograms, std::vector<std::string>{""});
    EXPECT_EQ(f.trackPads, std::vector<bool>{false});

    Block announced;
    announced.events = hexBytes("FF");
    Bytes shortOne = announced.file();
    // Byte 1 of the block, the low byte of the event length, sits at index 3 of the file.
    shortOne[2 + 1] = 2;  // two event bytes announced, one there
    f = SequenceFile();
    // The name and the 7 are markers: a failed read sets the error but must leave the sequence and
    // the caller's offset alone.
    f.sequence.name = "kept";
    std::size_t next = 7;
    EXPECT_FALSE(readMpc3000Sequence(shortOne, 2, f, next));
    EXPECT_EQ(f.error, "MPC3000 sequence is cut short");
    EXPECT_EQ(f.sequence.name, "kept");
    EXPECT_EQ(next, 7u);
    EXPECT_FALSE(readMpc3000Sequence(shortOne, shortOne.size() + 5, f, next));  // an offset past the end
}

// Bars are held to 1 to 999. A tempo outside the range gives 0, meaning none: 150 is 15 BPM and
// 10000 is 1000, while 9990 still passes as 999. The loop start is turned to count from 0 and held
// to the last bar, so 20 in 8 bars becomes 7.
TEST(Mpc3000Seq, HeaderValuesBarsTempoAndLoop) {
    struct Case {
        unsigned bars;
        unsigned tempo;
        unsigned loopStart;
        int flags;
        int wantBars;
        double wantBpm;
        unsigned wantStart;
        bool wantLoop;
    } const cases[] = {
        {4, 1200, 1, 1, 4, 120, 0, true},     {0, 1200, 1, 0, 1, 120, 0, false},
        {1500, 150, 0, 3, 999, 0, 0, true},   {8, 9990, 20, 2, 8, 999, 7, false},
        {8, 10000, 3, 1, 8, 0, 2, true},
    };
    for (Case const& c : cases) {
        Block b;
        b.name = "  Verse \0";
        b.bars = c.bars;
        b.tempo = c.tempo;
        b.loopStart = c.loopStart;
        b.flags = c.flags;
        SequenceFile const f = read(b.file());
        EXPECT_EQ(f.sequence.name, "Verse");
        EXPECT_EQ(f.sequence.bars, c.wantBars) << c.bars;
        EXPECT_DOUBLE_EQ(f.sequence.bpm, c.wantBpm) << c.tempo;
        EXPECT_EQ(f.sequence.loopStart, c.wantStart) << c.loopStart;
        // The loop end is the sequence's last bar whatever the loop start or flag.
        EXPECT_EQ(f.sequence.loopEnd, static_cast<std::uint32_t>(c.wantBars));
        EXPECT_EQ(f.sequence.loop, c.wantLoop);
    }
}

// A change is the block's tempo times ratio / 4096, at ten times the tick: 8192 at tick 96 gives
// 240 BPM at 960. One at tick 0 replaces the starting tempo, and a ratio of 0 is skipped. In the
// last row 1000 BPM is halved to a valid 500, the next change is held to 999, and its tick,
// 2,147,483,650 after scaling, is held to 2,147,483,647.
TEST(Mpc3000Seq, TempoChangesAreRatiosOfTheBlocksTempo) {
    struct Case {
        unsigned tempo;
        std::vector<std::pair<std::uint32_t, unsigned>> records;
        double wantBpm;
        std::vector<TempoChange> want;
    } const cases[] = {
        {1200, {{96, 8192}}, 120, {{960, 240, {}}}},
        {1200, {{96, 0}}, 120, {}},
        {1200, {{0, 2048}, {48, 1}}, 60, {{480, 20, {}}}},  // 0.03 BPM held to 20
        {150, {{96, 8192}}, 0, {}},                         // 15 BPM: no tempo, no changes
        {10000, {{0, 2048}, {214748365, 4096}}, 500, {{2147483647u, 999, {}}}},
    };
    for (Case const& c : cases) {
        Block b;
        b.tempo = c.tempo;
        b.tempos = c.records;
        SequenceFile const f = read(b.file());
        EXPECT_DOUBLE_EQ(f.sequence.bpm, c.wantBpm) << c.tempo;
        EXPECT_EQ(std::vector<TempoChange>(f.sequence.tempo.begin(), f.sequence.tempo.end()), c.want) << c.tempo;
    }
}

TEST(Mpc3000Seq, TheRingIsReadFromItsStart) {
    // Ring start 10 of 30 bytes: bytes 10 to 29 first (note 36, ten ticks and ten zero data bytes),
    // then bytes 0 to 9 (note 38 and five ticks).
    Block b;
    b.events = hexBytes("90 01 26 64 40 0A 00 88 05 00 | 90 01 24 64 40 0A 00 88 0A 00 00*10");
    ASSERT_EQ(b.events.size(), 30u);
    // The second note's time tells which delay was read first: 10 ticks from the ring start give
    // 100, 5 ticks from the front give 50.
    struct Case {
        unsigned start;
        int firstNote;
        std::uint32_t secondTick;
    } const cases[] = {{10, 36, 100}, {0, 38, 50}, {30, 38, 50}};  // a start at the end is no start
    for (Case const& c : cases) {
        b.ringStart = c.start;
        SequenceFile const f = read(b.file());
        ASSERT_EQ(f.sequence.tracks.size(), 1u);
        auto const& ev = f.sequence.tracks[0].events;
        ASSERT_EQ(ev.size(), 2u) << c.start;
        EXPECT_EQ(ev[0].n, c.firstNote) << c.start;
        EXPECT_EQ(ev[0].t, 0u);
        EXPECT_EQ(ev[1].t, c.secondTick) << c.start;
        EXPECT_EQ(ev[0].d, 100u);
    }
}

TEST(Mpc3000Seq, EventsNotesAndSignatures) {
    Block b;
    b.bars = 4;
    // Tick counts and lengths hold seven bits in a byte, low part first: 7F 7F is 127 + 127 x 128
    // = 16,383, and 02 01 is 2 + 128 = 130. The stray byte and the unknown status must not throw
    // off the events behind them.
    b.events = hexBytes(
        "A8 03 00 03 04 |"          // bar 3 in 3/4
        "A8 02 00 05 06 |"          // denominator 6: ignored
        "A8 09 00 05 08 |"          // no bar 9: ignored
        "90 00 24 64 40 01 00 |"    // track byte 0: dropped
        "88 7F 7F |"                // 16,383 ticks
        "05 |"                      // a stray data byte
        "98 09 3C 00 4A 02 01 |"    // track 9: tune +2.0, velocity 0 as 1, length 130
        "98 02 3C 64 40 01 00 |"    // tune value 64: none
        "99 02 3D 64 00 01 00 | 99 02 3D 64 64 01 00 | 99 02 3D 64 65 01 00 |"
        "9A 02 3E 64 32 01 00 | 9B 02 3F 64 32 01 00 |"
        "77 | 90 02 3F");  // an unknown status; a note cut by the end of the data
    b.tracks = {{1, 4, 0, "Kick"}, {2, 0, 17, "Bass"}, {2, 1, 40, "Bass 2"}};
    SequenceFile const f = read(b.file());
    Sequence const& s = f.sequence;
    EXPECT_EQ(s.num, 4);
    EXPECT_EQ(s.tsig, (std::vector<SigChange>{{2, 3, 4}}));  // 4/4, 4/4, 3/4, 3/4
    // The highest number in use sets the count: track 9 has a note but no record, so tracks 3 to 9
    // are made without one, and 3 to 8 stay empty.
    ASSERT_EQ(s.tracks.size(), 9u);
    EXPECT_EQ(s.tracks[0].name, "Kick");
    EXPECT_EQ(s.tracks[0].type, 0);
    EXPECT_TRUE(s.tracks[0].events.empty());
    Track const& bass = s.tracks[1];  // the second record of number 2 wins
    EXPECT_EQ(bass.name, "Bass 2");
    EXPECT_TRUE(bass.mute);
    EXPECT_EQ(bass.type, 2);
    EXPECT_EQ(bass.midiCh, 1);  // output 40: no channel
    for (int i = 3; i <= 8; ++i)
        EXPECT_EQ(s.tracks[static_cast<std::size_t>(i - 1)].name, numberedName("Track", i));
    ASSERT_EQ(s.tracks[8].events.size(), 1u);
    NoteEvent const& tuned = s.tracks[8].events[0];
    EXPECT_EQ(tuned.t, 163830u);
    EXPECT_EQ(tuned.n, 60);
    EXPECT_EQ(tuned.v, 1);
    EXPECT_EQ(tuned.d, 1300u);
    EXPECT_FLOAT_EQ(tuned.tu, 2.0f);
    auto const& ev = bass.events;
    // Six of the seven notes started for track 2 arrive; the last is cut off after its note number
    // and dropped.
    ASSERT_EQ(ev.size(), 6u);
    // -1000 marks a note without its own tune. For attack, decay and cutoff the mark is -1, so a
    // decay of 0 remains a real value.
    EXPECT_FLOAT_EQ(ev[0].tu, -1000.0f);
    EXPECT_FLOAT_EQ(ev[1].de, 0.0f);
    EXPECT_NEAR(ev[2].de, std::log(5000.0) / 10.308952, 1e-6);
    EXPECT_FLOAT_EQ(ev[3].de, -1.0f);  // above 100
    EXPECT_NEAR(ev[4].at, 0.5 * std::log(5000.0) / 10.308952, 1e-6);
    EXPECT_FLOAT_EQ(ev[5].at, -1.0f);  // the filter variation is not taken
    EXPECT_FLOAT_EQ(ev[5].co, -1.0f);
    EXPECT_EQ(ev[5].n, 63);
    EXPECT_EQ(f.trackPrograms.size(), 9u);
    // Even the track flagged as drum is not marked as holding pads, since its events carry note
    // numbers.
    EXPECT_EQ(f.trackPads, std::vector<bool>(9, false));

    Block midi;
    midi.tracks = {{1, 0, 17, ""}};
    midi.events = hexBytes("FF 90 01 24 64 40 01 00");  // nothing after the end
    // The FF ends the events at once, but read() still expects the offset at the end of the file:
    // the block's length comes from the header, not from the end mark.
    SequenceFile const m = read(midi.file());
    ASSERT_EQ(m.sequence.tracks.size(), 1u);
    EXPECT_EQ(m.sequence.tracks[0].midiCh, 2);
    EXPECT_EQ(m.sequence.tracks[0].name, "Track 01");
    EXPECT_FALSE(m.sequence.tracks[0].mute);
    EXPECT_TRUE(m.sequence.tracks[0].events.empty());
}

}  // namespace
}  // namespace orvl
