/*
 * Feeds controller events, keyboard codes and power key records to the panel input and compares
 * the calls that reach a recording app. The app writes each call as text, such as onKnob(0,5,45),
 * and take() returns and empties the list, so a check sees only what happened since the one
 * before. Tables cover the plain mappings; separate tests cover state that spans events, such as a
 * held push or a knob's last position. The final test calls a pure function that picks the action
 * due for held buttons from a set of flags and press times.
 */
#include "platform/PanelInput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "RecordingPanelApp.h"

namespace {

using Calls = std::vector<std::string>;

// The defaults describe an event still to be handled by the main loop. With fast set, the pad
// calls are reported as fast and carry the given time.
orvl::McuEvent ev(int kind, int id, int value, int channel, std::uint64_t time = 0, bool fast = false) {
    orvl::McuEvent e;
    e.kind = kind;
    e.id = static_cast<std::uint8_t>(id);
    e.value = static_cast<std::uint8_t>(value);
    e.channel = static_cast<std::uint8_t>(channel);
    e.time = time;
    e.fast = fast;
    return e;
}
orvl::McuEvent down(int note, int channel = 0, int velocity = 100) {
    return ev(orvl::kMcuNoteOn, note, velocity, channel);
}
orvl::McuEvent up(int note, int channel = 0) { return ev(orvl::kMcuNoteOff, note, 0, channel); }
orvl::McuEvent cc(int id, int value, int channel = 0) { return ev(orvl::kMcuControl, id, value, channel); }

// The panel is constructed from the app, so the app must be declared first: members are built in
// this order and destroyed in reverse.
class PanelInputTest : public ::testing::Test {
protected:
    orvl::test::RecordingPanelApp app;
    orvl::PanelInput panel{app};
};

// Presses come on channel 3, where note 36 opens the sample select. On channel 9 the same note is
// a pad, as the next test shows.
TEST_F(PanelInputTest, ButtonTable) {
    struct Case {
        int note;
        Calls press, release;
    } const cases[] = {
        {0, {"onKnobFx(0)"}, {}},
        {7, {"onSeq(0)"}, {"onSeqUp(0)"}},
        {9, {"onErase(0)"}, {"onEraseUp(0)"}},
        {13, {"onSoftKey(1)"}, {"onSoftKeyUp(1)"}},
        {36, {"openSampleSelect(0)"}, {}},
        {49, {"setShift(1)"}, {"setShift(0)"}},
        {53, {"tapDown(0)"}, {"tapUp(0)"}},
        {54, {"onStep(1)"}, {}},
        {55, {"onStep(-1)"}, {}},
        {74, {"onLoopButton(0)"}, {"onLoopUp(0)"}},
        {81, {"transportStop(0)"}, {}},
        {82, {"transportPlay(0)"}, {}},
        {2, {}, {}},  // unmapped
    };
    for (auto const& c : cases) {
        panel.redraw = false;
        panel.dispatch(down(c.note, 3));
        EXPECT_EQ(app.take(), c.press) << c.note;
        EXPECT_TRUE(panel.redraw) << "a press always redraws, " << c.note;
        panel.redraw = false;
        panel.dispatch(ev(orvl::kMcuNoteOn, c.note, 0, 3));  // velocity 0 is a release
        EXPECT_EQ(app.take(), c.release) << c.note;
        // Note 7 calls onSeqUp on release and redraws; note 0 calls nothing and does not; note 9
        // calls onEraseUp and still leaves redraw false.
        bool const redraws = !c.release.empty() && c.note != 9;
        EXPECT_EQ(panel.redraw, redraws) << "ERASE's and silent releases draw nothing, " << c.note;
    }
}

TEST_F(PanelInputTest, PadsByNoteAndChannel) {
    app.driven = false;
    // Note 82 is pad 3 on channel 9 but PLAY on channel 0. Note 39 on channel 9 belongs to no pad
    // and leaves no trace in the expected calls.
    panel.dispatch({ev(orvl::kMcuNoteOn, 82, 90, 9, 777, true), ev(orvl::kMcuNoteOff, 82, 0, 9, 800, true),
                    down(82, 0), down(39, 9), up(39, 9), down(36, 9, 5)});
    EXPECT_EQ(app.take(), (Calls{"padDown(3,90,fast,777)", "flash(3)", "padUp(3,fast)", "transportPlay(0)",
                                 "padDown(1,5,slow,0)", "flash(1)"}));
    // While the app drives the pads, a hit is passed on without the flash that followed it above.
    app.driven = true;
    panel.dispatch(down(37, 9));
    EXPECT_EQ(app.take(), (Calls{"padDown(0,100,slow,0)"}));
}

TEST_F(PanelInputTest, ControllersKnobsEncoderAndVolume) {
    // The second value passed to onKnob is the change since that knob's last reading, 0 on the
    // first one: 40 then 45 gives 5, 100 then 90 gives -10. Controllers 16 to 18 are knobs 0 to 2
    // and 20 is knob 3, because 19 is the volume. Controller 21 does nothing.
    panel.dispatch({cc(16, 40), cc(16, 45), cc(18, 10, 4), cc(20, 100), cc(20, 90), cc(21, 5)});
    EXPECT_EQ(app.take(), (Calls{"onKnob(0,0,40)", "onKnob(0,5,45)", "onKnob(2,0,10)", "onKnob(3,0,100)",
                                 "onKnob(3,-10,90)"}));
    struct Enc {
        int value, delta;
    } const encs[] = {{1, 1}, {64, 64}, {65, -63}, {127, -1}};
    // Encoder values are signed seven-bit steps: up to 64 they count as they are, above that 128
    // is subtracted, so 65 gives 65 - 128 = -63 and 127 gives -1.
    for (auto const& e : encs) {
        panel.dispatch(cc(100, e.value));
        EXPECT_EQ(app.take(), (Calls{"onEncoder(" + std::to_string(e.delta) + ")"})) << e.value;
    }
    struct Vol {
        int value;
        float gain;
    } const vols[] = {{0, 0.0f}, {50, 0.6f * (50 / 127.0f)}, {127, 1.0f}};
    // The gain curve has two pieces. Up to 50 it is a line, giving about 0.236 at 50; from 51 it
    // is a quadratic, giving about 0.257 at 51 and 1.3 - 0.58 + 0.28 = 1 at 127.
    for (auto const& v : vols) {
        panel.dispatch(cc(19, v.value));
        EXPECT_FLOAT_EQ(app.gain, v.gain) << v.value;
    }
    float const v51 = 51 / 127.0f;
    panel.dispatch(cc(19, 51));
    EXPECT_FLOAT_EQ(app.gain, 1.3f * v51 * v51 - 0.58f * v51 + 0.28f);
    // Compared exactly and not within a float tolerance: full volume must give a gain of precisely
    // 1.
    EXPECT_EQ(orvl::mainVolumeGain(127), 1.0f);
}

TEST_F(PanelInputTest, PushShortTurnedAndRepeated) {
    // The press time handed to the app is the time last set here, not the event's own time.
    panel.setNowMs(4242);
    panel.dispatch(down(111));
    EXPECT_TRUE(app.pushDown);
    EXPECT_EQ(app.pushDownAt, 4242u);
    panel.dispatch(down(111));  // a second press while held is ignored
    // The push is reported at the release, since only then is it known that the button was neither
    // turned nor held long.
    panel.dispatch(up(111));
    EXPECT_EQ(app.take(), (Calls{"onPush(0)"}));
    EXPECT_FALSE(app.pushDown);
    panel.dispatch(up(111));  // a release while not held is ignored
    EXPECT_TRUE(app.take().empty());

    panel.dispatch({down(111), cc(100, 1), up(111)});
    EXPECT_EQ(app.take(), (Calls{"onEncoder(1)"})) << "turned while held: no push";
    EXPECT_FALSE(panel.longArmed);
}

TEST_F(PanelInputTest, KeyboardTable) {
    namespace k = orvl::key;
    // Digit keys play pads at a fixed velocity of 100: 1 is pad 0 and 0 is pad 9. Releasing a
    // digit sends nothing, while releasing Shift must clear the shift state. Code 30 has no
    // mapping.
    struct Case {
        int code;
        bool pressed;
        Calls calls;
    } const cases[] = {
        {k::kLeftShift, true, {"setShift(1)"}}, {k::kRightShift, false, {"setShift(0)"}},
        {k::k1, true, {"padDown(0,100,slow,0)"}}, {10, true, {"padDown(8,100,slow,0)"}},
        {k::k0, true, {"padDown(9,100,slow,0)"}}, {k::k1, false, {}},
        {k::kF3, true, {"onSoftKey(2)"}},         {k::kUp, true, {"onEncoder(1)"}},
        {k::kDown, true, {"onEncoder(-1)"}},      {30, true, {}},
    };
    for (auto const& c : cases) {
        panel.keyboardKey(c.code, c.pressed);
        EXPECT_EQ(app.take(), c.calls) << c.code;
    }
    panel.keyboardKey(k::kEnter, true);
    EXPECT_FALSE(app.pushDown) << "Enter leaves the App's push alone";
    panel.keyboardKey(k::kEnter, false);
    EXPECT_EQ(app.take(), (Calls{"onPush(0)"}));
}

TEST_F(PanelInputTest, PowerKeyRecords) {
    int fds[2];
    // The write end stays open, so a blocking read would hang once the records run out; O_NONBLOCK
    // lets the read return instead.
    ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
    auto record = [&](int type, int code, int value) {
        // The record has the layout of a 64-bit Linux input_event: 16 bytes of time, left zero,
        // then type, code and value.
        unsigned char r[24] = {};
        std::uint16_t const t = static_cast<std::uint16_t>(type), c = static_cast<std::uint16_t>(code);
        std::int32_t const v = value;
        std::memcpy(r + 16, &t, 2);
        std::memcpy(r + 18, &c, 2);
        std::memcpy(r + 20, &v, 4);
        ASSERT_EQ(::write(fds[1], r, 24), 24);
    };
    record(1, 116, 0);  // a release
    record(4, 116, 1);  // not a key
    panel.powerKeyReady(fds[0]);
    EXPECT_TRUE(app.take().empty());
    // Two presses with a separator between them wait in the pipe and are read in one pass, which
    // must give a single call.
    record(1, 116, 1);
    record(0, 0, 0);
    record(1, 116, 1);
    panel.powerKeyReady(fds[0]);
    EXPECT_EQ(app.take(), (Calls{"onPowerButton(0)"})) << "once per pass";
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(PanelInputLog, LinesForEachKind) {
    orvl::test::RecordingPanelApp app;
    orvl::PanelInput panel(app, 500, true);
    testing::internal::CaptureStderr();
    // Nine events give eight lines: the release of the unmapped note 90 is not logged. Controllers
    // and notes appear in hex in some lines, so 33 reads 0x21 and 82 reads 0x52.
    panel.dispatch({cc(19, 64, 1), cc(20, 3), cc(100, 0x7F), cc(17, 9), cc(33, 1), down(82, 9), up(49, 0),
                    down(90, 2), up(90, 2)});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[orvelin] mcu: Main Volume ch=1 = 64/127\n"
              "[orvelin] mcu: Fader ch=0 = 3/127\n"
              "[orvelin] mcu: Encoder delta=-1 ch=0 (raw=0x7f)\n"
              "[orvelin] mcu: Q-link 1 ch=0 = 9/127 (delta +0)\n"
              "[orvelin] mcu: CC UNMAPPED ch=0 id=0x21 val=1\n"
              "[orvelin] mcu: Pad 3 down ch=9 (note 0x52 vel=100)\n"
              "[orvelin] mcu: Shift up ch=0 (note 0x31 vel=0)\n"
              "[orvelin] mcu: UNMAPPED NoteOn ch=2 note=0x5a vel=100\n");
}

}  // namespace

namespace {

TEST(PanelHeldButtons, HoldsActAt500msInOrder) {
    using A = orvl::HeldAction;
    auto holds = [](auto&& set) {
        orvl::PanelHolds h;
        // Every button counts as pressed at 1000, so a now of 1499 means 499 ms held and 1500
        // means 500. The setter then raises the flags that matter to the case.
        h.tapDownAt = h.bankDownAt = h.seqDownAt = h.loopDownAt = 1000;
        set(h);
        return h;
    };
    struct Case {
        char const* name;
        orvl::PanelHolds h;
        // Held time is an unsigned 32-bit difference, so it survives the wrap: 0x100 - 0xFFFFFF00
        // = 0x200, which is 512 ms and past the limit.
        std::uint32_t now;
        // A blocked hold ends in one of two ways: metronome, tempo and theme give none, while
        // sequence and loop give an action that clears the hold.
        A action;
    } const cases[] = {
        {"metronome at 499", holds([](auto& h) { h.metroHold = true; }), 1499, A::none},
        {"metronome at 500", holds([](auto& h) { h.metroHold = true; }), 1500, A::openMetro},
        {"metronome once", holds([](auto& h) { h.metroHold = h.metroHoldDone = true; }), 1500, A::none},
        {"metronome not over a modal", holds([](auto& h) { h.metroHold = h.modalUp = true; }), 1500, A::none},
        {"tempo", holds([](auto& h) { h.tempoHold = true; }), 1500, A::openTempoWindow},
        {"tempo not over an overlay", holds([](auto& h) { h.tempoHold = h.overlayShown = true; }), 1600, A::none},
        {"theme at 499", holds([](auto& h) { h.bankHold = true; }), 1499, A::none},
        {"theme at 500", holds([](auto& h) { h.bankHold = true; }), 1500, A::startThemePick},
        {"theme while picking", holds([](auto& h) { h.bankHold = h.themePicking = true; }), 1500, A::none},
        {"next sequence", holds([](auto& h) { h.seqHold = true; h.baseScreen = 0; }), 1500, A::openNextSequence},
        {"next sequence off the main screen", holds([](auto& h) { h.seqHold = true; h.baseScreen = 3; }), 1500,
         A::clearSeqHold},
        {"next sequence under a pushed screen", holds([](auto& h) { h.seqHold = h.screenPushed = true; }), 1500,
         A::clearSeqHold},
        {"loop at 499", holds([](auto& h) { h.loopHold = true; }), 1499, A::none},
        {"loop at 500", holds([](auto& h) { h.loopHold = true; }), 1500, A::openSequenceLoop},
        {"loop under a modal", holds([](auto& h) { h.loopHold = h.modalUp = true; }), 1500, A::clearLoopHold},
        {"metronome before loop", holds([](auto& h) { h.metroHold = h.loopHold = true; }), 1500, A::openMetro},
        {"the counter wraps", holds([](auto& h) { h.loopHold = true; h.loopDownAt = 0xFFFFFF00u; }), 0x100u,
         A::openSequenceLoop},
    };
    for (auto const& c : cases) EXPECT_EQ(orvl::heldAction(c.h, c.now), c.action) << c.name;
}

}  // namespace
