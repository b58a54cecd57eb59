// The front door for sequence files: telling a file's format from its
// content, the read messages, safe writes, and what each format brings back
// through a write and a read.

#include "files/legacy/SequenceDispatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "TempRoots.h"
#include "files/legacy/SeqFixture.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::hexBytes;
using test::mtrk;
using test::operator+;
using test::smfHead;
using test::TempDir;

// Writes sequence files byte by byte or through writeSequenceFile, reads them back with
// readSequenceFile and compares the result. The helpers here build small files by hand for the
// tests of format detection. Saved builds one project and sequence for the round trips, and each
// of those tests expects just what its format can carry, with notes, times and names changed where
// the format changes them. The last test looks at the disk instead: a failed write must leave no
// temporary file and must not harm what was there.
Bytes withAt(std::size_t size, std::size_t at, char const* text, Bytes head = {}) {
    Bytes b(size, 0);
    // Neither copy checks bounds: size must cover the head as well as at plus the length of text.
    // The text goes in second and without its closing zero.
    std::copy(head.begin(), head.end(), b.begin());
    std::memcpy(b.data() + at, text, std::strlen(text));
    return b;
}

// An MPC3000 block of nothing but its header: name, 1 bar, 120 BPM.
Bytes mpc3000(char const* name) {
    Bytes b = hexBytes("03 03") + Bytes(337, 0);
    // The name takes 16 bytes, filled up with spaces. The offsets count from after the two leading
    // 03 bytes, hence the 2 + in each index.
    for (std::size_t i = 0; i < 16; ++i)
        b[2 + 9 + i] = static_cast<std::uint8_t>(i < std::strlen(name) ? name[i] : ' ');
    b[2 + 29] = 1;
    // The tempo is held in tenths: 1200 is 120 BPM.
    test::put16(b, 2 + 35, 1200);
    return b;
}

TEST(SequenceDispatch, TellsTheFormatFromTheContent) {
    TempDir dir;
    // Note 60 on at velocity 100, off 0x60 = 96 ticks later, then the end of the track. At the
    // division of 96 used below that is one quarter note.
    Bytes const note = hexBytes("00 90 3C 64 | 60 80 3C 00 | 00 FF 2F 00");
    // The track name 'MPC2000' marks a file as Mpc2000xlMid. One character less, as in the next
    // line, and it is plain MIDI.
    Bytes const named7 = hexBytes("00 FF 03 07 'MPC2000' 00 FF 2F 00");
    Bytes const named6 = hexBytes("00 FF 03 06 'MPC200' 00 FF 2F 00");
    // A sequencer-specific event. With these four data bytes the file counts as Sxq even though
    // its track is also named 'MPC2000'.
    Bytes const maker = hexBytes("00 FF 7F 04 47 61 10 02 | 00 FF 2F 00");
    Bytes mpc1000(7184, 0);
    // Exactly the 16 characters of the text, without a closing zero.
    std::memcpy(mpc1000.data() + 4, "MPC1000 SEQ 1.00", 16);
    mpc1000[28] = 1;
    // A format can be set although ok is false: the file was recognised but cut short. The MPC1000
    // text counts only from 20 bytes on, so the 19-byte file is unknown, or an MPC3000 one if it
    // starts with 03 03. head.mid has 13 bytes, one short of a full MIDI head.
    struct Case {
        char const* name;
        Bytes bytes;
        bool ok;
        char const* error;
        SeqFormat format;
        char const* sequenceName;
    } const cases[] = {
        {"one.seq", {3}, false, "not a sequence file this MPC knows", SeqFormat::None, ""},
        {"two.seq", {3, 3}, false, "MPC3000 sequence is cut short", SeqFormat::Mpc3000Seq, ""},
        {"nineteen.seq", withAt(19, 4, "MPC1000 SEQ"), false, "not a sequence file this MPC knows", SeqFormat::None, ""},
        {"nineteen3.seq", withAt(19, 4, "MPC1000 SEQ", {3, 3}), false, "MPC3000 sequence is cut short",
         SeqFormat::Mpc3000Seq, ""},
        {"twenty.seq", withAt(20, 4, "MPC1000 SEQ"), false, "MPC1000 sequence is cut short", SeqFormat::Mpc1000Seq, ""},
        {"head.mid", hexBytes("'MThd' 00 00 00 06 00 00 00 01 00"), false, "not a sequence file this MPC knows",
         SeqFormat::None, ""},
        {"notrack.mid", smfHead(0, 0, 96), false, "not a sequence file this MPC knows", SeqFormat::None, ""},
        {"xl.mid", smfHead(1, 2, 96) + mtrk(named7) + mtrk(note), true, "", SeqFormat::Mpc2000xlMid, "xl"},
        {"plain.mid", smfHead(1, 2, 96) + mtrk(named6) + mtrk(note), true, "", SeqFormat::Midi, "MPC200"},
        {"maker.mid", smfHead(1, 2, 96) + mtrk(named7 + maker) + mtrk(note), true, "", SeqFormat::Sxq, "MPC2000"},
        {"BEAT 1.SEQ", mpc3000(""), true, "", SeqFormat::Mpc3000Seq, "BEAT 1"},
        {"named.SEQ", mpc3000("  Verse"), true, "", SeqFormat::Mpc3000Seq, "Verse"},
        {"Groove.mid", mpc1000, true, "", SeqFormat::Mpc1000Seq, "Groove"},  // the name plays no part
        {".hidden", mpc1000, true, "", SeqFormat::Mpc1000Seq, ".hidden"},
        {"text.sxq", Bytes(100, 'x'), false, "not a sequence file this MPC knows", SeqFormat::None, ""},
    };
    for (Case const& c : cases) {
        test::writeBytes(dir / c.name, c.bytes);
        SequenceFile const f = readSequenceFile((dir / c.name).string());
        EXPECT_EQ(f.ok, c.ok) << c.name;
        EXPECT_EQ(f.error, c.error) << c.name;
        EXPECT_EQ(f.format, c.format) << c.name;
        EXPECT_EQ(f.fromMpc, c.format == SeqFormat::Sxq || c.format == SeqFormat::Mpc2000xlMid) << c.name;
        if (c.ok) {
            // The file name stands in where the content gives no name, without its extension. In
            // xl.mid the text 'MPC2000' serves as the mark and not as a name, so the result is
            // "xl"; in the Sxq case the same text is the name.
            EXPECT_EQ(f.sequence.name, c.sequenceName) << c.name;
        }
    }
}

TEST(SequenceDispatch, FilesThatCannotBeRead) {
    TempDir dir;
    test::writeBytes(dir / "empty.mid", {});
    test::writeBytes(dir / "huge.mid", smfHead(0, 1, 96));
    // 67,108,864 bytes is 64 MiB. The file starts with a complete MIDI head, yet it is reported as
    // unreadable and not as an unknown format.
    fs::resize_file(dir / "huge.mid", 67108864);  // sparse
    fs::create_directory(dir / "folder.mid");
    for (char const* name : {"missing.mid", "empty.mid", "huge.mid", "folder.mid"}) {
        SequenceFile const f = readSequenceFile((dir / name).string());
        EXPECT_FALSE(f.ok) << name;
        EXPECT_EQ(f.error, "the file could not be read") << name;
        EXPECT_EQ(f.format, SeqFormat::None) << name;
    }
}

// A project with a drum kit and a keygroup program and one sequence on them.
struct Saved {
    Project project;
    // Points into project above, so a copied Saved would still point at the sequence of the one it
    // was copied from.
    Sequence* seq;
    Saved() {
        project.bpm = 100;
        Program& kit = project.addProgram("Kit", ProgramType::Drum);
        std::uint32_t const keys = project.addProgram("Keys", ProgramType::Keygroup).id;
        seq = &project.addSequence("Verse");
        seq->bars = 4;
        seq->tsig = {{2, 3, 4}};
        // Differs from the project's 100 BPM, so a round trip that picked up the project's tempo
        // would be noticed.
        seq->bpm = 128;
        seq->loop = false;
        seq->loopStart = 1;
        seq->loopEnd = 3;
        // 128 BPM is exactly 468,750 microseconds per quarter note, the unit of a MIDI tempo
        // event. 140 and 90.5 BPM give 428,571.4 and 662,983.4, so these two test the rounding as
        // well.
        seq->tempo = {{1920, 140, {}}, {7680, 90.5, {}}};
        Track drums;
        drums.name = "Drums";
        drums.program = kit.id;
        drums.mute = true;
        drums.midiCh = 10;
        drums.midiPort = 2;
        // Only this note gets values for tu, ra and pr; the others keep the defaults. A reader
        // that mixed them up between notes would fail.
        NoteEvent hit = test::note(0, 0, 120, 240);
        hit.tu = 1.26f;
        hit.ra = 4;
        hit.pr = 70;
        // The events of a drum track hold pad numbers from 0; 63 is the highest pad used.
        drums.events = {hit, test::note(960, 5, 90, 100), test::note(965, 63, 1, 5)};
        drums.automation = {test::autoEvent(0, 1, -1, 7, 0.5f), test::autoEvent(480, 2, -1, 10, 0.25f),
                            test::autoEvent(960, 1, 5, 0x2003, 1.0f)};
        Track lead;
        lead.name = "Lead";
        lead.type = 1;
        lead.program = keys;
        lead.midiPort = 3;
        lead.midiCh = 3;
        lead.events = {test::note(480, 60, 100, 480)};
        seq->tracks = {drums, lead};
    }
};

// Bars, signatures, tempos and loop come back from both MIDI-based formats.
void expectTheSequencesOwn(Sequence const& r, Sequence const& s) {
    EXPECT_EQ(r.bars, s.bars);
    EXPECT_EQ(r.tsig, s.tsig);
    EXPECT_DOUBLE_EQ(r.bpm, s.bpm);
    EXPECT_EQ(std::vector<TempoChange>(r.tempo.begin(), r.tempo.end()),
              std::vector<TempoChange>(s.tempo.begin(), s.tempo.end()));
    EXPECT_EQ(r.loop, s.loop);
    EXPECT_EQ(r.loopStart, s.loopStart);
    EXPECT_EQ(r.loopEnd, s.loopEnd);
}

TEST(SequenceDispatch, AnSxqBringsBackWhatItCarries) {
    TempDir dir;
    Saved s;
    std::string const path = (dir / "Verse.sxq").string();
    SeqSaveResult const w = writeSequenceFile(s.project, *s.seq, path, SeqFormat::Sxq);
    ASSERT_TRUE(w.ok) << w.message;
    EXPECT_EQ(w.notesLeftOut, 0);
    SequenceFile const f = readSequenceFile(path);
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_EQ(f.format, SeqFormat::Sxq);
    EXPECT_TRUE(f.fromMpc);
    Sequence const& r = f.sequence;
    EXPECT_EQ(r.name, "Verse");
    expectTheSequencesOwn(r, *s.seq);
    ASSERT_EQ(r.tracks.size(), 2u);
    // Programs come back by name, in track order, and not by the ids they had in the saved
    // project.
    EXPECT_EQ(f.trackPrograms, (std::vector<std::string>{"Kit", "Keys"}));
    EXPECT_EQ(f.trackPads, (std::vector<bool>{false, false}));  // note numbers, mapped when adopted

    Track const& d = r.tracks[0];
    EXPECT_EQ(d.name, "Drums");
    EXPECT_TRUE(d.mute);
    EXPECT_EQ(d.midiCh, 10);
    EXPECT_EQ(d.midiPort, 2);
    ASSERT_EQ(d.events.size(), 3u);
    NoteEvent want = test::note(0, 36, 120, 240);  // pad 0 of the kit is note 36
    want.tu = 1.26f;
    want.ra = 4;
    want.pr = 70;
    EXPECT_EQ(d.events[0], want);
    // Pads are written as notes from 36 up: pad 5 becomes 36 + 5 = 41, and pad 63 below becomes
    // 99.
    EXPECT_EQ(d.events[1], test::note(960, 41, 90, 100));
    EXPECT_EQ(d.events[2], test::note(965, 99, 1, 5));
    ASSERT_EQ(d.automation.size(), 3u);
    // The value went through seven bits: 0.5 * 127 = 63.5 is stored as 64 and comes back as 64 /
    // 127, about 0.504.
    EXPECT_EQ(d.automation[0], test::autoEvent(0, 1, -1, 7, 64 / 127.0f));
    // Seven bits could not give 0.25 back, as 32 / 127 is about 0.252. Events of this type are
    // therefore carried more finely.
    EXPECT_EQ(d.automation[1], test::autoEvent(480, 2, -1, 10, 0.25f));
    EXPECT_EQ(d.automation[2], test::autoEvent(960, 1, 5, 0x2003, 1.0f));  // a pad target keeps its pad

    Track const& l = r.tracks[1];
    EXPECT_EQ(l.name, "Lead");
    EXPECT_EQ(l.type, 0);  // set again from the program when adopted
    EXPECT_EQ(l.midiPort, 3);
    EXPECT_EQ(l.midiCh, 3);
    EXPECT_EQ(l.events.size(), 1u);
    // Notes of the keygroup track are note numbers already and come back without the shift of 36.
    EXPECT_EQ(l.events[0], test::note(480, 60, 100, 480));
}

TEST(SequenceDispatch, AnMpc2000xlMidBringsBackWhatItCarries) {
    TempDir dir;
    Saved s;
    s.seq->name = "A sequence name of 20";
    // Chosen for what the format loses: tick 963 and length 104 come back as 960 and 100, and 64
    // is one past the last pad, so that note is left out and counted.
    s.seq->tracks[0].events = {test::note(0, 0, 120, 240), test::note(963, 5, 90, 104), test::note(0, 64, 100, 10)};
    std::string const path = (dir / "VERSE.MID").string();
    SeqSaveResult const w = writeSequenceFile(s.project, *s.seq, path, SeqFormat::Mpc2000xlMid);
    ASSERT_TRUE(w.ok) << w.message;
    EXPECT_EQ(w.notesLeftOut, 1);  // pad 64
    SequenceFile const f = readSequenceFile(path);
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_EQ(f.format, SeqFormat::Mpc2000xlMid);
    Sequence const& r = f.sequence;
    // The first 16 bytes end in a space, so 15 characters remain after trimming.
    EXPECT_EQ(r.name, "A sequence name");  // 16 bytes, trimmed
    expectTheSequencesOwn(r, *s.seq);
    ASSERT_EQ(r.tracks.size(), 2u);
    EXPECT_EQ(r.tracks[0].name, "Drums");
    EXPECT_TRUE(r.tracks[0].mute);
    EXPECT_FALSE(r.tracks[1].mute);
    EXPECT_EQ(f.trackDrums, (std::vector<std::int32_t>{1, 1}));
    // The channels 10 and 3 set in Saved do not come back; both tracks report 0, and the program
    // names below are empty.
    EXPECT_EQ(f.trackChannels, (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(f.trackPrograms, (std::vector<std::string>{"", ""}));
    // Times by tens, the machine's notes for the pads, the tune and the rest not carried.
    std::vector<NoteEvent> const want = {test::note(0, 37, 120, 240), test::note(960, 38, 90, 100)};
    EXPECT_EQ(std::vector<NoteEvent>(r.tracks[0].events.begin(), r.tracks[0].events.end()), want);
    EXPECT_TRUE(r.tracks[0].automation.empty());
    EXPECT_EQ(r.tracks[1].events[0], test::note(480, 60, 100, 480));
}

// This format gives its sequence the file's name, so "Beat 2" comes back and not "Verse". The
// names of the programs are kept.
TEST(SequenceDispatch, AnMpc1000SeqThroughTheFrontDoor) {
    TempDir dir;
    Saved s;
    std::string const path = (dir / "Beat 2.SEQ").string();
    SeqSaveResult const w = writeSequenceFile(s.project, *s.seq, path, SeqFormat::Mpc1000Seq);
    ASSERT_TRUE(w.ok) << w.message;
    SequenceFile const f = readSequenceFile(path);
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_EQ(f.format, SeqFormat::Mpc1000Seq);
    EXPECT_FALSE(f.fromMpc);
    EXPECT_EQ(f.sequence.name, "Beat 2");
    EXPECT_EQ(f.trackPrograms, (std::vector<std::string>{"Kit", "Keys"}));
    ASSERT_EQ(f.sequence.tracks.size(), 2u);
    // Pads stay pad numbers here, without the shift to note numbers that an Sxq makes.
    EXPECT_EQ(f.sequence.tracks[0].events[1].n, 5);
    // A note of the keygroup track comes back with bit 0x4000 set: 16,384 + 60 = 16,444. That
    // keeps note 60 apart from a pad number.
    EXPECT_EQ(f.sequence.tracks[1].events[0].n, 0x4000 | 60);
}

// The writer fills a file named after the target plus ".part" and then renames it. The cases below
// block each of these steps in turn and check what is left on disk.
TEST(SequenceDispatch, WritesSafelyOrNotAtAll) {
    TempDir dir;
    Saved s;
    // Formats that cannot be written make no file.
    for (SeqFormat format : {SeqFormat::Midi, SeqFormat::Mpc3000Seq, SeqFormat::None, static_cast<SeqFormat>(9)}) {
        std::string const path = (dir / "none.mid").string();
        SeqSaveResult const r = writeSequenceFile(s.project, *s.seq, path, format);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, "no such format");
        EXPECT_FALSE(fs::exists(path));
        EXPECT_FALSE(fs::exists(path + ".part"));
    }
    // A file there is replaced.
    std::string const kept = (dir / "Kept.SEQ").string();
    test::writeBytes(kept, {1, 2, 3});
    EXPECT_TRUE(writeSequenceFile(s.project, *s.seq, kept, SeqFormat::Mpc1000Seq).ok);
    // The three bytes put there before are no sequence file, so being recognised now shows that
    // the new content took their place.
    EXPECT_EQ(readSequenceFile(kept).format, SeqFormat::Mpc1000Seq);
    EXPECT_FALSE(fs::exists(kept + ".part"));

    // A folder at the target: the rename fails, the folder stays, no temporary is left.
    fs::create_directory(dir / "Folder.sxq");
    SeqSaveResult r = writeSequenceFile(s.project, *s.seq, (dir / "Folder.sxq").string(), SeqFormat::Sxq);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "the file could not be written");
    EXPECT_TRUE(fs::is_directory(dir / "Folder.sxq"));
    EXPECT_FALSE(fs::exists(dir / "Folder.sxq.part"));

    // The temporary cannot be made: the old file is untouched.
    std::string const old = (dir / "Old.MID").string();
    test::writeBytes(old, {9, 9});
    // A folder under the temporary's name stops the writer before it gets to the target.
    fs::create_directory(old + ".part");
    r = writeSequenceFile(s.project, *s.seq, old, SeqFormat::Mpc2000xlMid);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "the file could not be written");
    EXPECT_EQ(test::bytesOf(old), (Bytes{9, 9}));
    // The folder "gone" does not exist, and the writer fails instead of making it.
    EXPECT_FALSE(writeSequenceFile(s.project, *s.seq, (dir / "gone/x.sxq").string(), SeqFormat::Sxq).ok);

    // The project and sequence are not changed.
    Saved fresh;
    // Saved is built with the same values each time, so a second one serves as the copy from
    // before the writes.
    EXPECT_EQ(*s.seq, *fresh.seq);
}

}  // namespace
}  // namespace orvl
