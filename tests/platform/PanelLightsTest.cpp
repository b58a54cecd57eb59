/*
 * Checks which light messages the panel sends for a given snapshot of the app's state. The lights
 * post keyed messages to a writer, and a newer post replaces a pending one with the same key. Most
 * tests read and clear that pending list directly; the others start the writer's thread and read
 * the bytes from the far end of a socket. A pass posts only what differs from the pass before, so
 * the order of passes and their times matter within a test.
 */
#include "platform/PanelLights.h"

#include <gtest/gtest.h>

#include "Emulation.h"

#include <cmath>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

#include "platform/RawMidi.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Colours are given here as they go on the wire, in seven bits, so callers pass half of the
// eight-bit value: 0x80 becomes 0x40 and 255 becomes 127.
Bytes pad(int p, int r, int g, int b) {
    return {0xF0, 0x47, 0x7F, 0x7F, 0x65, 0x00, 0x04, static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(r),
            static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b), 0xF7};
}
Bytes led(int c, int v) { return {0xB0, static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(v)}; }

// A writer on a socket whose thread is not started: each pass's posts stay
// in its pending list until the test sends them.
class PanelLightsTest : public ::testing::Test {
protected:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        far_ = fds[1];
        // The card gets one end of the pair as its output and the test keeps the other, where it
        // reads what the panel would receive.
        system_.addCard("Control Surface", "MIDI UART", -1, fds[0]);
        std::string error;
        writer.out = system_.open("hw:0,0", orvl::MidiStream::output, false, error);
    }
    void TearDown() override { ::close(far_); }

    // Bytes posted since the last call, in posting order.
    Bytes posted() {
        Bytes all;
        for (auto const& m : writer.pending) all.insert(all.end(), m.bytes.begin(), m.bytes.end());
        writer.pending.clear();
        return all;
    }
    // The result is -1 when nothing is pending for this light, which tells an unchanged light from
    // one set to 0.
    int ledValue(int light) {
        int v = -1;
        for (auto const& m : writer.pending)
            if (m.key == orvl::McuWriter::controllerKey(light)) v = m.bytes[2];
        return v;
    }
    // Sends what is pending through the writer's thread; what arrived.
    Bytes sent() {
        // Opening starts the thread and stopping ends it, so the pending messages are already in
        // the socket when recv runs. It must not wait, because a test that sent nothing would
        // block.
        writer.open(system_);
        writer.stop();
        Bytes got(4096);
        ssize_t const n = ::recv(far_, got.data(), got.size(), MSG_DONTWAIT);
        got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return got;
    }

    orvl::DescriptorRawMidi system_;
    int far_ = -1;
    orvl::McuWriter writer;
    orvl::PanelLights lights{writer};
};

TEST_F(PanelLightsTest, StartupLightsOnTheWire) {
    ORVL_SKIP_UNDER_EMULATION();
    lights.startup(2);
    Bytes expected;
    for (int p = 0; p < 16; ++p) {
        Bytes const b = pad(p, 0, 0, 0);
        expected.insert(expected.end(), b.begin(), b.end());
    }
    // Eight lights from controller 57 follow the pads, and the argument 2 picks 57 + 2 = 59 as the
    // lit one.
    for (int i = 0; i < 8; ++i) {
        Bytes const b = led(57 + i, i == 2 ? 127 : 0);
        expected.insert(expected.end(), b.begin(), b.end());
    }
    for (int c : {83, 84, 80}) {
        Bytes const b = led(c, 0);
        expected.insert(expected.end(), b.begin(), b.end());
    }
    EXPECT_EQ(sent(), expected);
}

TEST_F(PanelLightsTest, FirstPassThenASteadyPanelSendsNothing) {
    orvl::PanelSnapshot s;
    s.screenShown = true;  // the main screen
    // Halved for the wire this is 0x40, 0x20, 0x10, and the slider is addressed as pad 16, after
    // the sixteen pads.
    s.slider = 0x804020;
    s.sequenceLoops = 1;
    lights.pass(s, 1000);
    Bytes const first = posted();
    // The slider's colour, the SEQ light lit on the main screen, SHIFT at 3, LOOP lit by the looping sequence.
    auto contains = [&](Bytes const& part) { return std::search(first.begin(), first.end(), part.begin(), part.end()) != first.end(); };
    EXPECT_TRUE(contains(pad(16, 0x40, 0x20, 0x10)));
    EXPECT_TRUE(contains(led(7, 2)));
    EXPECT_TRUE(contains(led(49, 3)));
    EXPECT_TRUE(contains(led(74, 2)));
    EXPECT_TRUE(contains(led(81, 3)));
    EXPECT_TRUE(contains(led(80, 1)));
    lights.pass(s, 1010);
    EXPECT_EQ(posted(), Bytes{}) << "nothing changed";

    s.running = true;
    lights.pass(s, 1020);
    EXPECT_EQ(posted(), (Bytes{0xB0, 81, 1, 0xB0, 82, 3})) << "only STOP and PLAY changed";
}

TEST_F(PanelLightsTest, SeqRecBlinksWithTheTempo) {
    // The period is 60000 / bpm kept between 20 and 3000 ms: 120 gives 500, 4000 would give 15 and
    // is raised to 20, 10 would give 6000 and is cut to 3000. Without a tempo it is 500.
    struct Case {
        double bpm;
        int period;
    } const cases[] = {{120, 500}, {4000, 20}, {10, 3000}, {0, 500}};
    for (auto const& c : cases) {
        // Each case needs its own lights object, since the values remembered from the case before
        // would hide a first post.
        orvl::PanelLights l(writer);
        orvl::PanelSnapshot s;
        s.recording = c.bpm > 0;
        s.recArmed = c.bpm == 0;  // armed and stopped, no tempo seen
        s.tempo = c.bpm;
        std::vector<int> values;
        // It is also an even multiple of each period, so the blink starts in its bright half: 3,
        // then nothing new just before the period ends, then 1, then 3.
        std::uint64_t const start = 600000;  // a multiple of every period
        for (std::uint64_t t : {start, start + c.period - 1, start + c.period, start + 2 * c.period}) {
            writer.pending.clear();
            l.pass(s, t);
            values.push_back(ledValue(80));
        }
        EXPECT_EQ(values, (std::vector<int>{3, -1, 1, 3})) << c.bpm;
    }
    EXPECT_EQ(orvl::blinkPeriodMs(120), 500);
}

TEST_F(PanelLightsTest, MetersEveryFiftyMilliseconds) {
    // Turns decibels into amplitude, so -12 dB is about 0.251. That level already lights the
    // second step, while -12.1 lights only the first.
    auto amp = [](double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); };
    EXPECT_EQ(orvl::meterMask(amp(-12.1)), 1);
    EXPECT_EQ(orvl::meterMask(amp(-12.0)), 3);
    EXPECT_EQ(orvl::meterMask(1.0f), 31);
    EXPECT_EQ(orvl::meterMask(amp(-30)), 0);
    EXPECT_EQ(orvl::meterMask(0.0f), 0);

    orvl::PanelSnapshot s;
    s.outPeak[0] = 1.0f;
    s.outPeak[1] = amp(-12.0);
    lights.pass(s, 0);
    EXPECT_EQ(ledValue(83), -1) << "the first pass only starts the meter clock";
    writer.pending.clear();
    lights.pass(s, 49);
    EXPECT_EQ(ledValue(83), -1);
    lights.pass(s, 50);
    EXPECT_EQ(ledValue(83), 31);
    EXPECT_EQ(ledValue(84), 3);
}

TEST_F(PanelLightsTest, PadsFlashWhiteAndFollowTheScreen) {
    lights.flash(3);
    // A new flash first blacks out the pad flashed before it, so pad 3's black is posted ahead of
    // pad 7's white.
    lights.flash(7);
    // Pad 3's white and then black share its key: only the black is left to send.
    Bytes flashes = pad(3, 0, 0, 0);
    Bytes const white7 = pad(7, 127, 127, 127);
    flashes.insert(flashes.end(), white7.begin(), white7.end());
    EXPECT_EQ(posted(), flashes);

    orvl::PanelSnapshot s;
    s.padsDriven = true;
    s.pads[5] = {200, 100, 2};
    lights.pass(s, 0);
    Bytes const all = posted();
    // Data bytes stay below 0x80, so each 0xF0 found marks the start of exactly one colour
    // message.
    EXPECT_EQ(std::count(all.begin(), all.end(), 0xF0), 17) << "all sixteen pads and the slider";
    s.pads[5] = {0, 0, 0};
    s.pads[6] = {255, 0, 0};
    lights.pass(s, 10);
    Bytes const p5 = pad(5, 0, 0, 0), p6 = pad(6, 127, 0, 0);
    Bytes expected = p5;
    expected.insert(expected.end(), p6.begin(), p6.end());
    EXPECT_EQ(posted(), expected);
    // Pad 5 is already black from the pass before, so only pad 6 needs a message.
    s.padsDriven = false;
    lights.pass(s, 20);
    EXPECT_EQ(posted(), pad(6, 0, 0, 0)) << "leaving the screen blanks the lit pads";
}

TEST_F(PanelLightsTest, KeyPostedRedThenBlueSendsOnlyBlue) {
    ORVL_SKIP_UNDER_EMULATION();
    // Both posts happen before the thread starts, so the second replaces the first while it is
    // still pending.
    writer.padColor(5, 255, 0, 0);
    writer.padColor(5, 0, 0, 255);
    EXPECT_EQ(sent(), pad(5, 0, 0, 127));
}

}  // namespace
