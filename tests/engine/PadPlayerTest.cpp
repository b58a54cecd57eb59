// The pad player on its own: the engine objects it plays through, no App.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "AllocGuard.h"
#include "ManualClock.h"
#include "RecordingSink.h"
#include "engine/PadPlayer.h"

namespace orvl::test {
namespace {

using Kind = RecordingSink::Kind;

// Everything a PadPlayer links to, built around one project with a drum track and a keygroup
// track. Tests change params, state or the recorder after construction and expect the player to
// follow. pads is declared last: members are built in order, so all it links to exists before it
// and outlives it.
class Rig {
public:
    Rig() {
        Program& drums = project.addProgram("Drums", ProgramType::Drum);
        Program& keys = project.addProgram("Keys", ProgramType::Keygroup);
        drumsId = drums.id;
        keysId = keys.id;
        Sequence& s = project.addSequence("Seq");
        sequenceId = s.id;
        // Track 0 plays the drum program and track 1 the keygroup, so arm(0) and arm(1) switch
        // between the two kinds.
        for (std::uint32_t program : {drumsId, keysId}) {
            Track& t = s.tracks.emplace_back();
            t.id = project.newId();
            t.program = program;
        }
        routing.sinks = {&sink};
        arm(0);
    }

    void arm(int track) {
        params.armedSequenceId = sequenceId;
        params.armedTrack = track;
    }
    // Needs a track that exists, 0 or 1 here: neither the lookup nor the index is checked.
    std::uint32_t trackId(int track) { return project.findSequence(sequenceId)->tracks[static_cast<std::size_t>(track)].id; }
    Program& program(std::uint32_t id) { return *project.findProgram(id); }
    // Sends a raw three-byte message, with the channel in the low four bits of status.
    void midi(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
        std::uint8_t const bytes[3] = {status, data1, data2};
        pads.midiPadIn(bytes, 3);
    }

    Project project;
    std::uint32_t drumsId = 0, keysId = 0, sequenceId = 0;
    std::int32_t state = 0;
    AudioPool pool;
    Sampler sampler{pool, 44100, 8};
    Sequencer sequencer{project};
    Recorder recorder{&project};
    RoutingSink routing;
    RecordingSink sink{4096};
    SongPlayer songPlayer;
    EngineParams params;
    ManualClock clock;
    std::atomic<int> outputDelay{0};
    std::array<std::atomic<std::uint8_t>, 16> pressure{};
    double midiTime = 0;
    bool async = false;
    std::unique_ptr<Project> engineCopy;
    PadPlayer pads{PadPlayer::Links{async, engineCopy, project, state, sampler, sequencer, recorder, routing,
                                    songPlayer, params, clock, outputDelay, pressure, midiTime}};
};

// A release ends the note its press started, on the track that played it,
// whatever the pads were set to in between.
TEST(PadPlayer, ReleasesEndWhatThePressStarted) {
    struct Case {
        char const* name;
        int bank;
        int armedTrack;
        std::uint16_t note;  // what the press sent
        void (*between)(Rig&);
    };
    // Pad 2 sends 16 x bank + 2 on the drum track, so 2 in bank 0 and 18 in bank 1. On the
    // keygroup track the same pad in bank 0 sends 38. Each change comes after the press, so a
    // release that worked out its note again would send another one, for example 50 instead of 18
    // after the move to bank 3.
    Case const cases[] = {
        {"nothing changes", 0, 0, 2, [](Rig&) {}},
        {"another track is armed", 0, 0, 2, [](Rig& r) { r.arm(1); }},
        {"the bank moves", 1, 0, 18, [](Rig& r) { r.params.padBank = 3; }},
        {"keys, then drums armed", 0, 1, 38, [](Rig& r) { r.arm(0); }},
        {"another program is chosen", 0, 0, 2, [](Rig& r) { r.params.chosenProgramId = r.keysId; }},
    };
    for (Case const& c : cases) {
        Rig r;
        r.arm(c.armedTrack);
        r.params.padBank = c.bank;
        r.pads.padSoundDown(2, 90, r.clock.nowMicros());
        c.between(r);
        r.pads.padSoundUp(2, r.clock.nowMicros());
        auto const ons = r.sink.of(Kind::NoteOn);
        auto const offs = r.sink.of(Kind::NoteOff);
        ASSERT_EQ(ons.size(), 1u) << c.name;
        ASSERT_EQ(offs.size(), 1u) << c.name;
        EXPECT_EQ(ons[0].note, c.note) << c.name;
        EXPECT_EQ(ons[0].velocity, 90) << c.name;
        // Compared with the track armed at the press, not the one armed now.
        EXPECT_EQ(offs[0].trackId, r.trackId(c.armedTrack)) << c.name;
        EXPECT_EQ(offs[0].note, c.note) << c.name;
        EXPECT_EQ(offs[0].programId, ons[0].programId) << c.name;
        // A second release finds nothing left to end.
        r.pads.padSoundUp(2, r.clock.nowMicros());
        EXPECT_EQ(r.sink.of(Kind::NoteOff).size(), 1u) << c.name;
    }
}

// MIDI notes find their pad through the program (a drum program's pad-note
// table, a keygroup's pitched notes), pass the input channel filter, and end
// on the channel they came on even when the filter changed.
TEST(PadPlayer, MidiNotesFindTheirPad) {
    struct Case {
        char const* name;
        int track;
        int inChannel;  // 0 all
        int padIn;
        std::uint8_t channel;  // of the messages, 0-based
        std::uint8_t note;
        int played;  // the note the pad sent, -1 none
    };
    // inChannel counts from 1 and the message's channel from 0, so a filter of 10 lets channel 9
    // through and stops channel 3. The keygroup row expects the note itself, 50, where the drum
    // rows expect the pad's number.
    Case const cases[] = {
        {"drum table", 0, 0, 1, 0, 60, 7},
        {"drum note not in the table", 0, 0, 1, 0, 127, -1},
        {"keygroup", 1, 0, 1, 0, 50, 50},
        {"on the filtered channel", 0, 10, 1, 9, 60, 7},
        {"off the filtered channel", 0, 10, 1, 3, 60, -1},
        {"pads not played by MIDI", 0, 0, 0, 0, 60, -1},
    };
    for (Case const& c : cases) {
        Rig r;
        // The table leads from pad to note, so note 60 has to be looked up backwards and plays as
        // pad 7.
        r.program(r.drumsId).padNotes[7] = 60;
        r.program(r.drumsId).padNotes[91] = 1;  // now 127 is in no pad
        r.arm(c.track);
        r.params.midi.inChannel = c.inChannel;
        r.params.midi.padIn = c.padIn;
        r.midi(static_cast<std::uint8_t>(0x90 | c.channel), c.note, 100);
        auto const ons = r.sink.of(Kind::NoteOn);
        // Nothing was started, so there is no release to follow.
        if (c.played < 0) {
            EXPECT_TRUE(ons.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(ons.size(), 1u) << c.name;
        EXPECT_EQ(ons[0].note, c.played) << c.name;
        EXPECT_EQ(ons[0].trackId, r.trackId(c.track)) << c.name;
        // Filter 2 shuts out channel 0, and filter 1 shuts out channel 9, so in both cases the
        // release arrives on a channel that a new note could not use.
        r.params.midi.inChannel = c.inChannel == 0 ? 2 : 1;  // the note's channel no longer passes
        r.midi(static_cast<std::uint8_t>(0x80 | c.channel), c.note, 0);
        auto const offs = r.sink.of(Kind::NoteOff);
        ASSERT_EQ(offs.size(), 1u) << c.name;
        EXPECT_EQ(offs[0].note, c.played) << c.name;
    }
}

// A hit is recorded only while the transport records into a sequence.
TEST(PadPlayer, HitsAreRecordedOnlyWhileRecording) {
    struct Case {
        std::int32_t state;
        bool recorderOpen;
        bool recorded;
    };
    // Of these cases only state 2 together with an open recorder keeps the hit; either one alone
    // is not enough.
    Case const cases[] = {{0, false, false}, {1, true, false}, {2, false, false}, {2, true, true}};
    for (Case const& c : cases) {
        Rig r;
        r.state = c.state;
        // A sequence id of 0 means that the recorder has no sequence open.
        r.recorder.sequenceId = c.recorderOpen ? r.sequenceId : 0;
        std::uint64_t const hit = r.pads.padHit(4, 0, 100, 0);
        // Bit 48 of the value padHit() returns tells whether the hit was recorded.
        EXPECT_EQ(((hit >> 48) & 1u) != 0, c.recorded) << c.state << " " << c.recorderOpen;
        // The last hit is remembered even when nothing is recorded.
        EXPECT_EQ(r.pads.lastPadHit(), 4);
    }
}

// Hits, releases, MIDI notes, strummed chords and note repeat allocate nothing.
TEST(PadPlayer, PlayingAllocatesNothing) {
    Rig r;
    r.params.midi.padIn = 1;
    // Sixteen notes from 40 to 55, each due 10 later than the one before, so the chord is spread
    // out and part of it has to wait.
    std::array<PadPlayer::PPEntry, 16> chord{};
    for (int i = 0; i < 16; ++i)
        chord[static_cast<std::size_t>(i)] = PadPlayer::PPEntry{static_cast<std::int16_t>(40 + i), 90, i * 10.0f};
    // Starts counting only now, so what the rig and the chord allocated is left out.
    AllocGuard guard;
    for (int round = 0; round < 4; ++round) {
        r.params.repeatOn = 0;
        for (int pad = 0; pad < 16; ++pad) {
            r.pads.padSoundDown(pad, 100, r.clock.nowMicros());
            r.pads.ppCommand(pad, chord, 16, -1);
        }
        r.pads.runPendingNotes(100000);
        r.midi(0x90, 37, 100);
        r.midi(0x80, 37, 0);
        for (int pad = 0; pad < 16; ++pad) {
            r.pads.padSoundUp(pad, r.clock.nowMicros());
            r.pads.ppReleaseNow(pad);
        }
        // Note repeat is switched on after the plain hits and off again at the top of each round,
        // so every round takes both paths.
        r.params.repeatOn = 1;
        r.params.repeatInterval = 240;
        r.pads.padSoundDown(1, 100, r.clock.nowMicros());
        // At an interval of 240 this span has room for 16 repeats.
        r.pads.nrSpan(0, 3840);
        r.pads.repeatBlock(r.pads.repeatBefore(), 256, 44100);
        r.pads.padSoundUp(1, r.clock.nowMicros());
        r.pads.releaseAll();
    }
    // Read before r.sink.of() collects its notes, which is then free to allocate.
    EXPECT_EQ(guard.count(), 0u);
    // A player that stayed silent would allocate nothing either. 16 pads times 16 chord notes is
    // 256 for one round, so more than that proves that the notes really sounded.
    EXPECT_GT(r.sink.of(Kind::NoteOn).size(), 16u * 16u);
    // No chord may still hold a note after the releases.
    for (PadPlayer::PPSounding const& s : r.pads.ppSounding())
        EXPECT_TRUE(s.notes.empty());
}

}  // namespace
}  // namespace orvl::test
