/*
 * Checks the MIDI device layer from the port finders up to the App's own input and output. Fake
 * cards and socket pairs stand in for hardware, so a test can stall a port, fail its writes or
 * feed it bytes. On the way out, a send is queued and a port thread writes it later, which is why
 * results are awaited with waitUntil instead of read at once. On the way in, a reader thread hands
 * bytes to the App, and its advance call passes them on to the recording output when thru is set.
 */
#include "app/MidiDevices.h"

#include <gtest/gtest.h>

#include "Emulation.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

#include "AllocGuard.h"
#include "AppFixture.h"
#include "FakeMidiPorts.h"
#include "WaitUntil.h"
#include "app/AppLocks.h"
#include "platform/ThreadPolicy.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// While one of these lives, a request for a scheduling policy is answered with EPERM, so port
// threads run without realtime priority. The member initialiser reads the old hook before the
// constructor body replaces it. Declare it before the device object: locals are destroyed in
// reverse order, so the hook is put back only after the device has gone.
struct NoRealtime {
    orvl::prio::SetScheduler saved = orvl::prio::schedulerHook();
    NoRealtime() {
        orvl::prio::schedulerHook() = [](pthread_t, int, sched_param const*) { return EPERM; };
    }
    ~NoRealtime() { orvl::prio::schedulerHook() = saved; }
};

// The captured log without the port threads' scheduling lines, which a thread
// writes when it starts: before the capture ends or after it.
std::string openLines(std::string const& captured) {
    std::string kept;
    for (std::size_t at = 0; at < captured.size();) {
        // A last line without a newline makes find return npos, and the min turns that into the
        // final index. With "ab\ncd" the first line ends at 3 and the second at 5. An empty
        // capture never enters the loop, so size() - 1 cannot wrap here.
        std::size_t const end = std::min(captured.find('\n', at), captured.size() - 1) + 1;
        if (captured.compare(at, 17, "[orvelin] thread ") != 0)
            kept += captured.substr(at, end - at);
        at = end;
    }
    return kept;
}

// The last two arguments of addCard are the input and the output descriptor, with -1 for an end
// the card lacks. The gadget is the second card added, hence "hw:1,0", and it has no input, so
// asking for one gives an empty name. The external card is the reverse: it opens for input and
// gives null for output.
TEST(MidiPortFinders, NamesAndDrivers) {
    orvl::DescriptorRawMidi system;
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    system.addCard("Control Surface", "MIDI UART", -1, -1);
    system.addCard("MIDI Gadget", "MIDI Gadget", -1, fds[0]);
    system.addCard("External_MIDI", "MIDI UART", fds[1], -1);
    EXPECT_EQ(orvl::findExternalMidiGadgetPort(system, orvl::MidiStream::output), "hw:1,0");
    EXPECT_EQ(orvl::findExternalMidiGadgetPort(system, orvl::MidiStream::input), "");
    EXPECT_NE(orvl::openExternalMidi(system, orvl::MidiStream::input), nullptr);
    EXPECT_EQ(orvl::openExternalMidi(system, orvl::MidiStream::output), nullptr) << "no output there";
}

// The log is compared whole, without openLines, because no port thread starts and so none can add
// a scheduling line. A send must then leave the queue's write counter at 0 instead of filling a
// ring nobody empties.
TEST(DeviceMidiOutPorts, WithoutPortsEverythingIsDropped) {
    NoRealtime rt;
    orvl::test::FakeMidiCards cards;
    cards.hasTrs = cards.hasUsb = false;
    orvl::DeviceMidiOut out;
    testing::internal::CaptureStderr();
    out.open(cards);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[orvelin] midi out: TRS not found, USB not found\n");
    EXPECT_FALSE(out.isRunning());
    std::uint8_t const b[3] = {0x90, 60, 100};
    out.sendRaw(3, b, 3);
    EXPECT_EQ(out.otherWrite.load(), 0u);
}

// The first argument of a send is a set of ports: 1 is TRS, 2 is USB and 3 is both. USB therefore
// gets two messages and TRS one.
TEST(DeviceMidiOutPorts, CutsToThirtyTwoBytesAndSendsBothPorts) {
    ORVL_SKIP_UNDER_EMULATION();
    NoRealtime rt;
    orvl::test::FakeMidiCards cards;
    orvl::DeviceMidiOut out;
    testing::internal::CaptureStderr();
    out.open(cards);
    EXPECT_EQ(openLines(testing::internal::GetCapturedStderr()), "[orvelin] midi out: TRS open, USB hw:1,0\n");
    // Byte values equal to their positions show where the cut falls: 0 to 31 must arrive, 32 to 39
    // must not.
    Bytes forty(40);
    for (int i = 0; i < 40; ++i) forty[i] = static_cast<std::uint8_t>(i);
    out.sendRaw(3, forty.data(), 40);
    out.send(2, orvl::MidiMessage{0xC1, 7, 99});  // program change: two bytes
    out.sendRaw(1, forty.data(), 0);               // nothing
    ASSERT_TRUE(orvl::test::waitUntil([&] { return cards.usb.taken().size() == 2; }));
    ASSERT_TRUE(orvl::test::waitUntil([&] { return cards.trs.taken().size() == 1; }));
    EXPECT_EQ(cards.usb.taken()[0].bytes, Bytes(forty.begin(), forty.begin() + 32));
    EXPECT_EQ(cards.trs.taken()[0].bytes, Bytes(forty.begin(), forty.begin() + 32));
    EXPECT_EQ(cards.usb.taken()[1].bytes, (Bytes{0xC1, 7}));
    out.close_();
    // Checked again after closing, so that a late write of the zero-length message would still be
    // counted.
    EXPECT_EQ(cards.trs.taken().size(), 1u);
}

// A port that takes nothing gets two hundred writes of a message; a port whose
// reader is gone fails the write at once and the message is lost after one try.
// Either way the next message goes out when the port can take it.
TEST(DeviceMidiOutPorts, AMessageAPortRefusesIsGivenUpAndTheNextOneGoesOut) {
    ORVL_SKIP_UNDER_EMULATION();
    struct Case {
        char const* what;
        bool stalled;
        int failWith;
        int tries;
    };
    for (Case const& c :
         {Case{"stalled", true, 0, orvl::DeviceMidiOut::kWriteTries}, Case{"reader gone", false, EPIPE, 1}}) {
        SCOPED_TRACE(c.what);
        NoRealtime rt;
        orvl::test::FakeMidiCards cards;
        cards.hasTrs = false;
        cards.usb.stalled = c.stalled;
        cards.usb.failWith = c.failWith;
        orvl::DeviceMidiOut out;
        testing::internal::CaptureStderr();
        out.open(cards);
        testing::internal::GetCapturedStderr();
        std::uint8_t const b[3] = {0x90, 60, 100};
        out.sendRaw(2, b, 3);
        // The port may be repaired only after the first message has used up its tries; repaired
        // earlier, it would accept that message and the case would test nothing.
        ASSERT_TRUE(orvl::test::waitUntil([&] { return cards.usb.callCount() >= c.tries; }));
        {
            // The port thread can be inside a write at this moment, so both settings change
            // together under the fake's mutex.
            std::lock_guard lock(cards.usb.mutex);
            cards.usb.stalled = false;
            cards.usb.failWith = 0;
        }
        std::uint8_t const next[3] = {0x80, 60, 0};
        out.sendRaw(2, next, 3);
        ASSERT_TRUE(orvl::test::waitUntil([&] { return !cards.usb.taken().empty(); }));
        // One call more than the tries belongs to the second message. For the port whose reader is
        // gone that is 1 + 1 = 2, and a further retry of the first message would make it 3.
        EXPECT_EQ(cards.usb.callCount(), c.tries + 1) << "the first message was given up";
        EXPECT_EQ(cards.usb.taken()[0].bytes, (Bytes{0x80, 60, 0}));
    }
}

// The test thread poses as the audio thread while the senders' mutex is already held, so a send
// that tried to take the lock could not get through. The allocation count is read before the flag
// is cleared, while the guard is still alive.
TEST(DeviceMidiOutPorts, AudioThreadSendsTakeNoLockAndAllocateNothing) {
    ORVL_SKIP_UNDER_EMULATION();
    NoRealtime rt;
    orvl::test::FakeMidiCards cards;
    orvl::DeviceMidiOut out;
    testing::internal::CaptureStderr();
    out.open(cards);
    testing::internal::GetCapturedStderr();
    std::uint8_t const b[3] = {0x90, 60, 100};
    {
        std::lock_guard held(out.mutex);  // a UI sender holds the lock
        orvl::tAudioThread = true;
        orvl::test::AllocGuard guard;
        for (int i = 0; i < 1100; ++i) out.sendRawAt(1, b, 3, 0);  // more than the ring: the rest dropped
        EXPECT_EQ(guard.count(), 0u);
        orvl::tAudioThread = false;
    }
    // Both counters only run upwards, so their difference is the number of messages waiting. It
    // may not pass kSlots, yet at least kSlots sends must have been accepted, however many the
    // port thread has taken out meanwhile.
    EXPECT_LE(out.audioWrite.load() - out.audioRead.load(), orvl::DeviceMidiOut::kSlots);
    EXPECT_GE(out.audioWrite.load(), orvl::DeviceMidiOut::kSlots);
}

// --- the App's side ------------------------------------------------------------

using AppMidiPorts = orvl::test::AppTest;

// Of five sends the first has no target and is lost, which leaves four. Before a due callback is
// set the stamp is 0, afterwards it is the callback's 5000, and a time given by the caller, here
// 77, is kept. The 0xD0 message carries one data byte, so its third byte is not sent.
TEST_F(AppMidiPorts, MidiOutRefStampsUntimedSendsOnly) {
    orvl::test::RecordingMidiOut target;
    orvl::MidiOutRef ref;
    std::uint8_t const b[3] = {0x90, 60, 100};
    ref.sendRaw(1, b, 3);  // no target: dropped
    ref.setDevice(&target);
    ref.sendRaw(1, b, 3);
    ref.setDue([](void*) -> std::uint64_t { return 5000; }, nullptr);
    ref.sendRaw(2, b, 3);
    ref.send(1, orvl::MidiMessage{0xD0, 9, 0});
    ref.sendRawAt(1, b, 3, 77);
    ASSERT_EQ(target.sent.size(), 4u);
    EXPECT_EQ(target.sent[0].at, 0u);
    EXPECT_EQ(target.sent[1].at, 5000u);
    EXPECT_EQ(target.sent[1].ports, 2);
    EXPECT_EQ(target.sent[2].data(), (Bytes{0xD0, 9}));
    EXPECT_EQ(target.sent[2].at, 5000u);
    EXPECT_EQ(target.sent[3].at, 77u);
    for (auto const& s : target.sent) EXPECT_TRUE(s.timed);
}

TEST_F(AppMidiPorts, SetMidiOutSwapsTheDevice) {
    orvl::test::RecordingMidiOut other;
    app->setMidiOut(&other);
    app->midiOut().sendRaw(1, reinterpret_cast<unsigned char const*>("\xF8"), 1);
    EXPECT_EQ(other.sent.size(), 1u);
    EXPECT_TRUE(midi.sent.empty());
    app->setMidiOut(nullptr);
    EXPECT_FALSE(app->midiOut().hasDevice());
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
    // The message is 1 + 100 + 1 = 102 bytes long. The parser keeps the first 64, which are 0xF0
    // and the values 0 to 62, so the closing 0xF7 is lost too.
    Bytes longSysex{0xF0};
    for (int i = 0; i < 100; ++i) longSysex.push_back(static_cast<std::uint8_t>(i));
    longSysex.push_back(0xF7);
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

// Bytes written to one end of the socket pair are read by the input's thread, cross to the audio
// side and leave through thru. Each note has its own number, so a lost, doubled or swapped message
// shows in the comparison.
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
    in.open(system, app.get());
    EXPECT_EQ(openLines(testing::internal::GetCapturedStderr()), "[orvelin] midi in: TRS open, USB not found\n");
    ASSERT_TRUE(in.running.load());
    midi.sent.clear();
    std::vector<Bytes> expected;
    for (int i = 0; i < 50; ++i) {
        Bytes const m{0x90, static_cast<std::uint8_t>(i), 100};
        ASSERT_EQ(::write(fds[1], m.data(), 3), 3);
        expected.push_back(m);
    }
    std::vector<Bytes> got;
    // The condition does the work as well as the waiting: each poll runs one 64-frame block as the
    // audio thread and collects what came out. Messages may therefore arrive spread over several
    // polls.
    ASSERT_TRUE(orvl::test::waitUntil([&] {
        orvl::tAudioThread = true;
        app->advance(64, 48000);
        orvl::tAudioThread = false;
        for (auto const& s : midi.sent) got.push_back(s.data());
        midi.sent.clear();
        return got.size() >= expected.size();
    }));
    EXPECT_EQ(got, expected);
    EXPECT_GT(app->lastMidiInUs(), 0u);
    in.close_();
    ::close(fds[1]);
}

// The Stop byte 0xFC must be the first thing sent and must go to port set 1, which was in use
// before the change, although the settings already name the new port. Otherwise gear on the old
// port would keep running without a clock.
TEST_F(AppMidiPorts, ConfigurationStopsTheClockOnThePreviousPorts) {
    app->prefs.midiConfig.syncOut = 1;
    app->applyMidiConfig(false, false, 1);
    app->transportPlay();
    // Four blocks are 2048 frames, about 43 ms at 48 kHz, and the clock output has to be running
    // before there is anything to stop.
    for (int i = 0; i < 4; ++i) app->advance(512, 48000);
    ASSERT_TRUE(app->midiSync().clockOutStarted);
    midi.sent.clear();
    app->prefs.midiConfig.syncOut = 0;
    app->prefs.midiConfig.port = 1;
    app->applyMidiConfig(true, true, 1);
    ASSERT_FALSE(midi.sent.empty());
    EXPECT_EQ(midi.sent.front().data(), Bytes{0xFC});
    EXPECT_EQ(midi.sent.front().ports, 1);
    EXPECT_FALSE(app->midiSync().clockOutStarted);
    EXPECT_EQ(app->engineParams().midi.port, 1) << "the engine has the new settings";
}

}  // namespace
