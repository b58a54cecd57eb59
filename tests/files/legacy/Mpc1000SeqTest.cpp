// MPC1000/2500 .SEQ files: images built from the layout's tables read back,
// the writer's bytes against the tables, and what a round trip keeps.

#include "files/legacy/Mpc1000Seq.h"

#include <gtest/gtest.h>

#include <cstring>

#include "files/legacy/SeqFixture.h"

namespace orvl {
namespace {

using test::Bytes;
using test::get16;
using test::get32;
using test::put16;
using test::put32;
using test::operator+;

// A file as the layout lays it out: header, bar table, 64 track records, the
// fixed block and the events with their end marker.
struct SeqImage {
    // The fixed part is 7184 bytes: a 48-byte header, the bar table up to 4096, 64 track records
    // of 48 bytes up to 7168, and a 16-byte block. Events are appended behind it, so event k
    // starts at 7184 + 16 * k.
    Bytes b = Bytes(7184, 0);
    // The tempo is in tenths of a BPM, so 1200 is 120.0. The loop runs from bar 1 to 1000, which
    // stands for the end of the sequence.
    SeqImage(int bars = 1, std::uint32_t tempo = 1200) {
        std::memcpy(&b[4], "MPC1000 SEQ 1.00", 16);
        put16(b, 24, 1);
        put16(b, 26, 1000);
        put16(b, 28, static_cast<unsigned>(bars));
        put32(b, 32, tempo);
        // One entry more than there are bars, because a bar's length is the distance to the next
        // entry's start. 384 ticks are four quarters of 96.
        for (int i = 0; i <= bars; ++i)
            bar(i, 384u * static_cast<std::uint32_t>(i), 96);
        for (int i = 0; i < 64; ++i)
            track(i + 1, "(unused)", "OFF", true);
        Bytes const fixed = test::hexBytes("FF FF FF FF FF 00 FF FF FF FF FF FF FF FF FF 7F");
        std::copy(fixed.begin(), fixed.end(), b.begin() + 7168);
    }
    // An entry is a 24-bit start tick, low byte first, and the length of one beat in ticks.
    void bar(int i, std::uint32_t start, std::uint8_t beat) {
        std::size_t const at = 48 + 4 * static_cast<std::size_t>(i);
        b[at] = static_cast<std::uint8_t>(start);
        b[at + 1] = static_cast<std::uint8_t>(start >> 8);
        b[at + 2] = static_cast<std::uint8_t>(start >> 16);
        b[at + 3] = beat;
    }
    // Clears the record before filling it, so a test can write over the unused one from the
    // constructor. The zeros also end the program text: it starts at byte 17, and with at most 16
    // characters byte 33 stays zero.
    void track(int number, std::string const& name, std::string const& program, bool on) {
        std::size_t const at = 4096 + 48 * static_cast<std::size_t>(number - 1);
        std::fill(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 48), 0);
        for (std::size_t i = 0; i < 12; ++i)
            b[at + i] = static_cast<std::uint8_t>(i < name.size() ? name[i] : ' ');
        b[at + 12] = b[at + 13] = 0xFF;
        b[at + 14] = b[at + 15] = ' ';
        std::copy(program.begin(), program.end(), b.begin() + static_cast<std::ptrdiff_t>(at + 17));
        b[at + 34] = 2;
        b[at + 35] = on ? 2 : 0;
        b[at + 40] = 30;
    }
    // A note event; pad 0xFF for none, `marks` false leaves bytes 12 and 13 zero.
    void note(std::uint32_t tick, int track, int note, int velocity, unsigned length, int varType = 0,
              int varValue = 0, int pad = 0xFF, bool marks = true) {
        // Starting from 0xFF leaves the last two bytes at the value the format has there. Tick and
        // length are stored low byte first.
        Bytes e(16, 0xFF);
        e[0] = static_cast<std::uint8_t>(tick);
        e[1] = static_cast<std::uint8_t>(tick >> 8);
        e[2] = static_cast<std::uint8_t>(tick >> 16);
        e[3] = static_cast<std::uint8_t>(tick >> 24);
        e[4] = static_cast<std::uint8_t>(track);
        e[5] = 0x90;
        e[6] = static_cast<std::uint8_t>(note);
        e[7] = static_cast<std::uint8_t>(velocity);
        e[8] = static_cast<std::uint8_t>(length);
        e[9] = static_cast<std::uint8_t>(length >> 8);
        e[10] = static_cast<std::uint8_t>(varType);
        e[11] = static_cast<std::uint8_t>(varValue);
        e[12] = marks ? 0xFF : 0;
        e[13] = marks ? static_cast<std::uint8_t>(pad) : 0;
        b.insert(b.end(), e.begin(), e.end());
    }
    // Returns a copy with the end marker, an event at tick 0x7FFFFFFF, so the image itself stays
    // open for more notes.
    Bytes done() const { return b + test::hexBytes("FF FF FF 7F FF*12"); }
};

// "STEM" is what the sequence is called after reading, as the layout has no field for its name.
// The file is returned on a failed read too, so that a test can look at its error.
SequenceFile read(Bytes const& bytes, bool ok = true) {
    SequenceFile f;
    EXPECT_EQ(readMpc1000Sequence(bytes, "STEM", f), ok);
    return f;
}

TEST(Mpc1000Seq, AShortFileIsCutShortAWholeHeaderIsOneEmptyTrack) {
    SeqImage const image;
    // One byte short of 7184 is refused. Exactly 7184 is accepted below, without events and even
    // without an end marker.
    SequenceFile f = read(Bytes(image.b.begin(), image.b.end() - 1), false);
    EXPECT_EQ(f.error, "MPC1000 sequence is cut short");
    EXPECT_TRUE(f.sequence.tracks.empty());
    f = read(image.b);
    EXPECT_EQ(f.error, "");
    ASSERT_EQ(f.sequence.tracks.size(), 1u);
    EXPECT_EQ(f.sequence.tracks[0].name, "Track 01");
    EXPECT_FALSE(f.sequence.tracks[0].mute);
    // The program text "OFF" means no program and reads as an empty name.
    EXPECT_EQ(f.trackPrograms, std::vector<std::string>{""});
    EXPECT_EQ(f.sequence.name, "STEM");
    EXPECT_EQ(f.sequence.bars, 1);
    EXPECT_DOUBLE_EQ(f.sequence.bpm, 120.0);
    EXPECT_TRUE(f.sequence.loop);
}

TEST(Mpc1000Seq, BarTableEntriesGiveTheSignatures) {
    struct Case {
        std::uint8_t beat;
        std::uint32_t next;  // start of the following entry
        int num;
        int den;
    } const cases[] = {
        {96, 288, 3, 4}, {48, 288, 6, 8}, {0, 384, 4, 4}, {48, 300, 4, 8},  // 300 is no whole number of beats
        {7, 384, 4, 4},                                                    // 384 is no whole number of 7s
        {24, 384, 16, 16}, {12, 480, 32, 32},                              // 40/32 held to 32/32
        {96, 0, 4, 4},                                                     // the next bar does not start later
    };
    for (Case const& c : cases) {
        SeqImage image(2);
        image.bar(0, 0, c.beat);
        image.bar(1, c.next, 96);
        image.bar(2, c.next + 384, 96);
        SequenceFile const f = read(image.b);
        EXPECT_EQ(f.sequence.num, c.num) << int(c.beat) << " " << c.next;
        EXPECT_EQ(f.sequence.den, c.den) << int(c.beat) << " " << c.next;
    }
}

// Tempos outside the range read as 0: 9990 is 999.0 and is kept, 9991 is not. The first loop bar
// counts from 1 and becomes a start from 0, while the last bar serves unchanged as an end one past
// it: bars 3 to 6 give 2 and 6. Both are then held inside the sequence.
TEST(Mpc1000Seq, HeaderValuesAreHeldToTheirRanges) {
    struct Case {
        unsigned bars;
        std::uint32_t tempo;
        unsigned loopFirst;
        unsigned loopLast;
        int wantBars;
        double wantBpm;
        unsigned wantStart;
        unsigned wantEnd;
    } const cases[] = {
        {8, 1200, 3, 6, 8, 120, 2, 6},    {8, 150, 1, 1000, 8, 0, 0, 8},  // 15 BPM: the project's tempo
        {8, 9990, 1, 0, 8, 999, 0, 8},    {8, 9991, 5, 3, 8, 0, 4, 8},    // an end before the start: the end
        {0, 1200, 0, 12, 1, 120, 0, 1},   {1500, 1200, 1200, 1300, 999, 120, 998, 999},
        {8, 1200, 9, 9, 8, 120, 7, 8},
    };
    for (Case const& c : cases) {
        // The table describes one bar while the header claims up to 1500, so the bar count must
        // come from the header.
        SeqImage image(1, c.tempo);
        put16(image.b, 28, c.bars);
        put16(image.b, 24, c.loopFirst);
        put16(image.b, 26, c.loopLast);
        SequenceFile const f = read(image.b);
        EXPECT_EQ(f.sequence.bars, c.wantBars) << c.bars;
        EXPECT_DOUBLE_EQ(f.sequence.bpm, c.wantBpm) << c.tempo;
        EXPECT_EQ(f.sequence.loopStart, c.wantStart) << c.loopFirst << " " << c.loopLast;
        EXPECT_EQ(f.sequence.loopEnd, c.wantEnd) << c.loopFirst << " " << c.loopLast;
    }
}

TEST(Mpc1000Seq, NotesTracksAndTheirRecords) {
    SeqImage image(4);
    // The length is passed so that the string keeps its zero byte and the "ZZ" behind it. The name
    // must end at the zero and read as "Drums".
    image.track(1, "  Kick", std::string("Drums\0ZZ", 8), false);
    image.track(2, "", "OFF", true);
    image.track(3, "Hats", "  Hat Kit  ", true);
    image.note(0, 3, 42, 0, 12, 1, 13, 5);        // velocity 0 as 1, tune 1.3
    image.note(24, 1, 36, 100, 65535, 4, 50, 63);  // attack 0.5, pad 63
    image.note(24, 1, 60, 90, 1, 5, 101, 64);      // decay above 100: none; pad 64 is a note number
    image.note(48, 70, 1, 1, 1);                   // no such track
    image.note(48, 0, 1, 1, 1);
    image.note(0x10000000, 1, 38, 80, 2, 1, 0xF4);  // tune -1.2, the tick held at the last one
    Bytes bytes = image.done();
    bytes[7184 + 16 * 5 + 5] = 0x91;  // high four bits 9: still a note
    Bytes const again(bytes.end() - 32, bytes.end() - 16);
    bytes.insert(bytes.end(), again.begin(), again.end());  // behind the end marker: not read
    SequenceFile const f = read(bytes);
    // Tracks are kept up to the last one with notes. Track 2 has none but stays, so that track 3
    // keeps its place.
    ASSERT_EQ(f.sequence.tracks.size(), 3u);
    EXPECT_EQ(f.trackPrograms, (std::vector<std::string>{"Drums", "", "Hat Kit"}));
    EXPECT_EQ(f.trackPads, (std::vector<bool>{true, true, true}));
    Track const& kick = f.sequence.tracks[0];
    EXPECT_EQ(kick.name, "Kick");
    EXPECT_TRUE(kick.mute);
    EXPECT_EQ(f.sequence.tracks[1].name, "Track 02");
    EXPECT_EQ(f.sequence.tracks[2].name, "Hats");
    ASSERT_EQ(kick.events.size(), 3u);
    // File ticks are 96 a quarter and the project's 960, so times and lengths are multiplied by
    // 10.
    EXPECT_EQ(kick.events[0].t, 240u);
    // The pad byte wins over the file's note number 36.
    EXPECT_EQ(kick.events[0].n, 63);
    EXPECT_EQ(kick.events[0].d, 655350u);
    EXPECT_FLOAT_EQ(kick.events[0].at, 0.5f);
    // 0x4000 marks a note number as against a pad. The pad byte 64 is past the last pad, 63, so
    // the event's note 60 is used.
    EXPECT_EQ(kick.events[1].n, 0x4000 | 60);
    EXPECT_FLOAT_EQ(kick.events[1].de, -1.0f);
    EXPECT_EQ(kick.events[1].v, 90);
    // 0x10000000 times 10 is 2,684,354,560, more than the largest tick 2,147,483,647, so it is
    // held there instead of wrapping round.
    EXPECT_EQ(kick.events[2].t, 2147483647u);
    EXPECT_FLOAT_EQ(kick.events[2].tu, -1.2f);
    ASSERT_EQ(f.sequence.tracks[2].events.size(), 1u);
    NoteEvent const& hat = f.sequence.tracks[2].events[0];
    EXPECT_EQ(hat.n, 5);
    EXPECT_EQ(hat.v, 1);
    EXPECT_FLOAT_EQ(hat.tu, 1.3f);
    EXPECT_EQ(hat.d, 120u);
}

// With bytes 12 and 13 zero the pad byte would read as pad 0. Such a file must be taken as holding
// note numbers, here 37, and its track is flagged as having no pads.
TEST(Mpc1000Seq, AFileWithoutPadBytesHoldsNoteNumbers) {
    SeqImage image;
    image.note(0, 1, 37, 100, 10, 0, 0, 0, false);
    SequenceFile const f = read(image.done());
    ASSERT_EQ(f.sequence.tracks.size(), 1u);
    EXPECT_EQ(f.trackPads, std::vector<bool>{false});
    EXPECT_EQ(f.sequence.tracks[0].events[0].n, 0x4000 | 37);
}

// A sequence of the project to write, with one program of each kind.
struct Writing {
    Project project;
    // Points into `project`, so a test must not add another sequence or copy this object. The
    // programs are kept as ids, which stay good when a test adds more programs.
    Sequence* seq;
    std::uint32_t kit;
    std::uint32_t keys;
    Writing() {
        project.bpm = 100;
        Program& drums = project.addProgram("Drums", ProgramType::Drum);
        // A note unlike the pad's default 41 shows whether the writer looked the pad up in the
        // program.
        drums.padNotes[5] = 77;
        kit = drums.id;
        keys = project.addProgram("Keys", ProgramType::Keygroup).id;
        seq = &project.addSequence("Seq");
    }
    Bytes write(int* leftOut = nullptr) {
        SeqSaveResult r;
        Bytes const b = writeMpc1000Sequence(project, *seq, r);
        if (leftOut)
            *leftOut = r.notesLeftOut;
        return b;
    }
};

// The names are longer than their fields to show the cuts: 12 characters for a track, 16 for a
// program and a zero behind it. The tempo 97.25 is rounded to 973 tenths, CD 03, and the loop
// start 2 is written as bar 3.
TEST(Mpc1000Seq, TheHeaderTrackRecordsAndTheFixedBytes) {
    Writing w;
    w.seq->bars = 6;
    w.seq->bpm = 97.25;
    w.seq->loopStart = 2;
    w.seq->loopEnd = 5;
    Track t;
    t.name = "A track name of 20 c";
    t.program = w.project.addProgram("A program of twenty", ProgramType::Drum).id;
    t.mute = true;
    // The second track has neither name nor program. It gets a blank name and "OFF", while the
    // records past the last track are named "(unused)".
    w.seq->tracks = {t, Track()};
    Bytes const b = w.write();
    ASSERT_EQ(b.size(), 7184u + 16);
    struct Field {
        std::size_t at;
        char const* bytes;
    } const fields[] = {
        {0, "20 1C 00 00"},  // 7,200 bytes
        {4, "'MPC1000 SEQ 1.00' 00 01 01 01 | 03 00 | 05 00 | 06 00 | 00 00 | CD 03 00 00 | 00*12"},
        {4096, "'A track name' FF FF 20 20 00 'A program of twe' 00 02 00 00 00 00 00 1E 00*7"},
        {4144, "20*12 FF FF 20 20 00 'OFF' 00*13 00 02 02 00 00 00 00 1E 00*7"},  // no name, no program
        {4192, "'(unused)' 20 20 20 20 FF FF 20 20 00 'OFF' 00*13 00 02 02"},
        {7168, "FF FF FF FF FF 00 FF FF FF FF FF FF FF FF FF 7F | FF FF FF 7F FF*12"},
    };
    for (Field const& f : fields) {
        Bytes const want = test::hexBytes(f.bytes);
        EXPECT_EQ(test::firstDifference(Bytes(b.begin() + static_cast<std::ptrdiff_t>(f.at),
                                              b.begin() + static_cast<std::ptrdiff_t>(f.at + want.size())),
                                        want),
                  "")
            << "at " << f.at;
    }
    w.seq->loopEnd = 6;  // to the end of the sequence
    w.project.bpmIsMaster = true;
    Bytes const master = w.write();
    // The two 1000s differ in meaning: the first is the mark for a loop to the end, the second is
    // 100.0 BPM in tenths.
    EXPECT_EQ(get16(master, 26), 1000u);
    EXPECT_EQ(get32(master, 32), 1000u);  // the project's tempo
}

// Two bars give three entries, the last closing the second bar with the same beat. For 4/4 then
// 4/8 the bars start at 0 and 384, and the table closes at 384 + 4 * 48 = 576. A whole-note beat
// of 384 ticks exceeds a byte and is written as FF.
TEST(Mpc1000Seq, BarTablesAsWrittenAndReadBack) {
    struct Case {
        std::vector<SigChange> changes;  // of a 2-bar sequence, bar 0 first
        char const* entries;
    } const cases[] = {
        {{{0, 6, 8}}, "00 00 00 30 | 20 01 00 30 | 40 02 00 30"},  // (0, 48), (288, 48), (576, 48)
        {{{0, 3, 4}}, "00 00 00 60 | 20 01 00 60 | 40 02 00 60"},
        {{{0, 4, 4}, {1, 4, 8}}, "00 00 00 60 | 80 01 00 30 | 40 02 00 30"},
        {{{0, 4, 1}}, "00 00 00 FF | 00 06 00 FF | 00 0C 00 FF"},  // a whole-note beat has no byte
    };
    for (Case const& c : cases) {
        Writing w;
        w.seq->bars = 2;
        // Bar 0's signature belongs to the sequence itself, so only the later changes go into
        // tsig.
        w.seq->num = c.changes[0].num;
        w.seq->den = c.changes[0].den;
        w.seq->tsig.assign(c.changes.begin() + 1, c.changes.end());
        Bytes const b = w.write();
        Bytes const want = test::hexBytes(c.entries);
        EXPECT_EQ(test::firstDifference(Bytes(b.begin() + 48, b.begin() + 48 + static_cast<std::ptrdiff_t>(want.size())),
                                        want),
                  "")
            << int(c.changes[0].num) << "/" << int(c.changes[0].den);
        SequenceFile const f = read(b);
        if (c.changes[0].den == 1) {
            // The beat byte 255 does not divide 384, so the reader falls back to 4/4.
            EXPECT_EQ(f.sequence.num, 4);  // lost, as 4/4
            continue;
        }
        EXPECT_EQ(f.sequence.num, w.seq->num);
        EXPECT_EQ(f.sequence.den, w.seq->den);
        EXPECT_EQ(f.sequence.tsig, w.seq->tsig);
    }
}

// The 16 bytes of written event k.
Bytes eventAt(Bytes const& b, std::size_t k) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(7184 + 16 * k),
                 b.begin() + static_cast<std::ptrdiff_t>(7184 + 16 * k + 16));
}

// Events leave the writer merged by tick, and by track within a tick, not in the order they were
// added. An event has one slot for a variation, so tune goes before decay and decay before attack.
TEST(Mpc1000Seq, NotesAsWritten) {
    Writing w;
    Track drums;
    drums.program = w.kit;
    // The length 1,000,000 is 100,000 file ticks, more than 16 bits hold, so it becomes FFFF. The
    // velocity 0 is written as 1.
    NoteEvent tuned = test::note(15, 5, 0, 1000000);  // tick 1.5 rounds to 2, length held
    tuned.tu = 1.26f;
    tuned.de = 0.5f;
    // The velocity 200 is held to 127 and the decay 0.333 becomes 33 percent, 21 in hex.
    NoteEvent both = test::note(960, 5, 200, 104);
    both.de = 0.333f;
    both.at = 0.9f;
    NoteEvent attack = test::note(960, 1, 100, 10);
    attack.at = 1.5f;
    NoteEvent high = test::note(970, 0, 100, 10);
    high.tu = 15.0f;
    drums.events = {tuned, both, attack, high, test::note(0, 70, 100, 10)};
    Track none;  // no program: the plain note
    none.events = {test::note(960, 5, 100, 10)};
    Track keys;
    keys.program = w.keys;
    keys.events = {test::note(0, 0x4000 | 60, 100, 10)};
    Track midi;
    midi.type = 2;
    // The kit is set on a MIDI track on purpose: its pads must not be looked up there, so 100
    // stays a plain note number.
    midi.program = w.kit;
    midi.events = {test::note(960, 100, 100, 10)};
    w.seq->tracks = {drums, none, keys, midi};
    int leftOut = 0;
    Bytes const b = w.write(&leftOut);
    EXPECT_EQ(leftOut, 1);  // pad 70
    std::vector<std::string> const want = {
        "00 00 00 00 03 90 3C 64 01 00 00 00 FF FF FF FF",  // keygroup: the note, no pad
        "02 00 00 00 01 90 4D 01 FF FF 01 0D FF 05 FF FF",  // tune before decay, pad 5 on its note 77
        "60 00 00 00 01 90 4D 7F 0A 00 05 21 FF 05 FF FF",  // decay before attack
        "60 00 00 00 01 90 25 64 01 00 04 64 FF 01 FF FF",  // attack held to 100
        "60 00 00 00 02 90 29 64 01 00 00 00 FF 05 FF FF",  // same tick: track order
        "60 00 00 00 04 90 64 64 01 00 00 00 FF FF FF FF",  // a MIDI track: note numbers
        "61 00 00 00 01 90 24 64 01 00 01 78 FF 00 FF FF",  // tune 15 held to 12
    };
    // One more than the notes, for the end marker.
    ASSERT_EQ(b.size(), 7184 + 16 * (want.size() + 1));
    for (std::size_t k = 0; k < want.size(); ++k)
        EXPECT_EQ(test::firstDifference(eventAt(b, k), test::hexBytes(want[k])), "") << "event " << k;
}

// The format has 64 track records. The tracks at indices 64 and 65 hold three notes, which are
// counted as left out, while index 63 is written as track number 64.
TEST(Mpc1000Seq, TracksPastSixtyFourAreCounted) {
    Writing w;
    w.seq->tracks.resize(66);
    w.seq->tracks[64].events = {test::note(0, 1, 100, 10), test::note(10, 2, 100, 10)};
    w.seq->tracks[65].events = {test::note(0, 1, 100, 10)};
    w.seq->tracks[63].events = {test::note(0, 1, 100, 10)};
    int leftOut = 0;
    Bytes const b = w.write(&leftOut);
    EXPECT_EQ(leftOut, 3);
    EXPECT_EQ(b.size(), 7184u + 32);
    EXPECT_EQ(b[7184 + 4], 64);
}

// Fields are set away from their defaults, so a value the format drops shows by coming back as the
// default. Bars, tempo, loop points and the signature change survive. Swing through a file also
// rounds times to tens and keeps one variation a note.
TEST(Mpc1000Seq, ARoundTripLosesWhatTheFormatCannotHold) {
    Writing w;
    Sequence& s = *w.seq;
    s.bars = 3;
    s.bpm = 133.3;
    s.loop = false;
    s.loopStart = 1;
    s.loopEnd = 2;
    s.tempo = {{960, 90, {}}};
    s.seqAuto = {test::autoEvent(0, 1, -1, 7, 0.5f)};
    s.tsig = {{2, 5, 16}};
    Track drums;
    drums.name = "Drums";
    drums.program = w.kit;
    drums.solo = true;
    drums.level = 0.5f;
    drums.pan = 0.25f;
    drums.colour = 0x00FF0000;
    // The time 1203 rounds to file tick 120 and returns as 1200. The length is held to 65,535
    // ticks and returns as 655,350. Of tune and attack the tune takes the single slot.
    NoteEvent n = test::note(1203, 3, 90, 1000000);
    n.co = 0.5f;
    n.pr = 50;
    n.ra = 3;
    n.sl = 2;
    n.tu = 0.5f;
    n.at = 0.25f;
    drums.events = {n, test::note(0, 64, 100, 10)};
    drums.automation = {test::autoEvent(0, 1, 3, 131, 0.5f)};
    Track midi;
    midi.name = "Synth";
    midi.type = 2;
    midi.midiCh = 5;
    midi.events = {test::note(480, 61, 100, 480)};
    Track empty;
    empty.name = "Empty";
    s.tracks = {drums, midi, empty};
    SequenceFile const f = read(w.write());

    Sequence const& r = f.sequence;
    EXPECT_EQ(r.name, "STEM");
    EXPECT_EQ(r.bars, 3);
    EXPECT_DOUBLE_EQ(r.bpm, 133.3);
    EXPECT_TRUE(r.tempo.empty());
    EXPECT_TRUE(r.seqAuto.empty());
    EXPECT_TRUE(r.loop);
    EXPECT_EQ(r.loopStart, 1u);
    EXPECT_EQ(r.loopEnd, 2u);
    // A 5/16 bar is 5 * 24 = 120 file ticks, so the table gives back both numbers exactly.
    EXPECT_EQ(r.tsig, (std::vector<SigChange>{{2, 5, 16}}));
    ASSERT_EQ(r.tracks.size(), 2u);  // the empty track after the last note is gone
    EXPECT_EQ(f.trackPrograms, (std::vector<std::string>{"Drums", ""}));
    Track const& d = r.tracks[0];
    EXPECT_EQ(d.name, "Drums");
    EXPECT_FALSE(d.solo);
    EXPECT_FLOAT_EQ(d.level, 1.0f);
    EXPECT_FLOAT_EQ(d.pan, 0.0f);
    EXPECT_EQ(d.colour, 0xFF000000u);
    EXPECT_TRUE(d.automation.empty());
    ASSERT_EQ(d.events.size(), 1u);  // pad 64 is left out
    NoteEvent want = test::note(1200, 3, 90, 655350);
    want.tu = 0.5f;  // the tune only
    EXPECT_EQ(d.events[0], want);
    Track const& m = r.tracks[1];
    // The record does not bring back the track's kind or channel, so both read as defaults. The
    // note itself keeps its number through the 0x4000 mark.
    EXPECT_EQ(m.type, 0);
    EXPECT_EQ(m.midiCh, 1);
    ASSERT_EQ(m.events.size(), 1u);
    EXPECT_EQ(m.events[0], test::note(480, 0x4000 | 61, 100, 480));
}

}  // namespace
}  // namespace orvl
