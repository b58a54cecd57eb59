// The Q-Link knobs and the slider driving their slots through the App's knob
// handler: the takeover on a slot's value, MIDI controllers on the armed
// track's port (sent at once, or timed by the audio pass that runs them),
// tempo, Flex Beat mix, what the recorder keeps of each kind of target, and
// the slider's note.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AllocGuard.h"
#include "PanelKeys.h"
#include "plugins/CatalogueTargets.h"
#include "plugins/FxSlots.h"
#include "sequencer/QLinkTargets.h"

namespace orvl::test {
namespace {

using T = QLinkTarget;

// Sets up the first track armed, knobs 1 to 3 on slots 1 to 3 and an Instant takeover, so that a
// knob move applies at once. Tests about takeover change the knob setting themselves.
class QLinkMove : public PanelKeys {
protected:
    void SetUp() override {
        PanelKeys::SetUp();
        {
            App::Lock edit(app->locks());
            app->goTo(ScreenId::main);
        }
        app->play.armTrack(seqId(), 0);
        app->ui.qlinkMode = true;  // KNOB FX: knobs 1 to 3 work slots 1 to 3 of the bank
        app->ui.qlinkBank = 0;
        app->prefs.takeoverModes = {2, 2, 2};
        frame();
    }
    Program& kit() { return project->programs.front(); }
    // Slots 1 to 3 belong to the knobs; the slider works slot 0, or slot 4 while SHIFT is held.
    QLinkSlot& slot(int n) { return project->qlinks[static_cast<std::size_t>(n)]; }
    // Slot 1 (knob 1) on a target, the whole range.
    QLinkSlot& assign(T target, int pad = -1, int track = -1) {
        // The whole slot is reset first, so no range, index or effect number is carried over from
        // the case before. The reference points into the project, and callers use it to narrow the
        // range or set further fields.
        QLinkSlot& q = slot(1);
        q = QLinkSlot{};
        q.t = code(target);
        q.pad = static_cast<std::int16_t>(pad);
        q.trk = static_cast<std::int16_t>(track);
        return q;
    }
    // Knob k (0..2) straight to a position, as one event.
    void turnTo(int k, int value) {
        // The event carries both the change and the new position, so the last position has to be
        // kept. Writing to knobs directly, as some tests do, places the knob without sending an
        // event.
        int& last = knobs[static_cast<std::size_t>(k)];
        app->onKnob(k, value - last, value);
        last = value;
    }
    void slider(int value) { app->onKnob(3, 0, value); }
    // Puts the slot's 0 to 1 value on the knob's scale, so that the two can be compared directly.
    double position(int s) { return app->qlinkValue(s) * 127.0; }
    // Built anew on each call, because the selected pad and the current track decide what a slot
    // with pad or track -1 refers to, and tests change both.
    qlink::Ctx ctx() {
        return {project.get(), &seq(), app->ui.currentTrack, std::clamp(app->ui.padUi.selectedPad, 0, 127), &catalogueTargets()};
    }
    void record() {
        // Without a count-in the recording is under way as soon as the transport starts, which the
        // assertion below confirms before any move is made.
        app->sequencer().metro.countIn = 0;
        app->play.onSeqRecordButton();
        app->play.transportPlay();
        ASSERT_EQ(app->status().state, 2);
    }
};

TEST_F(QLinkMove, PickupWaitsForTheKnobToReachTheValueThenFollows) {
    app->prefs.takeoverModes.knobfx = 0;
    QLinkSlot& q = assign(T::PadPan, 0);
    ASSERT_TRUE(qlink::set(q, ctx(), 64 / 127.0, true));
    knobs[0] = 0;
    struct Step {
        int knob;
        double value;
    };
    // The steps build on each other. At 30 and 60 the knob is still below 64 and the value stays;
    // 70 passes it and takes over; after that even the jump down to 20 is followed.
    Step const steps[] = {{0, 64}, {30, 64}, {60, 64}, {70, 70}, {80, 80}, {20, 20}};
    for (Step const& s : steps) {
        turnTo(0, s.knob);
        EXPECT_NEAR(position(1), s.value, 0.5) << "knob at " << s.knob;
    }
    // Another pad's value: the knob catches it again.
    q.pad = -1;
    // Pad -1 makes the slot follow the selected pad. Choosing another pad changes the value under
    // an unchanged slot, and the hold the knob had on the first pad must not carry over: 45 is
    // short of 100 and is ignored, 101 passes it.
    app->ui.padUi.selectedPad = 0;
    turnTo(0, 40);
    ASSERT_NEAR(position(1), 40, 0.5);
    app->ui.padUi.selectedPad = 1;
    ASSERT_TRUE(qlink::set(q, ctx(), 100 / 127.0, true));
    turnTo(0, 45);
    EXPECT_NEAR(position(1), 100, 0.5) << "pad A02 keeps its value";
    turnTo(0, 101);
    EXPECT_NEAR(position(1), 101, 0.5);
    app->ui.padUi.selectedPad = 0;
    EXPECT_NEAR(position(1), 40, 0.5) << "pad A01 kept the value it had";
}

TEST_F(QLinkMove, ScaledInstantAndAnEmptyRange) {
    QLinkSlot& q = assign(T::PadPan, 0);
    ASSERT_NEAR(app->qlinkValue(1), 0.5, 1e-6) << "a pad starts centred";
    // Places the knob without an event, so the first turn below has a change of 0.
    knobs[0] = 32;
    // Scaled: the first move only notes the knob; then the value moves toward the top more slowly.
    app->prefs.takeoverModes.knobfx = 1;
    turnTo(0, 32);
    EXPECT_NEAR(position(1), 63.5, 0.5);
    turnTo(0, 64);
    // The knob covers 32 of the 95 steps it has left while the value has 63.5 to go. In proportion
    // that is about 21, but the test asks only for a gain between 0 and 32.
    double const gained = position(1) - 63.5;
    EXPECT_GT(gained, 0);
    EXPECT_LT(gained, 32) << "the value rises more slowly than the knob";
    turnTo(0, 127);
    EXPECT_NEAR(position(1), 127, 0.5) << "both reach the top together";
    // Instant: the first move applies.
    app->prefs.takeoverModes.knobfx = 2;
    turnTo(0, 10);
    EXPECT_NEAR(position(1), 10, 0.5);
    // Low equals high: every move sets the one value, without a takeover.
    app->prefs.takeoverModes.knobfx = 0;
    q.lo = q.hi = 0.25f;
    for (int k : {90, 3}) {
        // Moves the value away before each turn, so that 0.25 must come from the knob's move and
        // not from the turn before.
        ASSERT_TRUE(qlink::set(q, ctx(), 0.9, true));
        turnTo(0, k);
        EXPECT_NEAR(app->qlinkValue(1), 0.25, 0.01) << k;
    }
}

TEST_F(QLinkMove, MidiControllersGoToTheArmedTracksPort) {
    QLinkSlot& q = assign(T::MidiCc);
    q.idx = 74;
    q.lo = 0.0f;
    q.hi = 0.5f;
    Track& drums = seq().tracks[0];
    drums.midiCh = 3;
    struct Case {
        int setting, ports, knob;
        std::vector<unsigned char> bytes;
    };
    // The range tops out at 0.5, so knob 127 gives 63.5, sent as 64, while 64 gives 32 and 2 gives
    // 1. Channel 3 makes the status byte 0xB2, as channels count from 0 on the wire. Port setting
    // 0 goes out as ports 1, and -1 as 0.
    Case const cases[] = {
        {0, 1, 127, {0xB2, 74, 64}},
        {2, 2, 0, {0xB2, 74, 0}},
        {-1, 0, 64, {0xB2, 74, 32}},
        {3, 3, 2, {0xB2, 74, 1}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.setting);
        drums.midiPort = c.setting;
        midi.sent.clear();
        turnTo(0, c.knob);
        ASSERT_EQ(midi.sent.size(), 1u);
        EXPECT_EQ(midi.sent[0].ports, c.ports);
        EXPECT_EQ(midi.sent[0].data(), c.bytes);
    }
    // No armed track: nothing.
    midi.sent.clear();
    app->ui.currentTrack = 9;
    turnTo(0, 100);
    EXPECT_TRUE(midi.sent.empty());
}

TEST_F(QLinkMove, AMidiControllerFromTheAudioPassIsTimedWithItsBlockAndAllocatesNothing) {
    QLinkSlot& q = assign(T::MidiCc);
    q.idx = 1;
    seq().tracks[0].midiCh = 1;
    // From here on a knob move is queued as a command and runs in the next audio pass, not inside
    // the call.
    app->startAsyncEngine();
    auto pass = [&] {
        // Marks this thread as the audio thread for the length of the pass only; the knob is
        // turned with the mark off, as from the user's side.
        tAudioThread = true;
        app->engine().advance(256, 48000);
        tAudioThread = false;
    };
    for (int i = 0; i < 4; ++i)
        pass();  // warm up
    midi.sent.clear();
    turnTo(0, 127);
    EXPECT_TRUE(midi.sent.empty()) << "the command waits for the audio pass";
    tAudioThread = true;
    std::size_t allocations = 0;
    {
        // The count is read inside the guard's scope and checked outside it, so that only the
        // engine's pass is measured and not the test's own assertions.
        AllocGuard guard;
        app->engine().advance(256, 48000);
        allocations = guard.count();
    }
    tAudioThread = false;
    EXPECT_EQ(allocations, 0u);
    ASSERT_EQ(midi.sent.size(), 1u);
    EXPECT_EQ(midi.sent[0].data(), (std::vector<unsigned char>{0xB0, 1, 127}));
    EXPECT_EQ(midi.sent[0].ports, 1);
    EXPECT_TRUE(midi.sent[0].timed);
}

TEST_F(QLinkMove, TempoAndFlexBeatMixFollowTheRange) {
    QLinkSlot& q = assign(T::Tempo);
    project->bpmIsMaster = true;
    struct Case {
        float lo, hi;
        int knob;
        double bpm;
    };
    // The tempo runs from 30 to 300 across the full range, so half way is 30 + 135 = 165. In the
    // last case low and high are swapped, and the knob's top gives the slowest tempo.
    Case const cases[] = {{0, 1, 0, 30}, {0, 1, 127, 300}, {0.5f, 1, 0, 165}, {0, 0.5f, 127, 165}, {1, 0, 127, 30}};
    for (Case const& c : cases) {
        q.lo = c.lo;
        q.hi = c.hi;
        turnTo(0, c.knob);
        EXPECT_NEAR(app->play.tempo(), c.bpm, 1e-6) << c.lo << ".." << c.hi << " at " << c.knob;
    }
    QLinkSlot& mix = assign(T::FlexMix);
    mix.lo = 0.0f;
    mix.hi = 1.0f;
    // Read before the first turn, since moving the mix must leave both switches at whatever they
    // were.
    bool const tc = app->sampler().flexSwitch[0].load(), loop = app->sampler().flexSwitch[1].load();
    turnTo(0, 127);
    EXPECT_NEAR(app->sampler().flexAmount.load(), 1.0f, 1e-6);
    turnTo(0, 32);
    EXPECT_NEAR(app->sampler().flexAmount.load(), 32 / 127.0, 1e-6);
    EXPECT_EQ(app->sampler().flexSwitch[0].load(), tc) << "the switches stay as they are";
    EXPECT_EQ(app->sampler().flexSwitch[1].load(), loop);
}

TEST_F(QLinkMove, TheRecorderKeepsEachKindOfTargetUnderItsCode) {
    // The effect targets below need an effect in the slot they name. Pads 2 and 5 both get one:
    // the first is named by a case, the second is reached as the selected pad.
    kit().fx[1] = fxp::make("orvelin.reverb", true);
    for (int p : {2, 5})
        kit().pads[static_cast<std::size_t>(p)].fx[0] = fxp::make("orvelin.reverb", true);
    NoteEvent n;
    seq().tracks[1].events.push_back(n);
    app->ui.padUi.selectedPad = 5;
    record();
    app->sequencer().tick = 487;  // rounded down to 480
    auto generic = [](T t, int idx, int fx, int set) {
        // Packs a target into one number: bit 24 marks this form, the target starts at bit 18, the
        // index takes bits 14 to 17, the effect slot bits 12 and 13, and the parameter the bits
        // below. Index 1, for instance, adds 16384.
        return (1u << 24) + (static_cast<std::uint32_t>(t) << 18) + (static_cast<std::uint32_t>(idx & 15) << 14) +
               (static_cast<std::uint32_t>(fx & 3) << 12) + static_cast<std::uint32_t>(set);
    };
    struct Case {
        char const* what;
        T target;
        int pad, track, idx, fx, set;
        int onTrack, kind, tg;
        std::uint32_t code;
    };
    // Events land on the armed track unless the target names one. The tg column holds the pad, -2
    // for the program or -1 for neither; a slot on the current pad is recorded under the pad
    // selected at that moment, here 5. Mute and effects have codes of their own, the rest use the
    // packed form.
    Case const cases[] = {
        {"pad effect, fixed pad", T::PadEffect, 2, -1, 0, 0, 1, 0, 2, 2, 1 + 8192},
        {"pad effect, the current pad", T::PadEffect, -1, -1, 0, 0, 1, 0, 2, 5, 1 + 8192},
        {"program effect", T::ProgramEffect, -1, -1, 0, 1, 2, 0, 2, -2, 2 + 4096 + 0x6000},
        {"track mute", T::TrackMute, -1, 1, 0, 0, 0, 1, 1, -1, 256},
        {"a pad target", T::PadPan, 3, -1, 0, 0, 0, 0, 2, 3, generic(T::PadPan, 0, 0, 0)},
        {"a track target", T::TrackSend, -1, 1, 2, 0, 0, 1, 1, -1, generic(T::TrackSend, 2, 0, 0)},
        {"a mixer target", T::ReturnVolume, -1, -1, 1, 0, 0, 0, 1, -1, generic(T::ReturnVolume, 1, 0, 0)},
    };
    int knob = 10;  // each case one step further: 25 to 115
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        QLinkSlot& q = assign(c.target, c.pad, c.track);
        q.idx = static_cast<std::uint8_t>(c.idx);
        q.fx = static_cast<std::uint8_t>(c.fx);
        q.set = static_cast<std::uint16_t>(c.set);
        // Taken before the knob moves, because the recorder is expected to write this earlier
        // value at the loop start.
        double const before = app->qlinkValue(1);
        ASSERT_GE(before, 0.0);
        knob += 15;
        turnTo(0, knob);
        // Mute has two states, so knob 70, about 0.55, reads back as 1; the other targets read
        // back close to the knob's position.
        double const after = qlink::get(q, ctx());
        if (c.target == T::TrackMute)
            ASSERT_EQ(after, 1.0);
        else
            ASSERT_NEAR(after, knob / 127.0, 0.02);
        Track const& t = seq().tracks[static_cast<std::size_t>(c.onTrack)];
        std::vector<AutoEvent> mine;
        // Events of earlier cases stay on the track, so both code and tg are matched: the two pad
        // effect cases share a code and differ only in the pad.
        for (AutoEvent const& e : t.automation)
            if (e.p == c.code && e.tg == c.tg)
                mine.push_back(e);
        ASSERT_EQ(mine.size(), 2u);
        EXPECT_EQ(mine[0].t, 0u) << "the previous value at the loop start";
        EXPECT_NEAR(mine[0].v, before, 1e-6);
        EXPECT_EQ(mine[1].t, 480u);
        EXPECT_NEAR(mine[1].v, after, 1e-6);
        EXPECT_EQ(mine[1].ty, c.kind);
        // A second move at the same tick replaces the value.
        turnTo(0, knob + 5);
        // Still two events after the second move: the one at 480 takes the new value, and the loop
        // start gets no second entry.
        std::size_t count = 0;
        for (AutoEvent const& e : t.automation)
            if (e.p == c.code && e.tg == c.tg) {
                ++count;
                if (e.t == 480u) {
                    EXPECT_NEAR(e.v, qlink::get(q, ctx()), 1e-6);
                }
            }
        EXPECT_EQ(count, 2u);
    }
    // A track target on a track the sequence lacks records nothing.
    assign(T::TrackMute, -1, 7);
    std::size_t const kept = seq().tracks[0].automation.size() + seq().tracks[1].automation.size();
    turnTo(0, 3);
    EXPECT_EQ(seq().tracks[0].automation.size() + seq().tracks[1].automation.size(), kept);
}

TEST_F(QLinkMove, TheSliderShowsItsValueForASecond) {
    // An unnamed track is labelled by its number, Track 01, which the third case expects.
    seq().tracks[0].name = "";
    struct Case {
        char const* what;
        T target;
        int pad, track;
        bool shift;
        std::string prefix;
    };
    // Pad 17 is the second pad of the second bank, hence B02. Track 9 does not exist, so the label
    // falls back to the general Trk Vol.
    Case const cases[] = {
        {"pad level", T::PadLevel, -1, -1, false, "Pad A01 Level: "},
        {"pad level, fixed pad", T::PadLevel, 17, -1, false, "Pad B02 Level: "},
        {"track volume", T::TrackVolume, -1, -1, true, "Track 01 Level: "},
        {"track volume, named", T::TrackVolume, -1, 1, true, "Bass Level: "},
        {"track volume of no track", T::TrackVolume, -1, 9, true, "Trk Vol: "},
        {"track pan", T::TrackPan, -1, -1, true, "Trk Pan: "},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        QLinkSlot& q = slot(c.shift ? 4 : 0);
        q = QLinkSlot{};
        q.t = code(c.target);
        q.pad = static_cast<std::int16_t>(c.pad);
        q.trk = static_cast<std::int16_t>(c.track);
        app->setShift(c.shift);
        slider(90);
        app->setShift(false);
        ASSERT_TRUE(app->note().has_value());
        EXPECT_EQ(app->note()->rfind(c.prefix, 0), 0u) << *app->note();
        // Something has to follow the label, but how the value is written is left open.
        EXPECT_GT(app->note()->size(), c.prefix.size());
        EXPECT_EQ(app->ui.screenUi.noteDeadlineMs - app->millis(), 1000u);
        // Moves well past the one-second deadline and draws a frame, so the next case starts after
        // the old note's time is up.
        clock.advanceMillis(2000);
        frame();
    }
    // No target, or a Note On slot on a note-on target: no note.
    std::uint32_t const shown = app->ui.screenUi.noteDeadlineMs;
    slot(0) = QLinkSlot{};
    slider(10);
    EXPECT_EQ(app->ui.screenUi.noteDeadlineMs, shown);
    slot(0).t = code(T::PadTune);
    slot(0).on = true;
    slider(20);
    EXPECT_EQ(app->ui.screenUi.noteDeadlineMs, shown);
}

}  // namespace
}  // namespace orvl::test
