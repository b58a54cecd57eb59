// MIDI-based sequence files written out by hand (plain MIDI files, .sxq and
// MPC2000XL .MID) parsed and made into sequences.

#include <gtest/gtest.h>

#include "files/legacy/SeqFixture.h"
#include "files/legacy/SmfParse.h"
#include "files/legacy/SmfSequence.h"

namespace orvl {
namespace {

using test::Bytes;
using test::hexBytes;
using test::mtrk;
using test::operator+;
using test::smfHead;

// Each call starts from a fresh SequenceFile, so nothing carries over between the cases of a loop.
SequenceFile convert(Bytes const& file, SeqFormat kind) {
    SequenceFile f;
    smfToSequence(parseSmf(file), kind, "stem", f);
    return f;
}

std::vector<NoteEvent> notesOf(Track const& t) { return {t.events.begin(), t.events.end()}; }

// Sequences count 960 ticks to a quarter note, so at 96 file ticks a quarter all times here grow
// tenfold. The tempo bytes 2D C6 C0 are 3000000 microseconds a quarter, and 60000000 / 3000000 is
// 20 BPM.
TEST(SmfRead, APlainFileOfOneChunk) {
    Bytes const events = hexBytes(
        "00 FF 03 08 '  Lead  ' |"
        "00 FF 51 03 2D C6 C0 |"    // 20 BPM at tick 0
        "00 90 3C 64 |"             // C on at 0, channel 1
        "30 3E 50 |"                // running status: D on at 48
        "00 99 24 70 |"             // channel 10, key 36
        "30 80 3E 00 |"             // D off at 96
        "00 90 3C 00 |"             // velocity 0 ends C at 96
        "00 90 40 0A | 10 90 40 14 | 10 80 40 00 | 10 80 40 00 |"  // two ons of one key: first in, first out
        "00 80 41 00 |"             // an off with nothing to end
        "00 89 24 00 |"             // channel 10 ends at 144
        "00 92 30 50 |"             // never ended
        "00 FF 2F 00");
    SequenceFile const f = convert(smfHead(0, 1, 96) + mtrk(events), SeqFormat::Midi);
    Sequence const& s = f.sequence;
    EXPECT_EQ(s.name, "Lead");
    EXPECT_DOUBLE_EQ(s.bpm, 20.0);
    ASSERT_EQ(s.tracks.size(), 1u);
    EXPECT_EQ(s.tracks[0].name, "Lead");
    // Key 64 starts at file ticks 96 and 112 and gets its offs at 128 and 144. Pairing the first
    // on with the first off gives 32 ticks twice, hence 320 and 320; pairing the last on first
    // would give 480 and 160. The list has no key 48, because a note that never gets its off is
    // left out.
    struct Want {
        std::uint32_t t;
        int n;
        int v;
        std::uint32_t d;
    } const want[] = {
        {0, 60, 100, 960}, {480, 62, 80, 480}, {480, 36, 112, 960}, {960, 64, 10, 320}, {1120, 64, 20, 320},
    };
    std::vector<NoteEvent> const n = notesOf(s.tracks[0]);
    ASSERT_EQ(n.size(), std::size(want));
    for (std::size_t i = 0; i < n.size(); ++i) {
        EXPECT_EQ(n[i].t, want[i].t) << i;
        EXPECT_EQ(n[i].n, want[i].n) << i;
        EXPECT_EQ(n[i].v, want[i].v) << i;
        EXPECT_EQ(n[i].d, want[i].d) << i;
        // -1000 marks a note without a tuning of its own, so 0 stays free to mean a real tuning.
        EXPECT_FLOAT_EQ(n[i].tu, -1000.0f);
    }
    // These lists hold one entry for each track. An empty name, false and -1 stand for nothing
    // known, as a plain file says nothing about programs, pads or drums.
    EXPECT_EQ(f.trackPrograms, std::vector<std::string>{""});
    EXPECT_EQ(f.trackPads, std::vector<bool>{false});
    EXPECT_EQ(f.trackDrums, std::vector<std::int32_t>{-1});
    EXPECT_EQ(f.trackChannels, std::vector<std::int32_t>{-1});
    // The last note ends at 1440, inside the first 4/4 bar of 3840 ticks, so one bar is enough.
    // The loop end is the bar after the last looped one, which makes 1 the whole sequence.
    EXPECT_EQ(s.bars, 1);
    EXPECT_TRUE(s.loop);
    EXPECT_EQ(s.loopEnd, 1u);
}

TEST(SmfRead, ChunksWithoutNotesGiveNoTrack) {
    Bytes const tempo = hexBytes("00 FF 03 04 'Song' 00 FF 51 03 07 A1 20 | 00 FF 51 03 0F 42 40 | 00 FF 2F 00");
    Bytes const notes = hexBytes("00 FF 03 00 | 00 90 3C 64 | 60 80 3C 00 | 00 FF 2F 00");
    Bytes const controllers = hexBytes("00 FF 03 04 'Ctrl' 00 B0 07 64 | 00 C0 05 | 00 E0 00 40 | 00 FF 2F 00");
    Bytes const named = hexBytes("00 FF 03 05 'Piano' 00 90 3C 64 | 60 80 3C 00 | 00 FF 2F 00");
    SequenceFile const f =
        convert(smfHead(1, 4, 96) + mtrk(tempo) + mtrk(notes) + mtrk(controllers) + mtrk(named), SeqFormat::Midi);
    // The first chunk has no notes and makes no track, but its name still becomes the name of the
    // sequence.
    EXPECT_EQ(f.sequence.name, "Song");
    EXPECT_DOUBLE_EQ(f.sequence.bpm, 60.0);  // the later event at the same tick
    ASSERT_EQ(f.sequence.tracks.size(), 2u);
    // The number counts the tracks kept, not the chunks: this one comes from the second chunk and
    // is still 01.
    EXPECT_EQ(f.sequence.tracks[0].name, "Track 01");
    EXPECT_EQ(f.sequence.tracks[1].name, "Piano");
    EXPECT_TRUE(f.sequence.tracks[0].automation.empty());  // plain files drop their controllers
}

// A time becomes tick x 960 / division, rounded to the nearest: 48 x 960 / 7 is 6582.86, so 6583.
// A division with its top bit set counts ticks of a frame instead; 0xE728 gives the same result as
// 96, and so does 0, which could not be divided by.
TEST(SmfRead, DivisionsScaleEveryTime) {
    struct Case {
        unsigned division;
        std::uint32_t tick;  // of a note at file tick 48, lasting 48
    } const cases[] = {{96, 480}, {480, 96}, {960, 48}, {0xE728, 480}, {0, 480}, {1, 46080}, {7, 6583}};
    for (Case const& c : cases) {
        Bytes const events = hexBytes("30 90 3C 64 | 30 80 3C 00");
        SequenceFile const f = convert(smfHead(0, 1, c.division) + mtrk(events), SeqFormat::Midi);
        ASSERT_EQ(f.sequence.tracks.size(), 1u) << c.division;
        NoteEvent const& n = f.sequence.tracks[0].events[0];
        EXPECT_EQ(n.t, c.tick) << c.division;
        EXPECT_EQ(n.d, c.tick) << c.division;
    }
    // Ticks stop at 2^31 - 1, in the file and after scaling.
    Bytes const far = hexBytes("FF FF FF FF 7F 90 3C 64 | 8F FF FF FF 7F 80 3C 00");
    // Both deltas are five bytes long and exceed 31 bits, so on and off are held to the same last
    // tick and the length becomes 0. That tick lies over 559000 bars in, and the bar count stops
    // at 999.
    SequenceFile const f = convert(smfHead(0, 1, 96) + mtrk(far), SeqFormat::Midi);
    ASSERT_EQ(f.sequence.tracks.size(), 1u);
    EXPECT_EQ(f.sequence.tracks[0].events[0].t, 2147483647u);
    EXPECT_EQ(f.sequence.tracks[0].events[0].d, 0u);
    EXPECT_EQ(f.sequence.bars, 999);
}

// A 7/8 bar lasts 7 x 480 = 3360 ticks. The delta 85 20 is 5 x 128 + 32 = 672 file ticks, or 6720
// sequence ticks, exactly two such bars, so the change is stored at bar index 2. A note ending
// right on a bar line opens no new bar: 7680 gives 2 bars and 7690 gives 3. Even an empty length
// counts as one bar.
TEST(SmfRead, SignaturesMakeTheBars) {
    struct Case {
        char const* sigs;  // time-signature events of the first chunk, file ticks at 96
        std::uint32_t noteEnd;
        int bars;
        int num;
        int den;
        std::vector<SigChange> changes;
    } const cases[] = {
        // 7/8 at 0 and 4/4 at the third bar: 3360, 3360, then 3840.
        {"00 FF 58 04 07 03 18 08 | 85 20 FF 58 04 04 02 18 08", 7000, 3, 7, 8, {{2, 4, 4}}},
        {"", 7680, 2, 4, 4, {}},
        {"", 7690, 3, 4, 4, {}},
        {"", 0, 1, 4, 4, {}},
        {"00 FF 58 02 00 07", 100, 1, 1, 32, {}},  // 0 counts as 1, 2^7 is held to 2^6 and then to 32
        {"00 FF 58 01 03", 100, 1, 4, 4, {}},      // too short
    };
    for (Case const& c : cases) {
        Bytes const end = hexBytes("00 FF 2F 00");
        // The signatures sit in a chunk of their own without notes, which shows that they count
        // for the whole sequence and not just for the track beside them.
        Bytes sig = hexBytes(c.sigs) + end;
        // A note from 0 lasting noteEnd sequence ticks (file ticks of a tenth).
        std::uint32_t const d = c.noteEnd / 10;
        // The delta is written as two groups of 7 bits, the first with its top bit set: 769
        // becomes 86 01. Two groups reach 16383, well above the lengths in the table.
        Bytes note = hexBytes("00 90 3C 64");
        note = note + Bytes{static_cast<std::uint8_t>(0x80 | (d >> 7)), static_cast<std::uint8_t>(d & 0x7F)} +
               hexBytes("80 3C 00 00 FF 2F 00");
        if (d == 0)
            note = hexBytes("00 90 3C 64 00 80 3C 00 00 FF 2F 00");
        SequenceFile const f = convert(smfHead(1, 2, 96) + mtrk(sig) + mtrk(note), SeqFormat::Midi);
        EXPECT_EQ(f.sequence.bars, c.bars) << c.sigs << " " << c.noteEnd;
        EXPECT_EQ(f.sequence.num, c.num) << c.sigs;
        EXPECT_EQ(f.sequence.den, c.den) << c.sigs;
        EXPECT_EQ(f.sequence.tsig, c.changes) << c.sigs;
    }
}

// Damage costs only what comes after it in the chunk: the note read before the cut stays. A chunk
// length beyond the file is held to the bytes there are, while a header length beyond it leaves no
// place to look for chunks. In the case of chunk length 0 the header announces one chunk and two
// are found, so its count does not limit the search.
TEST(SmfRead, DamagedChunksEndEarlyAndNothingIsReadOutsideTheFile) {
    Bytes const notes = hexBytes("00 90 3C 64 | 10 80 3C 00");
    struct Case {
        char const* what;
        Bytes file;
        std::size_t tracks;  // chunks parsed
        std::size_t notes;   // of the first
    } const cases[] = {
        {"header length 0xFFFFFFFF", hexBytes("'MThd' FF FF FF FF 00 00 00 01 00 60") + mtrk(notes), 0, 0},
        {"header length 0: the first chunk at 8", hexBytes("'MThd' 00 00 00 00") + mtrk(notes), 1, 1},
        {"chunk length 0xFFFFFFFF", smfHead(0, 1, 96) + hexBytes("'MTrk' FF FF FF FF") + notes, 1, 1},
        {"chunk length 0", smfHead(0, 1, 96) + hexBytes("'MTrk' 00 00 00 00") + mtrk(notes), 2, 0},
        {"a chunk head cut", smfHead(0, 1, 96) + mtrk(notes) + hexBytes("'MTrk' 00 00"), 1, 1},
        {"no MTrk", smfHead(0, 1, 96) + hexBytes("'XFIH' 00 00 00 04 01 02 03 04"), 0, 0},
        {"a cut event", smfHead(0, 1, 96) + mtrk(notes + hexBytes("00 90 3C")), 1, 1},
        {"a cut delta", smfHead(0, 1, 96) + mtrk(notes + hexBytes("81 82")), 1, 1},
        {"a meta longer than its chunk", smfHead(0, 1, 96) + mtrk(notes + hexBytes("00 FF 01 7F 'abc'")), 1, 1},
        {"system exclusive past the chunk", smfHead(0, 1, 96) + mtrk(notes + hexBytes("00 F0 05 01 02")), 1, 1},
        {"data before any status", smfHead(0, 1, 96) + mtrk(hexBytes("00 3C 64 00") + notes), 1, 1},
        {"system bytes and exclusives", smfHead(0, 1, 96) + mtrk(hexBytes("00 F0 02 01 F7 00 F8 00 00 F2 05") + notes), 1, 1},
    };
    for (Case const& c : cases) {
        // The parser is called directly because the conversion drops chunks without notes, which
        // would hide the number of chunks found.
        SmfFile const smf = parseSmf(c.file);
        // This has to stop the test on a wrong count, as the next check reads the first track.
        ASSERT_EQ(smf.tracks.size(), c.tracks) << c.what;
        if (c.tracks > 0) {
            EXPECT_EQ(smf.tracks[0].notes.size(), c.notes) << c.what;
        }
    }
    SmfFile const meta = parseSmf(smfHead(0, 1, 96) + mtrk(notes + hexBytes("00 FF 01 7F 'abc'")));
    EXPECT_EQ(meta.tracks[0].texts, std::vector<std::string>{"abc"});  // cut at the chunk's end
    // Here the file ends inside the length field of the header.
    EXPECT_TRUE(parseSmf(hexBytes("'MThd' 00 00")).tracks.empty());
}

// A .sxq chunk's track settings payload for track `number` with the program name.
Bytes trackSettings(int number, char const* port, int channel, int mute, std::string const& program) {
    // Strings are stored as one length byte and then the characters, without a closing zero, so a
    // string here may have 255 characters at most.
    auto counted = [](std::string const& s) { return Bytes{static_cast<std::uint8_t>(s.size())} + Bytes(s.begin(), s.end()); };
    // Fields follow each other without offsets, so the strings decide where later bytes lie. The
    // mute byte stands 11 bytes before the length byte of the program name, a fixed distance only
    // when measured back from that name.
    Bytes const p = hexBytes("10 02") + Bytes{static_cast<std::uint8_t>(number)} +
                    hexBytes("00 00 09 'All Ports' 00 05 'Linux' 00 01") + counted(port) + hexBytes("00 05 'Linux'") +
                    Bytes{static_cast<std::uint8_t>(channel)} +
                    hexBytes("02 0A '2147483647' FF 00 7F 80 31*128 11 30*17") +
                    Bytes{static_cast<std::uint8_t>(mute)} + hexBytes("00 64 00 00 00 00 00 10 7F 40") + counted(program);
    // The length also covers the 47 61 in front of the payload. The run of 128 equal bytes alone
    // is more than a single 7-bit group can count, hence the two groups.
    std::size_t const n = p.size() + 2;
    return hexBytes("00 FF 7F") + Bytes{static_cast<std::uint8_t>(0x80 | (n >> 7)), static_cast<std::uint8_t>(n & 0x7F)} +
           hexBytes("47 61") + p;
}

Bytes sxqConductor(char const* settings) {
    // The settings have to be exactly 12 bytes: the length 0F covers them and 47 61 00. With fewer
    // bytes the payload would swallow the start of the end event behind it. The name carries a
    // zero byte at its end, which must not show up in the sequence name.
    return hexBytes("00 FF 7F 13 47 61 0A 00 06 00*14 | 00 FF 03 05 'Beat' 00 | 00 FF 7F 0F 47 61 00") +
           hexBytes(settings) + hexBytes("00 FF 2F 00");
}

TEST(SmfRead, SxqTracksSettingsAndPlaceholders) {
    // 6 bars, loop from bar 2 to bar 5 (stored plus one), loop on.
    Bytes const conductor = sxqConductor("00 06 00 03 00 06 00 01 00 00 00 00");
    // The settings give this chunk the track number 3 although it is the second in the file. In
    // the note payload 24 is key 36, 64 is velocity 100, and 00 50 are the low and high 7 bits of
    // the tune, 80 x 128 = 10240. The length is 30, or 48 ticks; 02 is one less than the ratchet,
    // and 32 is the probability 50.
    Bytes const third = trackSettings(3, "USB MIDI Port", 9, 7, "Drums") +
                        hexBytes("00 FF 03 04 'Kick' | 00 FF 7F 14 47 61 11 02 24 64 00 01 00 50 30 00 00 00 00 00 00 00 02 32 |"
                                 "00 FF 2F 00");
    Bytes const emptyProgram = trackSettings(4, "<none>", 20, 7, "") + hexBytes("00 FF 2F 00");
    // This chunk holds neither track settings nor notes, so it must not add a track.
    Bytes const names = hexBytes("00 FF 7F 0B 47 61 13 07 'Drums' 00 00 | 00 FF 2F 00");
    // At 960 ticks a quarter the file counts as the sequence does, so the note length of 48 passes
    // through unscaled.
    Bytes const file = smfHead(1, 4, 960) + mtrk(conductor) + mtrk(third) + mtrk(emptyProgram) + mtrk(names);
    SequenceFile const f = convert(file, SeqFormat::Sxq);
    Sequence const& s = f.sequence;
    EXPECT_EQ(s.name, "Beat");
    EXPECT_EQ(s.bars, 6);
    EXPECT_TRUE(s.loop);
    EXPECT_EQ(s.loopStart, 2u);
    EXPECT_EQ(s.loopEnd, 5u);
    // Tracks are placed by the number in their settings, counted from 0, and the gap below number
    // 3 is filled so that positions stay right.
    ASSERT_EQ(s.tracks.size(), 5u);  // three placeholders, then tracks 3 and 4
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.tracks[static_cast<std::size_t>(i)].name, numberedName("Track", i + 1));
        EXPECT_TRUE(s.tracks[static_cast<std::size_t>(i)].events.empty());
    }
    Track const& kick = s.tracks[3];
    EXPECT_EQ(kick.name, "Kick");
    EXPECT_TRUE(kick.mute);
    // The channel byte counts from 0, so the stored 9 is channel 10.
    EXPECT_EQ(kick.midiCh, 10);
    EXPECT_EQ(kick.midiPort, 2);
    ASSERT_EQ(kick.events.size(), 1u);
    NoteEvent const& n = kick.events[0];
    EXPECT_EQ(n.n, 36);
    EXPECT_EQ(n.v, 100);
    EXPECT_EQ(n.d, 48u);
    // That comes to 300 cents, and the event holds semitones.
    EXPECT_FLOAT_EQ(n.tu, 3.0f);  // 14-bit 10240: (10240 - 8192) x 1200 / 8192 cents
    EXPECT_EQ(n.ra, 3);
    EXPECT_EQ(n.pr, 50);
    Track const& none = s.tracks[4];
    EXPECT_FALSE(none.mute);  // no program name: the mute cannot be found
    EXPECT_EQ(none.midiPort, -1);
    EXPECT_EQ(none.midiCh, 1);  // channel byte 20 is none
    // The parallel lists get entries for the placeholders too; otherwise "Drums" would land on the
    // first track instead of the fourth.
    EXPECT_EQ(f.trackPrograms, (std::vector<std::string>{"", "", "", "Drums", ""}));
    EXPECT_EQ(f.trackDrums, std::vector<std::int32_t>(5, -1));
}

// The start is held to bars 0 to 5 first; then an end that is not after it, or lies past the bars,
// becomes 6. For 07 00 03 00 the start is 7 - 1 = 6, held to 5, and the end 3 - 1 = 2 lies before
// it, so 6. The loop range is kept even when the flag is off.
TEST(SmfRead, SxqLoopBarsAreHeldToTheSequence) {
    struct Case {
        char const* stored;  // loop start + 1 and loop end + 1 (two 7-bit pairs each), the flag
        bool loop;
        unsigned start;
        unsigned end;  // of 6 bars
    } const cases[] = {
        {"03 00 06 00 01", true, 2, 5},
        {"01 00 01 00 01", true, 0, 6},  // start and end at bar 0: no empty loop, to the end
        {"00 00 01 00 01", true, 0, 6},  // a start before bar 0 is held to it, and the end to the bar count
        {"07 00 03 00 00", false, 5, 6},
        {"02 00 07 00 01", true, 1, 6},
        {"00 00 00 00 01", true, 0, 6},
        {"00 01 00 01 01", true, 5, 6},  // 128 and 127 from the high groups
    };
    for (Case const& c : cases) {
        // Five stored bytes between three and four fixed ones make up the 12 that sxqConductor
        // needs.
        Bytes const conductor = sxqConductor((std::string("00 06 00 ") + c.stored + " 00 00 00 00").c_str());
        SequenceFile const f = convert(smfHead(1, 1, 960) + mtrk(conductor), SeqFormat::Sxq);
        EXPECT_EQ(f.sequence.bars, 6) << c.stored;
        EXPECT_EQ(f.sequence.loop, c.loop) << c.stored;
        EXPECT_EQ(f.sequence.loopStart, c.start) << c.stored;
        EXPECT_EQ(f.sequence.loopEnd, c.end) << c.stored;
        EXPECT_TRUE(f.sequence.tracks.empty());
    }
}

// The first payload has 15 bytes and is a note, the second has 14 and is kept as data instead. Its
// 12 stored bytes are those after 47 61. Payloads that start with other bytes, or have nothing
// after 47 61, are not kept.
TEST(SmfRead, MakerPayloadsByKindAndSize) {
    Bytes const t = hexBytes(
        "00 FF 7F 0F 47 61 11 01 3C 50 00 00 00 00 7F 7F 7F 7F 7F |"   // version 1: no ratchet, length masked
        "00 FF 7F 0E 47 61 11 02 3D 50 00 00 00 00 01 00 00 00 |"      // too short for a note: a payload
        "00 FF 7F 13 47 61 11 02 3E 00 00 00 00 00 01 00 00 00 00 00 00 00 00 |"  // velocity 0: nothing
        "00 FF 7F 14 47 61 11 02 3F C8 00 01 00 40 01 00 00 00 00 00 00 00 0F FF |"   // tune 8192 is none
        "00 FF 7F 05 'MSpt' 02 | 00 FF 7F 05 'MSpt' 04 |"
        "00 FF 7F 02 47 61 | 00 FF 7F 03 47 62 14");
    SmfFile const smf = parseSmf(smfHead(0, 1, 960) + mtrk(t));
    ASSERT_EQ(smf.tracks.size(), 1u);
    SmfTrack const& tr = smf.tracks[0];
    // The second MSpt entry, with 4, does not replace the port.
    EXPECT_EQ(tr.port, 2);
    ASSERT_EQ(tr.notes.size(), 2u);
    EXPECT_EQ(tr.notes[0].note, 60);
    EXPECT_EQ(tr.notes[0].length, 0xFFFFFFFFu);  // 35 bits of groups, 32 kept
    EXPECT_EQ(tr.notes[0].ratchet, 1);
    EXPECT_EQ(tr.notes[0].probability, 100);
    EXPECT_EQ(tr.notes[1].note, 63);
    EXPECT_EQ(tr.notes[1].velocity, 200);
    EXPECT_FLOAT_EQ(tr.notes[1].tune, -1000.0f);
    // The stored 0F would be 16 ratchets and FF a probability of 255; they are held to 8 and 100
    // while parsing.
    EXPECT_EQ(tr.notes[1].ratchet, 8);
    EXPECT_EQ(tr.notes[1].probability, 100);
    ASSERT_EQ(tr.payloads.size(), 1u);
    EXPECT_EQ(tr.payloads[0].size(), 12u);

    // The parser hands on velocity and length as they were stored; the conversion is what limits
    // them. So 200 is still 200 above and 127 here, and the length drops from 32 bits to 31.
    SequenceFile const f = convert(smfHead(0, 1, 960) + mtrk(t), SeqFormat::Midi);
    ASSERT_EQ(f.sequence.tracks.size(), 1u);
    EXPECT_EQ(f.sequence.tracks[0].events[1].v, 127);  // held to the velocity range
    EXPECT_EQ(f.sequence.tracks[0].events[0].d, 2147483647u);
}

// START and END are bars counted from 0, with the end exclusive, and the word END stands for the
// bar count. A start past the last bar is held to it, so 12 becomes 7. A text cut off before its
// fields loses the range as well as the loop.
TEST(SmfRead, Mpc2000xlNamesLoopsAndTrackData) {
    struct Case {
        char const* loop;
        bool on;
        unsigned start;
        unsigned end;  // of an 8-bar sequence
    } const cases[] = {
        {"LOOP=OFF START=002 END=END TEMPO=ON ", false, 2, 8},
        {"LOOP=ON  START=002 END=6 TEMPO=ON ", true, 2, 6},
        {"LOOP=ON  START=007 END=6 TEMPO=ON ", true, 7, 8},   // an end before the start: the end
        {"LOOP=ON  START=012 END=9 TEMPO=ON ", true, 7, 8},   // past the bars
        {"LOOP=OF", false, 0, 8},
    };
    for (Case const& c : cases) {
        std::string const loop = c.loop;
        // The notes end within the first bar, so the 8 bars come from the end event of this chunk:
        // 98 00 is 24 x 128 = 3072 file ticks, or 30720 sequence ticks, which is 8 x 3840.
        Bytes const conductor = hexBytes("00 FF 03 20 'MPC2000XL 1.00    Groove  ' 00 '     ' 00 FF 01") +
                                Bytes{static_cast<std::uint8_t>(loop.size())} + Bytes(loop.begin(), loop.end()) +
                                hexBytes("00 FF 58 04 04 02 18 08 | 00 FF 51 03 07 A1 20 | 98 00 FF 2F 00");  // 8 bars
        // The variable is named after its first TRACK DATA text, whose 40 has bit 7 clear. The
        // second text has E1 and wins, so this track ends up not muted.
        Bytes const muted = hexBytes(
            "00 FF 03 10 'Snare           ' | 00 FF 01 20 'TRACK DATA:0040006403  000205   ' |"
            "00 FF 01 20 'TRACK DATA:00E1006403  000305   ' |"  // the last one counts
            "00 91 25 64 | 01 91 25 00 | 00 B1 07 64 | 00 FF 2F 00");
        // The cut text comes last but is skipped, so the complete one before it still counts. The
        // name is all blanks and therefore gives way to a numbered one.
        Bytes const open = hexBytes(
            "00 FF 03 10 '                ' | 00 FF 01 20 'TRACK DATA:01C0006403  000107   ' |"
            "00 FF 01 1A 'TRACK DATA:01C0006403  000' |"  // too short
            "00 90 24 64 | 01 90 24 00 | 00 FF 2F 00");
        Bytes const data = hexBytes("00 FF 03 04 'Data' | 00 FF 01 20 'TRACK DATA:0240006403  0007' 00 00 00 00 00 |"
                                    "00 90 24 64 | 01 90 24 00 | 00 FF 2F 00");
        SequenceFile const f =
            convert(smfHead(1, 4, 96) + mtrk(conductor) + mtrk(muted) + mtrk(open) + mtrk(data), SeqFormat::Mpc2000xlMid);
        Sequence const& s = f.sequence;
        EXPECT_EQ(s.name, "Groove");  // from the 17th byte, up to the zero byte, trimmed
        EXPECT_EQ(s.bars, 8) << c.loop;
        EXPECT_EQ(s.loop, c.on) << c.loop;
        EXPECT_EQ(s.loopStart, c.start) << c.loop;
        EXPECT_EQ(s.loopEnd, c.end) << c.loop;
        EXPECT_DOUBLE_EQ(s.bpm, 120.0);
        ASSERT_EQ(s.tracks.size(), 3u);
        EXPECT_EQ(s.tracks[0].name, "Snare");
        EXPECT_FALSE(s.tracks[0].mute);  // E1: bit 7 set
        EXPECT_TRUE(s.tracks[0].automation.empty());
        EXPECT_EQ(s.tracks[1].name, "Track 02");
        EXPECT_FALSE(s.tracks[1].mute);
        // Its byte is 40 with bit 7 clear, and a clear bit means muted.
        EXPECT_TRUE(s.tracks[2].mute);
        EXPECT_EQ(f.trackChannels, (std::vector<std::int32_t>{2, 0, 0}));
        // The drum is the second pair of digits after the blanks: 000305 gives 3, 000107 gives 1
        // and 0007 gives 07.
        EXPECT_EQ(f.trackDrums, (std::vector<std::int32_t>{3, 1, -1}));  // 07 is no drum
    }
}

}  // namespace
}  // namespace orvl
