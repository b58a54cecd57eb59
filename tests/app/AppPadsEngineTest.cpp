#include <gtest/gtest.h>

#include <cmath>

#include "AllocGuard.h"
#include "PadsFixture.h"
#include "sequencer/TimeGrid.h"

namespace orvl::test {
namespace {

constexpr unsigned kRate = 48000;
constexpr unsigned kBlock = 256;

class PadsEngine : public PadsTest {
protected:
    // Note repeat on at 1/16 (240 ticks) on the Main screen.
    void repeatOn(int noteIndex = 3) {
        app->ui.noteRepeatRate = noteIndex;
        app->ui.padUi.noteRepeatOn = true;
        app->sendParams();
    }
    int blocks(int count) {
        for (int i = 0; i < count; ++i)
            app->engine().advance(kBlock, kRate);
        return count;
    }
};

// --- note repeat, block by block ---------------------------------------------------------------

TEST_F(PadsEngine, StoppedRepeatsRunOnAFreeClockAtTheTempo) {
    repeatOn();
    app->padPlayer().padSoundDown(0, 90, clock.nowMicros());
    EXPECT_TRUE(app->padPlayer().padHolds()[0].held);
    EXPECT_TRUE(sink.calls.empty());  // the press only marks the slot

    std::vector<int> onBlocks, offBlocks;
    for (int b = 0; b < 50; ++b) {
        std::size_t const before = sink.calls.size();
        app->engine().advance(kBlock, kRate);
        EXPECT_NEAR(app->padPlayer().noteRepeatClock(), 10.24 * (b + 1), 1e-6);
        for (std::size_t i = before; i < sink.calls.size(); ++i)
            (sink.calls[i].on ? onBlocks : offBlocks).push_back(b);
    }
    // Points 0, 240, 480 (blocks 0, 23, 46); each lasts 180 ticks (blocks 17, 41).
    EXPECT_EQ(onBlocks, (std::vector<int>{0, 23, 46}));
    EXPECT_EQ(offBlocks, (std::vector<int>{17, 41}));
    EXPECT_DOUBLE_EQ(app->padPlayer().padHolds()[0].releaseTick, 480.0 + 180.0);

    // Releasing ends the sounding repeat at once and resets the slot.
    app->padPlayer().padSoundUp(0, clock.nowMicros());
    EXPECT_EQ(sink.count(false), 3u);
    EXPECT_FALSE(app->padPlayer().padHolds()[0].held);
}

TEST_F(PadsEngine, SwingAndShiftMoveTheGrid) {
    struct Case {
        char const* name;
        int noteIndex, swingPercent, shift;
        double spanEnd;     // one span [0, spanEnd)
        double lastStart;   // the last point that sounded in it
    };
    for (Case c : {Case{"straight", 3, 50, 0, 300, 240}, Case{"swing 75", 3, 75, 0, 400, 360},
                   Case{"swing 75 below the odd point", 3, 75, 0, 300, 0},
                   Case{"triplet ignores swing", 4, 75, 0, 200, 160}, Case{"shift +5", 3, 50, 5, 100, 50}}) {
        Project p = smallProject();
        p.tcSwing = static_cast<float>(c.swingPercent - 50) / 25.0f;
        p.tcShift = c.shift;
        remake(std::move(p));
        repeatOn(c.noteIndex);
        app->padPlayer().padSoundDown(2, 90, clock.nowMicros());
        app->padPlayer().nrSpan(0, c.spanEnd);
        double const rate = timeCorrectTicks(c.noteIndex);
        EXPECT_DOUBLE_EQ(app->padPlayer().padHolds()[2].releaseTick, c.lastStart + 0.75 * rate) << c.name;
    }
}

// The stand-in Main screen builds no Main screen object: the timing still
// comes from the project.
TEST_F(PadsEngine, TimingCorrectComesFromTheProjectWithoutTheMainScreen) {
    Project p = smallProject();
    p.tcSwing = 0.4f;  // 60 %
    p.tcStrength = 0.4f;
    p.tcShift = 3;
    remake(std::move(p));
    ASSERT_EQ(app->mainScreen(), nullptr);
    repeatOn();
    EngineParams const sent = app->makeParams();
    EXPECT_FLOAT_EQ(sent.repeatSwing, 0.4f);
    EXPECT_EQ(sent.repeatShift10, 30);
    EXPECT_FLOAT_EQ(sent.tcSwing, 0.4f);
    EXPECT_FLOAT_EQ(sent.tcStrength, 0.4f);
    EXPECT_EQ(sent.tcShift10, 30);
}

TEST_F(PadsEngine, PressureOverridesTheVelocity) {
    repeatOn();
    app->padPlayer().padSoundDown(1, 90, clock.nowMicros());
    app->padPlayer().nrSpan(0, 10);
    app->engine().setPadPressure(1, 33);
    app->padPlayer().nrSpan(200, 250);
    app->engine().setPadPressure(1, 0);
    app->padPlayer().nrSpan(450, 500);
    std::vector<PadSink::Call> const on = sink.ons();
    ASSERT_EQ(on.size(), 3u);
    EXPECT_EQ(on[0].velocity, 90);
    EXPECT_EQ(on[1].velocity, 33);
    EXPECT_EQ(on[2].velocity, 90);
}

TEST_F(PadsEngine, FullLevelRepeatsAt127AndOffEndsEverySlot) {
    app->ui.padUi.fullLevel = true;
    repeatOn();
    app->padPlayer().padSoundDown(3, 20, clock.nowMicros());
    EXPECT_EQ(app->padPlayer().padHolds()[3].velocity, 127);
    blocks(2);
    app->ui.padUi.noteRepeatOn = false;
    app->sendParams();
    blocks(1);
    EXPECT_FALSE(app->padPlayer().padHolds()[3].held);
    EXPECT_EQ(sink.count(true), 1u);
    EXPECT_EQ(sink.count(false), 1u);
}

// Playing a one-bar loop: every grid point sounds once, across the wraps, and a
// locate back plays nothing in its block.
TEST_F(PadsEngine, PlayingRepeatsFollowLoopWrapsAndLocates) {
    Project p = smallProject();
    p.sequences.front().bars = 1;
    p.sequences.front().loopEnd = 1;
    remake(std::move(p));
    repeatOn();
    app->play.transportPlay();
    app->padPlayer().padSoundDown(0, 90, clock.nowMicros());
    int const n = 800;  // 8192 ticks: two wraps of 3840
    blocks(n);
    // Grid points in [0, 8192) of the played time line: 0, 240, ... 8160, 35 of them.
    EXPECT_EQ(sink.count(true), 35u);
    EXPECT_NEAR(app->padPlayer().noteRepeatClock(), std::fmod(10.24 * n, 3840.0), 1e-6);

    app->sequencer().locate(100, -1);
    std::size_t const before = sink.calls.size();
    blocks(1);
    EXPECT_EQ(sink.calls.size(), before);
    EXPECT_NEAR(app->padPlayer().noteRepeatClock(), 100 + 10.24, 1e-6);
}

// A song stepping from one one-bar sequence to the next inside a block: the
// repeats up to the old end play, then those of the new sequence, none twice.
TEST_F(PadsEngine, RepeatsCarryAcrossASongStep) {
    Project p = smallProject();
    p.sequences.front().bars = 1;
    p.sequences.front().loopEnd = 1;
    Sequence& second = p.addSequence("B");
    second.bars = 1;
    second.loopEnd = 1;
    Track& t = second.tracks.emplace_back();
    t.id = p.newId();
    t.program = p.programs.front().id;
    Song song;
    song.steps = {SongStep{p.sequences.front().id, 1}, SongStep{second.id, 1}};
    p.songs[0] = song;
    remake(std::move(p));
    repeatOn();
    app->play.songPlay(0, 0, 0.0, false);
    app->padPlayer().padSoundDown(0, 90, clock.nowMicros());
    blocks(740);  // 7577.6 ticks: points 0, 240, ... 7440 of the song's time line
    EXPECT_EQ(sink.count(true), 32u);
    EXPECT_EQ(app->sequencer().current->id, project->sequences.back().id);
}

// --- pad perform on the engine -----------------------------------------------------------------

// The pads play a progression of these chords, one a pad, as recorded.
void playChords(App& app, Project& project, std::vector<std::vector<int>> const& chords) {
    PPProgression p;
    p.name = "Test-Chords";
    for (std::vector<int> const& c : chords)
        p.chords.push_back(PPProgChord{"", 1, c});
    app.files.progressions = {p};
    project.padPerform.type = PPType::Progressions;
    project.padPerform.progressionName = p.name;
    project.padPerform.root = 0;
    project.padPerform.octave = p.recordingOctave;
}

TEST_F(PadsEngine, StrummedNotesWaitTheirFrames) {
    Program& keys = project->addProgram("Keys", ProgramType::Keygroup);
    drums().program = keys.id;
    project->padPerform.roll = 120;
    playChords(*app, *project, {{60, 64, 67}});
    app->settings.setOutputRate(kRate);
    base(30, true);
    app->padKeys.ppDown(0, 100);
    // 120 ticks at 120 BPM and 48 kHz: 3000 frames.
    ASSERT_EQ(app->padPlayer().pendingNotes().size(), 2u);
    EXPECT_DOUBLE_EQ(app->padPlayer().pendingNotes()[0].framesLeft, 3000.0);
    EXPECT_EQ(sink.count(true), 1u);
    app->engine().advance(2999, kRate);
    EXPECT_EQ(sink.count(true), 1u);
    app->engine().advance(1, kRate);
    EXPECT_EQ(sink.count(true), 2u);
    // Releasing before the last note drops it; the sounding two end.
    app->padKeys.padUp(0, false);
    EXPECT_TRUE(app->padPlayer().pendingNotes().empty());
    EXPECT_EQ(sink.count(false), 2u);
    app->engine().advance(5000, kRate);
    EXPECT_EQ(sink.count(true), 2u);
}

TEST_F(PadsEngine, DrumChordsPitchTheSelectedPadAndRepeatTogether) {
    base(30, true);
    app->ui.padUi.selectedPad = 6;
    playChords(*app, *project, {{}, {48, 60, 72}, {}, std::vector<int>(17, 60)});
    app->padKeys.ppDown(1, 100);
    std::vector<PadSink::Call> on = sink.ons();
    ASSERT_EQ(on.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(on[i].note, 6);
        EXPECT_EQ(on[i].tune, -12.0f + 12.0f * static_cast<float>(i));
    }
    app->padKeys.padUp(1, false);
    sink.calls.clear();

    // Under note repeat the chord waits for the grid and then sounds whole.
    repeatOn();
    app->padKeys.ppDown(1, 100);
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_TRUE(app->padPlayer().padHolds()[1].isPadPerform);
    app->padPlayer().nrSpan(0, 10);
    EXPECT_EQ(sink.count(true), 3u);
    // At most sixteen notes of a chord go out.
    app->ui.padUi.noteRepeatOn = false;
    app->sendParams();
    sink.calls.clear();
    app->padKeys.ppDown(3, 100);
    EXPECT_EQ(sink.count(true), 16u);
    EXPECT_EQ(app->padPlayer().ppSounding()[3].notes.size(), 16u);
    app->padKeys.padUp(3, false);
    EXPECT_EQ(sink.count(true), 16u);
    // An empty entry ends the previous chord and sounds nothing.
    app->padKeys.ppDown(2, 100);
    EXPECT_EQ(sink.count(true), 16u);
}

// --- MIDI notes ------------------------------------------------------------------------------------

void sendMidi(App& app, std::initializer_list<unsigned char> bytes) {
    std::vector<unsigned char> const b(bytes);
    app.padPlayer().midiPadIn(b.data(), static_cast<int>(b.size()));
}

TEST_F(PadsEngine, MidiNotesPlayPadsAndALateNoteOffStillEnds) {
    app->sendParams();
    sendMidi(*app, {0x90, 37, 100});  // default pad notes: 36 + pad
    ASSERT_EQ(sink.count(true), 1u);
    EXPECT_EQ(sink.calls.back().note, 1);
    app->prefs.midiConfig.inChannel = 10;
    app->sendParams();
    sendMidi(*app, {0x90, 40, 100});  // channel 1 is filtered now
    EXPECT_EQ(sink.count(true), 1u);
    sendMidi(*app, {0x80, 37, 0});  // but ends the note it started
    EXPECT_EQ(sink.count(false), 1u);
    sendMidi(*app, {0x99, 38, 100});
    sendMidi(*app, {0x99, 38, 0});  // velocity 0 is a note-off
    EXPECT_EQ(sink.count(false), 2u);
    sendMidi(*app, {0x99, 38, 100});
    sendMidi(*app, {0x99, 38, 100});  // a second note-on ends the first
    EXPECT_EQ(sink.count(false), 3u);

    // A drum program whose pads use 37 to 52: note 36 plays nothing.
    for (int i = 0; i < 128; ++i)
        kit().padNotes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i < 16 ? 37 + i : 0);
    std::size_t const ons = sink.count(true);
    sendMidi(*app, {0x99, 36, 100});
    EXPECT_EQ(sink.count(true), ons);
}

TEST_F(PadsEngine, KeygroupNotesMapToPadsAndBendsScaleBothWays) {
    Program& keys = project->addProgram("Keys", ProgramType::Keygroup);
    keys.bend = 1.0f;
    drums().program = keys.id;
    app->sendParams();
    app->play.transportRecord(0, 1);
    sendMidi(*app, {0x90, 60, 100});
    ASSERT_EQ(sink.count(true), 1u);
    EXPECT_EQ(sink.calls.back().note, 60);              // pad 24 plays note 60
    EXPECT_EQ(app->padPlayer().padNoteRoutes()[24].trackId, drums().id);
    sendMidi(*app, {0x80, 60, 0});
    app->play.transportStop();
    bool recorded = false;
    for (NoteEvent const& e : drums().events)
        recorded = recorded || e.n == 60;
    EXPECT_TRUE(recorded);

    struct Case {
        unsigned char lsb, msb;
        double semitones;
    };
    for (Case c : {Case{127, 127, 12.0}, Case{0, 0, -12.0}, Case{0, 64, 0.0}}) {
        sendMidi(*app, {0xE0, c.lsb, c.msb});
        EXPECT_DOUBLE_EQ(app->sampler().bendSemitones, c.semitones);
    }
}

TEST_F(PadsEngine, LastPadNotesShareThePadUntilTheLastEnds) {
    drums().midiLastPad = true;
    app->sendParams();
    app->padPlayer().padSoundDown(5, 90, clock.nowMicros());
    app->padPlayer().padSoundUp(5, clock.nowMicros());
    EXPECT_EQ(app->padPlayer().lastPadHit(), 5);
    sendMidi(*app, {0x90, 60, 100});
    sendMidi(*app, {0x90, 62, 100});
    ASSERT_EQ(sink.count(true), 3u);
    EXPECT_EQ(sink.calls.back().note, 5);
    EXPECT_FLOAT_EQ(sink.calls.back().tune, 2.0f);
    std::size_t const offs = sink.count(false);
    sendMidi(*app, {0x80, 60, 0});
    EXPECT_NE(app->padPlayer().padNoteRoutes()[5].trackId, 0u);
    EXPECT_EQ(sink.count(false), offs);
    sendMidi(*app, {0x80, 62, 0});
    EXPECT_EQ(app->padPlayer().padNoteRoutes()[5].trackId, 0u);
    EXPECT_EQ(sink.count(false), offs + 1);
}

// --- erasing while playing ----------------------------------------------------------------------------

TEST_F(PadsEngine, EraseWithTwoPadsHeldRemovesExactlyTheirNotesInOnePass) {
    Project p = smallProject();
    for (std::uint32_t k = 0; k < 16; ++k) {
        NoteEvent n;
        n.t = k * 240;
        n.n = static_cast<std::uint16_t>(k % 4);
        n.d = 60;
        p.sequences.front().tracks[0].events.push_back(n);
        p.sequences.front().tracks[1].events.push_back(n);
    }
    remake(std::move(p));
    app->play.armTrack(seqId(), 0);
    app->play.transportPlay();
    app->padKeys.onErase();
    press(0);
    press(1);
    blocks(400);  // one pass over the 4-bar sequence
    app->play.transportStop();
    std::vector<int> left;
    for (NoteEvent const& e : drums().events)
        left.push_back(e.n);
    EXPECT_EQ(left.size(), 8u);
    for (int n : left)
        EXPECT_TRUE(n == 2 || n == 3) << n;
    EXPECT_EQ(seq().tracks[1].events.size(), 16u);  // other tracks keep theirs
}

// --- no allocation on the engine side -------------------------------------------------------------

TEST_F(PadsEngine, EngineSideAllocatesNothing) {
    app->midiOut().setDevice(nullptr);  // the recording device keeps what it is sent
    app->play.transportRecord(0, 1);
    std::array<PadPlayer::PPEntry, 16> chord{};
    chord[0] = {60, 100, 0.0f};
    chord[1] = {64, 100, 120.0f};
    repeatOn();
    app->padPlayer().padSoundDown(0, 90, clock.nowMicros());  // warm the slots once
    std::array<unsigned char, 3> const on{0x90, 40, 100}, off{0x80, 40, 0};
    AllocGuard guard;
    for (int round = 0; round < 4; ++round) {
        app->padPlayer().padSoundDown(1, 90, clock.nowMicros());
        app->padPlayer().nrSpan(round * 1000.0, round * 1000.0 + 900);
        app->padPlayer().padSoundUp(1, clock.nowMicros());
        app->padPlayer().ppCommand(2, chord, 2, -1);
        app->padPlayer().runPendingNotes(5000);
        app->padPlayer().ppReleaseNow(2);
        app->padPlayer().midiPadIn(on.data(), 3);
        app->padPlayer().midiPadIn(off.data(), 3);
        for (int slot = 0; slot < 128; ++slot)
            app->padPlayer().releasePad(slot);
    }
    EXPECT_EQ(guard.count(), 0u);
}

}  // namespace
}  // namespace orvl::test
