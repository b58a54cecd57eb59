/*
 * Tests MIDI crossing the App in both directions, judged by what the fixture's recording output
 * keeps in midi.sent: the bytes, the port mask and whether the audio entry was used. Input enters
 * through midiInput, or through a DeviceMidiIn that reads one end of a socket pair, and comes back
 * out because thru is on. Before startAsyncEngine the echo is there as soon as midiInput returns.
 * After it, a pass of engine().advance has to run first, so those tests advance before they read.
 */
#include <gtest/gtest.h>

#include "Emulation.h"

#include <string>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

#include "AppFixture.h"
#include "NoRealtime.h"
#include "WaitUntil.h"
#include "app/AppLocks.h"
#include "platform/MidiDevices.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using orvl::test::NoRealtime;
using orvl::test::openLines;

using AppMidiPorts = orvl::test::AppTest;

TEST_F(AppMidiPorts, SetMidiOutSwapsTheDevice) {
    orvl::test::RecordingMidiOut other;
    app->setMidiOut(&other);
    // The length of 1 keeps the literal's closing zero byte out of the message; 0xF8 is MIDI
    // Clock, complete in one byte.
    app->midiOut().sendRaw(1, reinterpret_cast<unsigned char const*>("\xF8"), 1);
    EXPECT_EQ(other.sent.size(), 1u);
    EXPECT_TRUE(midi.sent.empty());
    // The App belongs to the fixture and outlives the local device, so the test also detaches it
    // here before it goes out of scope.
    app->setMidiOut(nullptr);
    EXPECT_FALSE(app->midiOut().hasDevice());
}

// In place the caller's thread sends; once the engine runs on its own the
// pass is the only sender and takes the device's lock-free entry.
TEST_F(AppMidiPorts, ThePassTakesTheAudioEntryOnceTheEngineRunsAlone) {
    app->prefs.midiConfig.thru = 1;
    app->sendParams();
    Bytes const note{0x90, 0x3C, 0x64};
    app->midiInput(1, note.data(), 3, 10);
    ASSERT_EQ(midi.sent.size(), 1u);
    EXPECT_FALSE(midi.sent[0].fromAudio);
    midi.sent.clear();
    app->startAsyncEngine();
    app->sendParams();
    app->midiInput(1, note.data(), 3, 20);
    app->engine().advance(64, 48000);
    ASSERT_EQ(midi.sent.size(), 1u);
    EXPECT_EQ(midi.sent[0].data(), note);
    EXPECT_TRUE(midi.sent[0].fromAudio);
}

// Input off the reader thread runs through the parser at once; thru echoes
// each complete message to the output.
TEST_F(AppMidiPorts, InputParserCases) {
    app->prefs.midiConfig.thru = 1;
    struct Case {
        char const* name;
        Bytes in;
        std::vector<Bytes> out;
    };
    // The message has 102 bytes: 0xF0, the values 0 to 99 and 0xF7. The data stays below 0x80, so
    // no byte can be taken for a status byte.
    Bytes longSysex{0xF0};
    for (int i = 0; i < 100; ++i) longSysex.push_back(static_cast<std::uint8_t>(i));
    longSysex.push_back(0xF7);
    // In the first case 3C 00 reuses the status 0x90. In the second the clock byte lands inside a
    // note: it goes out first and the note still completes. The SysEx keeps its first 64 bytes,
    // 0xF0 and the values 0 to 62, without its closing 0xF7.
    Case const cases[] = {
        {"running status", {0x90, 0x3C, 0x64, 0x3C, 0x00}, {{0x90, 0x3C, 0x64}, {0x90, 0x3C, 0x00}}},
        {"real-time first", {0x90, 0x3C, 0xF8, 0x64}, {{0xF8}, {0x90, 0x3C, 0x64}}},
        {"long sysex cut", longSysex, {Bytes(longSysex.begin(), longSysex.begin() + 64)}},
    };
    for (Case const& c : cases) {
        midi.sent.clear();
        app->midiInput(1, c.in.data(), static_cast<int>(c.in.size()), 10);
        std::vector<Bytes> got;
        for (auto const& s : midi.sent) {
            auto d = s.data();
            // Thru sends in pieces of at most 32 bytes: join a cut SysEx.
            if (!got.empty() && got.back().size() % 32 == 0 && got.back()[0] == 0xF0)
                got.back().insert(got.back().end(), d.begin(), d.end());
            else
                got.push_back(d);
        }
        EXPECT_EQ(got, c.out) << c.name;
    }
    midi.sent.clear();
    Bytes const note{0x90, 0x3C, 0x64};
    app->midiInput(2, note.data(), 3, 20);  // the USB port is not the chosen one
    EXPECT_TRUE(midi.sent.empty());
}

TEST_F(AppMidiPorts, LoopbackLandsInTheRingInOrder) {
    ORVL_SKIP_UNDER_EMULATION();
    NoRealtime rt;
    app->prefs.midiConfig.thru = 1;
    app->startAsyncEngine();
    app->sendParams();
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    orvl::DescriptorRawMidi system;
    system.addCard("External MIDI", "MIDI UART", fds[0], -1);
    orvl::DeviceMidiIn in;
    testing::internal::CaptureStderr();
    in.open(system, app->midiInSink());
    // One card was added, so only TRS can be found.
    EXPECT_EQ(openLines(testing::internal::GetCapturedStderr()), "[orvelin] midi in: TRS open, USB not found\n");
    ASSERT_TRUE(in.running.load());
    midi.sent.clear();
    std::vector<Bytes> expected;
    for (int i = 0; i < 50; ++i) {
        Bytes const m{0x90, static_cast<std::uint8_t>(i), 100};
        // The loop index is the note number, so a lost, repeated or swapped message shows up when
        // the lists are compared.
        ASSERT_EQ(::write(fds[1], m.data(), 3), 3);
        expected.push_back(m);
    }
    std::vector<Bytes> got;
    // The bytes arrive on the reader's own time, so each round runs one pass and drains the
    // recorder until 50 messages are in. This thread plays the audio thread for the length of the
    // pass only.
    ASSERT_TRUE(orvl::test::waitUntil([&] {
        orvl::tAudioThread = true;
        app->engine().advance(64, 48000);
        orvl::tAudioThread = false;
        for (auto const& s : midi.sent) got.push_back(s.data());
        midi.sent.clear();
        return got.size() >= expected.size();
    }));
    EXPECT_EQ(got, expected);
    EXPECT_GT(app->lastMidiInUs(), 0u);
    // The reader closes first; with the far end closed before it, it would read an end of file.
    in.close_();
    ::close(fds[1]);
}

TEST_F(AppMidiPorts, ConfigurationStopsTheClockOnThePreviousPorts) {
    app->prefs.midiConfig.syncOut = 1;
    app->applyMidiConfig(false, false, 1);
    app->play.transportPlay();
    for (int i = 0; i < 4; ++i) app->engine().advance(512, 48000);
    // Without a started clock there would be nothing to stop, and the checks below would prove
    // nothing.
    ASSERT_TRUE(app->midiSync().clockOutStarted);
    midi.sent.clear();
    app->prefs.midiConfig.syncOut = 0;
    app->prefs.midiConfig.port = 1;
    app->applyMidiConfig(true, true, 1);
    ASSERT_FALSE(midi.sent.empty());
    // Stop has to be the first message and carry the old port mask; sent after the switch, it
    // would leave the old port's listener running.
    EXPECT_EQ(midi.sent.front().data(), Bytes{0xFC});
    EXPECT_EQ(midi.sent.front().ports, 1);
    EXPECT_FALSE(app->midiSync().clockOutStarted);
    EXPECT_EQ(app->engineParams().midi.port, 1) << "the engine has the new settings";
}

}  // namespace
