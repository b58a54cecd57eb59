/*
 * Checks which bytes and ports MidiSink turns a note into, and that RoutingSink passes its calls
 * on. A table of cases feeds one parameterized test, which sends a note-on and a note-off through
 * a MidiSink into a recording output. The other tests cover a sink with no output attached and the
 * order in which several sinks are called.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingMidiOut.h"
#include "RecordingSink.h"
#include "sequencer/MidiSink.h"
#include "sequencer/RoutingSink.h"

using namespace orvl;

namespace {

// Tracks of type 2 and programs of type 2 go out on the track's own port and channel, whatever the
// mode. Other programs use the sink's port and channel, and the mode decides: 0 sends nothing, 1
// sends, 2 sends just drum pads without a sample.
struct MidiCase {
    char const* name;
    std::int8_t trackType;
    int trackPort;
    int trackCh;
    int programType;  // -1: no program
    int mode;
    std::uint16_t note;
    bool padHasSample;
    // 0 differs from -1: the message reaches the output, but with no port selected.
    int ports;  // -1: nothing is sent
    // Track channels count from 1 and the status byte from 0, so channel 16 gives 15.
    unsigned char channelNibble;
    // Drum pads are looked up in padNotes, so pad 5 gives 50. Elsewhere the note is cut to 7 bits:
    // 200 becomes 72.
    unsigned char data1;
};

// Pad notes go out on channel 10 and USB in these cases.
constexpr int kPadChannel = 10;
constexpr int kPadPort = 2;

MidiCase const kMidiCases[] = {
    // name                          type port ch  prog mode note sample ports ch  data1
    {"MidiTrackPort0IsTheJack",        2,  0,  1,  0,   0,   60, false,  1,  0,  60},
    {"MidiTrackPortOffSendsNowhere",   2, -1,  4,  0,   0,   60, false,  0,  3,  60},
    {"MidiTrackBothPorts",             2,  3, 16,  0,   0,   60, false,  3, 15,  60},
    {"MidiTrackUsb",                   2,  2,  5, -1,   0,   61, false,  2,  4,  61},
    {"MidiTrackNoteMasked",            2,  1,  1,  0,   1,  200, false,  1,  0,  72},
    {"MidiProgramRoutesByTrack",       0,  2,  3,  2,   0,   40, false,  2,  2,  40},
    {"MidiProgramIgnoresPadMode",      1,  1,  9,  2,   2,   40, true,   1,  8,  40},
    {"NoProgramSendsNothing",          0,  1,  1, -1,   1,   10, false, -1,  0,   0},
    {"ModeNeverSendsNothing",          0,  1,  1,  0,   0,   10, false, -1,  0,   0},
    {"DrumPadSendsItsPadNote",         0,  1,  1,  0,   1,    0, true,   2,  9,  36},
    {"DrumPadCustomPadNote",           0,  1,  1,  0,   1,    5, false,  2,  9,  50},
    {"DrumNoteAbove127NotSent",        0,  1,  1,  0,   1,  200, false, -1,  0,   0},
    {"DrumOnlyPadsWithoutSampleHas",   0,  1,  1,  0,   2,    3, true,  -1,  0,   0},
    {"DrumOnlyPadsWithoutSampleNone",  0,  1,  1,  0,   2,    3, false,  2,  9,  39},
    {"KeygroupAlways",                 1,  1,  1,  1,   1,   60, false,  2,  9,  60},
    {"KeygroupNotInPadOnlyMode",       1,  1,  1,  1,   2,   60, false, -1,  0,   0},
    {"PluginNoteMasked",               1,  1,  1,  4,   1,  200, false,  2,  9,  72},
    {"PluginNotInPadOnlyMode",         1,  1,  1,  4,   2,   60, false, -1,  0,   0},
};

class MidiRoutes : public ::testing::TestWithParam<MidiCase> {};

TEST_P(MidiRoutes, NoteOnAndNoteOffBytes) {
    MidiCase const& c = GetParam();
    // A case without a program still needs a valid type here; the sink is given a null pointer
    // instead.
    Program program(7, "P", static_cast<ProgramType>(c.programType < 0 ? 0 : c.programType));
    program.padNotes[5] = 50;
    if (c.padHasSample && c.note < 128) {
        // With the sample in the second layer, a sink that looked at the first alone would take
        // the pad for empty.
        program.pads[c.note].layers.resize(2);  // only the second layer has a sample
        program.pads[c.note].layers[1].sample = 3;
    }
    Track track;
    track.id = 1;
    track.type = c.trackType;
    track.midiPort = c.trackPort;
    track.midiCh = c.trackCh;
    test::RecordingMidiOut out;
    MidiSink sink;
    sink.mode = c.mode;
    sink.channel = kPadChannel;
    sink.port = kPadPort;
    sink.out = &out;
    NoteEvent note;
    note.n = c.note;
    note.v = 0xE4;  // velocity is masked to 7 bits: 0x64
    Program const* p = c.programType < 0 ? nullptr : &program;
    sink.noteOn(track, p, note);
    sink.noteOff(track, p, c.note);
    if (c.ports < 0) {
        EXPECT_TRUE(out.sent.empty());
        return;
    }
    ASSERT_EQ(out.sent.size(), 2u);
    unsigned char const on[] = {static_cast<unsigned char>(0x90 | c.channelNibble), c.data1, 0x64};
    unsigned char const off[] = {static_cast<unsigned char>(0x80 | c.channelNibble), c.data1, 0x00};
    EXPECT_EQ(out.sent[0].ports, c.ports);
    EXPECT_EQ(out.sent[0].data(), std::vector<unsigned char>(on, on + 3));
    EXPECT_EQ(out.sent[1].ports, c.ports);
    EXPECT_EQ(out.sent[1].data(), std::vector<unsigned char>(off, off + 3));
}

// GoogleTest wants these names unique and made of letters, digits and underscores, so new rows in
// the table must keep to that.
INSTANTIATE_TEST_SUITE_P(Table, MidiRoutes, ::testing::ValuesIn(kMidiCases),
                         [](auto const& info) { return std::string(info.param.name); });

// The calls for note 60 are lost because out is null. Note 61 tells the later call apart, and its
// note-off is sent although no note-on came before it.
TEST(MidiSink, NotesWithoutAnOutputAreDroppedNotHeldForTheNextOne) {
    MidiSink sink;
    sink.mode = MidiSink::kAlways;
    Track track;
    track.type = 2;
    track.midiCh = 1;
    track.midiPort = 0;
    NoteEvent note;
    note.n = 60;
    sink.noteOn(track, nullptr, note);
    sink.noteOff(track, nullptr, 60);
    test::RecordingMidiOut out;
    sink.out = &out;
    sink.noteOff(track, nullptr, 61);
    ASSERT_EQ(out.sent.size(), 1u);
    EXPECT_EQ(out.sent[0].data(), (std::vector<unsigned char>{0x80, 61, 0}));
}

// A sink that writes its name into a shared log for every call.
class LoggingSink final : public EventSink {
public:
    LoggingSink(char name, std::string& log) : name_(name), log_(log) {}
    void noteOn(Track const&, Program const*, NoteEvent const&) override { put('N'); }
    void noteOff(Track const&, Program const*, unsigned short) override { put('F'); }
    void automation(Track&, AutoEvent const&) override { put('A'); }
    void seqAutomation(AutoEvent const&, bool) override { put('S'); }
    void setEventFrame(unsigned) override { put('E'); }

private:
    // Two characters a call, the kind and then the sink's name: N1 is a note-on at sink 1.
    void put(char kind) {
        log_ += kind;
        log_ += name_;
    }
    char name_;
    std::string& log_;
};

// A call reaches all three sinks before the next one starts, hence N1N2N3 and not N1F1. With an
// empty list the calls do nothing.
TEST(RoutingSink, EveryCallReachesEverySinkInListOrder) {
    std::string log;
    LoggingSink a('1', log), b('2', log), c('3', log);
    RoutingSink routing;
    routing.sinks = {&a, &b, &c};
    Track track;
    routing.noteOn(track, nullptr, NoteEvent{});
    routing.noteOff(track, nullptr, 3);
    routing.automation(track, AutoEvent{});
    routing.seqAutomation(AutoEvent{}, true);
    routing.setEventFrame(7);
    EXPECT_EQ(log, "N1N2N3F1F2F3A1A2A3S1S2S3E1E2E3");

    RoutingSink empty;
    empty.noteOn(track, nullptr, NoteEvent{});
    empty.setEventFrame(1);
}

}  // namespace
