// The MIDI-file writing layer and the .sxq writer, against bytes written out
// by hand from the format's tables.

#include "files/legacy/SxqWrite.h"

#include <gtest/gtest.h>

#include "files/legacy/SeqFixture.h"
#include "files/legacy/SmfWrite.h"

namespace orvl {
namespace {

using test::Bytes;
using test::hexBytes;
using test::operator+;

TEST(SmfWrite, TempoMetaHoldsTheTempoTo20To999) {
    struct Case {
        double bpm;
        char const* bytes;
    } const cases[] = {
        {120, "FF 51 03 07 A1 20"},
        {10, "FF 51 03 2D C6 C0"},    // as 20: 3,000,000 us
        {1200, "FF 51 03 00 EA 9C"},  // as 999: 60,060 us
        {90, "FF 51 03 0A 2C 2B"},    // 666,666.7 rounds up
    };
    for (Case const& c : cases)
        EXPECT_BYTES(smfTempo(c.bpm), hexBytes(c.bytes)) << c.bpm;
}

TEST(SmfWrite, ChunksSortByTickThenOrderAndEndAtTheEndTick) {
    std::vector<SmfOutEvent> events{
        {200, {0x90, 60, 100}, 5},
        {0, {0xC0, 1}, 2},
        {200, {0x90, 60, 0}, -1},  // comes before the note-on of the same tick
        {0, {0xB0, 7, 90}, 1},
        {0x0FFFFFFF + 200, {0xFE}, 0},
    };
    Bytes const chunk = smfTrackChunk(events, 0);
    EXPECT_BYTES(chunk, hexBytes("'MTrk' 00 00 00 19 | 00 B0 07 5A | 00 C0 01 | 81 48 90 3C 00 | 00 90 3C 64 |"
                                 "FF FF FF 7F FE | 00 FF 2F 00"));
    // An end tick past the last event pushes the end of track out; none gives one event.
    EXPECT_BYTES(smfTrackChunk({{10, {0xFE}, 0}}, 0xFFFFFFFF),
                 hexBytes("'MTrk' 00 00 00 0A | 0A FE | 8F FF FF FF 75 FF 2F 00"));
    EXPECT_BYTES(smfTrackChunk({}, 0), hexBytes("'MTrk' 00 00 00 04 00 FF 2F 00"));
    EXPECT_BYTES(smfFile({hexBytes("'MTrk' 00 00 00 00")}, 96),
                 hexBytes("'MThd' 00 00 00 06 00 01 00 01 00 60 'MTrk' 00 00 00 00"));
    EXPECT_BYTES(smfMeta(1, Bytes(128, 'x')), hexBytes("FF 01 81 00") + Bytes(128, 'x'));
    EXPECT_BYTES(smfMakerMeta(0x13, {1, 2}), hexBytes("FF 7F 05 47 61 13 01 02"));
    EXPECT_BYTES(smfTextMeta(4, "ab", 2), hexBytes("FF 04 02 'ab'"));
}

TEST(SmfWrite, OutNoteByProgramAndTrackType) {
    Project p;
    Program& drum = p.addProgram("Kit", ProgramType::Drum);
    drum.padNotes[5] = 50;
    std::uint32_t const kit = drum.id;
    std::uint32_t const keys = p.addProgram("Keys", ProgramType::Keygroup).id;
    std::uint32_t const midi = p.addProgram("Out", ProgramType::Midi).id;
    std::uint32_t const plugin = p.addProgram("Synth", ProgramType::Plugin).id;
    std::uint32_t const clip = p.addProgram("Clip", ProgramType::Clip).id;
    struct Case {
        std::uint32_t program;  // 0: none
        int trackType;
        int value;
        int want;
    } const cases[] = {
        {kit, 0, 5, 50},         {kit, 0, 0, 36},          {kit, 0, 130, 38},  // past the pads: plain rule
        {kit, 2, 0x4000 | 70, 70}, {keys, 0, 0x4000 | 60, 60}, {midi, 0, 200, 72},
        {plugin, 1, 61, 61},     {clip, 0, 5, 41},         {0, 0, 5, 41},
        {0, 2, 200, 72},         {0, 1, 100, 8},
    };
    for (Case const& c : cases) {
        Track t;
        t.program = c.program;
        t.type = static_cast<std::int8_t>(c.trackType);
        EXPECT_EQ(outNote(p, t, test::note(0, static_cast<std::uint16_t>(c.value), 100, 0)), c.want)
            << c.program << " " << c.trackType << " " << c.value;
    }
}

// A sequence of 8 bars with a 7/8 bar from bar 2, its loop and a tempo change.
struct SxqFixture {
    Project project;
    Sequence* seq = nullptr;
    SxqFixture() {
        project.bpm = 90;
        seq = &project.addSequence("Beat");
        seq->bars = 8;
        seq->tsig = {{2, 7, 8}};
        seq->bpm = 120;
        seq->loopStart = 1;
        seq->loopEnd = 6;
        seq->tempo = {{7680, 140, {}}};
    }
    std::vector<Bytes> chunks() const { return test::chunksOf(writeSxq(project, *seq)); }
};

Bytes conductorWithTempo(char const* tempo) {
    return hexBytes("00 FF 7F 13 47 61 0A 00 06 00*14 | 00 FF 03 05 'Beat' 00 | 00 FF 59 02 00 00 |") +
           hexBytes(std::string("00 FF 51 03 ") + tempo) +
           hexBytes("| 00 FF 7F 0F 47 61 00 00 08 00 02 00 07 00 01 00 00 00 00 | 00 FF 58 04 04 02 01 04 |"
                    "00 FF 7F 06 'Tflg' AF F9 | BC 00 FF 58 04 07 03 01 04 | 00 FF 51 03 06 8A 1B | 00 FF 2F 00");
}

TEST(SxqWrite, TheConductorCarriesHeaderSettingsSignaturesAndTempos) {
    struct Case {
        double sequenceBpm;
        bool master;
        char const* tempo;
    } const cases[] = {
        {120, false, "07 A1 20"},
        {0, false, "0A 2C 2B"},   // the project's 90
        {120, true, "0A 2C 2B"},  // the master tempo
    };
    for (Case const& c : cases) {
        SxqFixture f;
        f.seq->bpm = c.sequenceBpm;
        f.project.bpmIsMaster = c.master;
        Bytes const file = writeSxq(f.project, *f.seq);
        EXPECT_BYTES(Bytes(file.begin(), file.begin() + 14), hexBytes("'MThd' 00 00 00 06 00 01 00 01 03 C0"));
        std::vector<Bytes> const chunks = test::chunksOf(file);
        ASSERT_EQ(chunks.size(), 1u);  // no tracks: the conductor alone
        EXPECT_BYTES(chunks[0], conductorWithTempo(c.tempo)) << c.sequenceBpm << " " << c.master;
    }
}

// The track settings payload of track `index` as the table lays it out.
Bytes settings(int index, char const* port, int channel, int mute, std::string const& program) {
    auto counted = [](std::string const& s) { return Bytes{static_cast<std::uint8_t>(s.size())} + Bytes(s.begin(), s.end()); };
    return hexBytes("02") + Bytes{static_cast<std::uint8_t>(index)} +
           hexBytes("00 00 09 'All Ports' 00 05 'Linux' 00 01") + counted(port) + hexBytes("00 05 'Linux'") +
           Bytes{static_cast<std::uint8_t>(channel)} +
           hexBytes("02 0A '2147483647' FF 00 7F 80 31*128 11 30*17") + Bytes{static_cast<std::uint8_t>(mute)} +
           hexBytes("00 64 00 00 00 00 00 10 7F 40") + counted(program);
}

TEST(SxqWrite, TrackChunksCarryNameSettingsAndPort) {
    std::string const longName(70, 'P');
    struct Case {
        int port;
        int midiCh;
        bool mute;
        char const* programName;  // null: no program
        char const* portText;
        int channelByte;
        char const* metaLength;  // of the settings meta, by hand
        std::string program;     // as written
        bool mspt;
    } const cases[] = {
        {-1, 1, false, nullptr, "<none>", 0, "81 57", "", false},
        {2, 16, true, longName.c_str(), "USB MIDI Port", 15, "82 1D", longName.substr(0, 63), false},
        {1, 0, false, "Drums", "External MIDI", 0, "81 63", "Drums", false},
        {3, 20, true, "Drums", "External MIDI", 15, "81 63", "Drums", true},
    };
    for (Case const& c : cases) {
        SxqFixture f;
        Track t;
        t.name = "Kick";
        t.midiPort = c.port;
        t.midiCh = c.midiCh;
        t.mute = c.mute;
        if (c.programName)
            t.program = f.project.addProgram(c.programName, ProgramType::Drum).id;
        f.seq->tracks = {Track(), t};
        std::vector<Bytes> const chunks = f.chunks();
        ASSERT_EQ(chunks.size(), c.programName ? 4u : 3u) << c.port;
        Bytes want = hexBytes("00 FF 03 05 'Kick' 00 | 00 FF 7F") + hexBytes(c.metaLength) + hexBytes("47 61 10") +
                     settings(1, c.portText, c.channelByte, c.mute ? 7 : 6, c.program) +
                     hexBytes("00 FF 7F 0E 47 61 15 01 7F*9 00 | 00 FF 70 01 00");
        if (c.mspt)
            want = want + hexBytes("00 FF 7F 05 'MSpt' 03");
        EXPECT_BYTES(chunks[2], want + hexBytes("00 FF 2F 00")) << c.port;
    }
}

TEST(SxqWrite, NotesAndProgramNameChunks) {
    SxqFixture f;
    std::uint32_t const drums = f.project.addProgram("Drums", ProgramType::Drum).id;
    std::uint32_t const keys = f.project.addProgram("Keys", ProgramType::Keygroup).id;
    Track a;
    a.name = "A";
    a.program = drums;
    NoteEvent plain = test::note(480, 0, 0, 240);  // velocity 0 is written as 1, no tune
    NoteEvent full = test::note(480, 130, 200, (1u << 28) + 5);
    full.tu = 1.26f;
    full.ra = 3;
    full.pr = 50;
    a.events = {plain, full};
    Track b;
    b.name = "B";
    b.program = keys;
    Track c;
    c.name = "C";
    c.program = drums;
    Track d;
    d.name = "D";
    f.seq->tracks = {a, b, c, d};
    std::vector<Bytes> const chunks = f.chunks();
    ASSERT_EQ(chunks.size(), 7u);  // conductor, four tracks, one chunk per program name
    Bytes const& first = chunks[1];
    Bytes const notes = hexBytes(
        "83 60 FF 7F 14 47 61 11 02 24 01 00 00 00 40 70 01 00 00 00 00 00 00 00 64 |"
        "00 FF 7F 14 47 61 11 02 26 7F 00 01 5C 46 05 00 00 00 01 00 00 00 02 32 | 00 FF 2F 00");
    ASSERT_GE(first.size(), notes.size());
    EXPECT_BYTES(Bytes(first.end() - static_cast<std::ptrdiff_t>(notes.size()), first.end()), notes);
    EXPECT_BYTES(chunks[5], hexBytes("00 FF 7F 0B 47 61 13 07 'Drums' 00 00 | 00 FF 2F 00"));
    EXPECT_BYTES(chunks[6], hexBytes("00 FF 7F 0A 47 61 13 06 'Keys' 00 00 | 00 FF 2F 00"));
}

TEST(SxqWrite, AutomationAsChannelMessagesOrMakerEvents) {
    SxqFixture f;
    Program& kit = f.project.addProgram("Kit", ProgramType::Drum);
    kit.padNotes[5] = 50;
    Track t;
    t.name = "T";
    t.program = kit.id;
    t.midiCh = 3;
    using test::autoEvent;
    t.automation = {
        autoEvent(0, 1, -1, 7, 0.5f),          // control change 7
        autoEvent(0, 1, -1, 128, 1.0f),        // pitch bend
        autoEvent(0, 1, -1, 129, 0.0f),        // channel pressure
        autoEvent(0, 1, -1, 130, 1.5f),        // program change, value held to 1
        autoEvent(0, 1, -1, 131, 0.5f),        // no channel message: dropped
        autoEvent(0, 1, 5, 131, 0.25f),        // a pad: the maker's event, the pad's note
        autoEvent(0, 2, -1, 7, 1.0f),          // type 2 is never a channel message
        autoEvent(0, 1, -2, 526, 0.0f),        // pad code 257
        autoEvent(0, 1, 200, 8197, 0.0f),      // a pad target keeps its pad, high bits too
        autoEvent(0, 1, 3, 0x1000000, 0.5f),   // above 16,777,215: not written
        autoEvent(0, 1, 3, 16777215, 0.0f),
        autoEvent(960, 1, -1, 1, 0.0f),
    };
    f.seq->tracks = {t};
    std::vector<Bytes> const chunks = f.chunks();
    ASSERT_EQ(chunks.size(), 3u);
    Bytes const tail = hexBytes(
        "00 FF 70 01 00 |"
        "00 B2 07 40 | 00 E2 7F 7F | 00 D2 00 | 00 C2 7F |"
        "00 FF 7F 10 47 61 14 00 01 32 03 01 00 00 00 00 00 00 00 02 |"
        "00 FF 7F 10 47 61 14 00 00 00 07 00 00 00 20 7F 7F 7F 7F 07 |"
        "00 FF 7F 10 47 61 14 00 01 01 0E 04 00 00 20 00 00 00 00 00 |"
        "00 FF 7F 10 47 61 14 00 01 48 05 40 00 00 10 00 00 00 00 00 |"
        "00 FF 7F 10 47 61 14 00 01 27 7F 7F 7F 07 00 00 00 00 00 00 |"
        "87 40 B2 01 00 | 00 FF 2F 00");
    Bytes const& got = chunks[1];
    ASSERT_GE(got.size(), tail.size());
    EXPECT_BYTES(Bytes(got.end() - static_cast<std::ptrdiff_t>(tail.size()), got.end()), tail);
}

TEST(SxqWrite, ThePadByteOfAMakerAutomationEvent) {
    struct Case {
        int type;  // -1: no program
        int pad;
        std::uint32_t target;
        char const* bytes;  // pad byte e, then the byte with h's high bits
    } const cases[] = {
        {0, 5, 131, "32 | 00"},      // the drum program's note for the pad
        {0, 200, 131, "6C | 00"},    // past the pads: the plain rule
        {1, 5, 131, "05 | 00"},      // keygroup, MIDI and plug-in programs keep the pad
        {2, 300, 131, "2C | 20"},
        {4, 5, 131, "05 | 00"},
        {3, 5, 131, "32 | 00"},      // a clip program counts as a drum program
        {-1, 5, 131, "29 | 00"},
        {-1, 1000, 24575, "68 | 70"},  // a pad target keeps its pad
    };
    for (Case const& c : cases) {
        SxqFixture f;
        Track t;
        if (c.type >= 0) {
            Program& p = f.project.addProgram("P", static_cast<ProgramType>(c.type));
            p.padNotes[5] = 50;
            t.program = p.id;
        }
        t.automation = {test::autoEvent(0, 1, c.pad, c.target, 0.0f)};
        f.seq->tracks = {t};
        Bytes const got = f.chunks()[1];
        Bytes const b = hexBytes(c.bytes);
        // The chunk ends with the 13-byte payload and the end of track.
        ASSERT_GE(got.size(), 17u);
        std::size_t const payload = got.size() - 4 - 13;
        EXPECT_EQ(got[payload + 2], b[0]) << c.type << " " << c.pad;
        EXPECT_EQ(got[payload + 7], b[1]) << c.type << " " << c.pad;
    }
}

}  // namespace
}  // namespace orvl
