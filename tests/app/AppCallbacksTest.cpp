/*
 * Calls the hooks the app installs on its automation sink, sequencer and recorder directly, and
 * checks what reaches the MIDI output, the sampler and the project. Each test first sets by hand
 * the state a hook reads, such as the track's port or the sequencer's tick, then makes the call.
 * Results are read from the fixture's list of sent messages or from the sampler's own fields, so
 * the order of set-up, call and check matters.
 */
#include <gtest/gtest.h>

#include "AppFixture.h"

namespace orvl::test {
namespace {

using Bytes = std::vector<unsigned char>;

class AppCallbacks : public AppTest {};

TEST_F(AppCallbacks, AutomationBecomesMidiOnTheTracksOutput) {
    Track t;
    // Channels count from 1 here, so channel 3 gives every status byte below a low nibble of 2.
    t.midiCh = 3;
    struct Case {
        char const* name;
        int port;
        int controller;  // -1 a program change
        int value;
        int ports;
        Bytes bytes;
    };
    // Data bytes hold seven bits, so program 130 goes out as 130 & 127 = 2. Bend 8192 is 64 * 128
    // + 0 and is sent low part first, as 0 then 64.
    Case const cases[] = {
        {"program change, output 0 is the jack", 0, -1, 130, 1, {0xC2, 2}},
        {"bend 8192 is the centre", 2, 128, 8192, 2, {0xE2, 0, 64}},
        {"channel pressure", 3, 129, 200, 3, {0xD2, 200 & 127}},
        {"control change", 1, 74, 64, 1, {0xB2, 74, 64}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        midi.sent.clear();
        t.midiPort = c.port;
        if (c.controller < 0)
            app->automationSink().programHook(t, c.value);
        else
            app->automationSink().midiHook(t, c.controller, c.value);
        ASSERT_EQ(midi.sent.size(), 1u);
        EXPECT_EQ(midi.sent[0].data(), c.bytes);
        EXPECT_EQ(midi.sent[0].ports, c.ports);
        EXPECT_TRUE(midi.sent[0].timed);
    }
    midi.sent.clear();
    t.midiPort = -1;
    app->automationSink().midiHook(t, 7, 1);
    EXPECT_EQ(midi.sent.size(), 1u);
    EXPECT_EQ(midi.sent[0].ports, 0);  // no output chosen: the device drops it
    // Unlike the case above, where the message still reaches the device without a port, nothing is
    // sent at all here.
    app->midiOut().setDevice(nullptr);
    midi.sent.clear();
    app->automationSink().midiHook(t, 7, 1);
    EXPECT_TRUE(midi.sent.empty());
}

TEST_F(AppCallbacks, MidiOffTheAudioThreadIsDueAfterTheLatency) {
    app->engine().audioPass.outputDelayFrames = 441;
    Track t;
    app->automationSink().midiHook(t, 1, 1);
    ASSERT_EQ(midi.sent.size(), 1u);
    EXPECT_EQ(midi.sent[0].at, clock.nowMicros() + 10000u);  // 441 frames at 44.1 kHz
}

TEST_F(AppCallbacks, FlexBeatSequenceEventsReachTheSampler) {
    struct Case {
        std::uint32_t target;
        float value;
        bool flag;
        int slot0;
        int slot1;
        float amount;
        bool mode;
    };
    // The rows run in order on one sampler, so each expects the values left by the rows before it.
    // A true flag writes slot 1, a false one slot 0; pattern -0.2 is held at 0 and mix 1.7 at 1.
    Case const cases[] = {
        {autotarget::kFlexPattern, 1.0f, true, 0, 15, 1.0f, true},
        {autotarget::kFlexPattern, -0.2f, false, 0, 15, 1.0f, true},
        {autotarget::kFlexPattern, 0.5f, false, 8, 15, 1.0f, true},
        {autotarget::kFlexMix, 1.7f, false, 8, 15, 1.0f, true},
        {autotarget::kFlexMix, 0.3f, false, 8, 15, 0.3f, true},
        {autotarget::kFlexMode, 0.4f, false, 8, 15, 0.3f, false},
        {74, 0.9f, false, 8, 15, 0.3f, false},  // not a Flex Beat target
    };
    Sampler& s = app->sampler();
    for (Case const& c : cases) {
        AutoEvent e;
        e.p = c.target;
        e.v = c.value;
        app->automationSink().seqAutomation(e, c.flag);
        EXPECT_EQ(s.flexSlot[0].load(), c.slot0) << c.target << " " << c.value;
        EXPECT_EQ(s.flexSlot[1].load(), c.slot1);
        EXPECT_FLOAT_EQ(s.flexAmount.load(), c.amount);
        EXPECT_EQ(s.flexSwitch[1].load(), c.mode);
    }
}

TEST_F(AppCallbacks, ThePositionMapSubtractsALoopOnlyWhenLooping) {
    Sequencer& s = app->sequencer();
    s.tick = 1000;
    s.runTick = 20000;
    // Bound once, yet it follows the edits below, because the hook reads the position and the loop
    // at each call.
    auto const& map = app->recorder().runTickHook;
    // Tick 900 lies 100 before tick 1000, so it maps to 20000 - 100.
    EXPECT_DOUBLE_EQ(map(900), 19900);
    EXPECT_DOUBLE_EQ(map(1001), 20001 - 15360);  // ahead of the position: the previous pass
    seq().loopStart = 1;
    seq().loopEnd = 1;  // an empty loop: the sequence's length
    EXPECT_DOUBLE_EQ(map(1001), 20001 - 15360);
    seq().loop = false;
    EXPECT_DOUBLE_EQ(map(1001), 20001);
    s.runTick = 0;
    EXPECT_DOUBLE_EQ(map(10), 0);  // never below 0
}

TEST_F(AppCallbacks, ClicksStartInTheSamplerAtTheBeatsFrame) {
    MetroSettings m;
    m.level = 0.5f;
    m.accentLevel = 2.0f;
    app->settings.setMetroSettings(m, false);
    app->sequencer().eventFrame = 17;
    app->sequencer().clickHook(true);
    // A reference, so the second click is seen through it as well.
    Sampler::Click const& c = app->sampler().click;
    EXPECT_EQ(c.hz, 1600.0f);
    EXPECT_EQ(c.startFrame, 17u);
    EXPECT_FLOAT_EQ(c.level, 0.6f);  // clamped to 1, times 0.6
    EXPECT_EQ(c.length, 1323u);      // 30 ms at 44.1 kHz
    app->sequencer().clickHook(false);
    EXPECT_EQ(c.hz, 1000.0f);
    EXPECT_FLOAT_EQ(c.level, 0.3f);
}

TEST_F(AppCallbacks, RecordedNotesOfAMissingTrackAreDropped) {
    NoteEvent n;
    // Index 2 is past the sequence's tracks, and the next call names an unknown sequence id.
    app->recorder().noteSink(seqId(), 2, n);
    app->recorder().noteSink(seqId() + 100, 0, n);
    app->applyEngineEvents();
    EXPECT_TRUE(seq().tracks[0].events.empty());
    EXPECT_TRUE(app->takeList().empty());
}

}  // namespace
}  // namespace orvl::test
