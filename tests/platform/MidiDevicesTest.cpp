/*
 * Runs the MIDI output and input devices against fake cards and socket pairs, so no hardware is
 * needed. Output tests open a device, queue messages, and wait until its writer thread has handed
 * them to the fake ports, which keep each write and count each call. The input test goes the other
 * way: bytes written into a socket must reach the sink on the reader thread. Opening prints one
 * status line to stderr, so each open is wrapped in a capture. The last test needs no thread and
 * checks how a reference to an output stamps times.
 */
#include "platform/MidiDevices.h"

#include <gtest/gtest.h>

#include "Emulation.h"

#include <mutex>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

#include "AllocGuard.h"
#include "FakeMidiPorts.h"
#include "NoRealtime.h"
#include "RecordingMidiOut.h"
#include "WaitUntil.h"
#include "platform/MidiOutRef.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using orvl::test::NoRealtime;
using orvl::test::openLines;

// Card numbers follow the order of addCard, so the gadget, added second, is hw:1,0. A descriptor
// of -1 means the card lacks that direction; the two ends of the socket pair stand for one output
// and one input.
TEST(MidiPortFinders, NamesAndDrivers) {
    orvl::DescriptorRawMidi system;
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    system.addCard("Control Surface", "MIDI UART", -1, -1);
    system.addCard("MIDI Gadget", "MIDI Gadget", -1, fds[0]);
    system.addCard("External_MIDI", "MIDI UART", fds[1], -1);
    EXPECT_EQ(orvl::findExternalMidiGadgetPort(system, orvl::MidiStream::output), "hw:1,0");
    // The gadget has no input descriptor, and the finder answers with an empty string instead of
    // offering another card.
    EXPECT_EQ(orvl::findExternalMidiGadgetPort(system, orvl::MidiStream::input), "");
    EXPECT_NE(orvl::openExternalMidi(system, orvl::MidiStream::input), nullptr);
    EXPECT_EQ(orvl::openExternalMidi(system, orvl::MidiStream::output), nullptr) << "no output there";
}

// With no port open the writer does not run, so a message must be turned away before it takes a
// ring slot: the write counter stays at 0.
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

// The first argument of a send is a port mask: 1 is TRS, 2 is USB, 3 is both. USB therefore gets
// the long message and the program change, TRS only the long one.
TEST(DeviceMidiOutPorts, CutsToThirtyTwoBytesAndSendsBothPorts) {
    ORVL_SKIP_UNDER_EMULATION();
    NoRealtime rt;
    orvl::test::FakeMidiCards cards;
    orvl::DeviceMidiOut out;
    testing::internal::CaptureStderr();
    out.open(cards);
    EXPECT_EQ(openLines(testing::internal::GetCapturedStderr()), "[orvelin] midi out: TRS open, USB hw:1,0\n");
    // Each byte holds its own index, so the comparison shows that bytes 0 to 31 are kept and the
    // tail 32 to 39 is cut.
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
    // The empty message was queued last for TRS, so the count is taken once more after closing:
    // still the single write.
    out.close_();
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
        // The port may be cured only after the last expected try. Clearing the fault sooner would
        // let the first message through and spoil the count below.
        ASSERT_TRUE(orvl::test::waitUntil([&] { return cards.usb.callCount() >= c.tries; }));
        {
            // The writer thread uses the port at the same time, so its fault settings are changed
            // under the port's mutex.
            std::lock_guard lock(cards.usb.mutex);
            cards.usb.stalled = false;
            cards.usb.failWith = 0;
        }
        std::uint8_t const next[3] = {0x80, 60, 0};
        out.sendRaw(2, next, 3);
        ASSERT_TRUE(orvl::test::waitUntil([&] { return !cards.usb.taken().empty(); }));
        // One further call carries the second message: kWriteTries + 1 calls for the stalled port,
        // 2 for the one whose reader is gone.
        EXPECT_EQ(cards.usb.callCount(), c.tries + 1) << "the first message was given up";
        EXPECT_EQ(cards.usb.taken()[0].bytes, (Bytes{0x80, 60, 0}));
    }
}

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
        // This thread holds the mutex while it sends, so a send that locked it would hang here and
        // not pass unnoticed.
        std::lock_guard held(out.mutex);  // a UI sender holds the lock
        orvl::test::AllocGuard guard;
        for (int i = 0; i < 1100; ++i) out.sendRawAtFromAudio(1, b, 3, 0);  // more than the ring: the rest dropped
        EXPECT_EQ(guard.count(), 0u);
    }
    // The writer may empty slots during the loop, so the exact count varies. What holds is that at
    // most kSlots messages wait at once and that at least kSlots of the 1100 were accepted.
    EXPECT_LE(out.audioWrite.load() - out.audioRead.load(), orvl::DeviceMidiOut::kSlots);
    EXPECT_GE(out.audioWrite.load(), orvl::DeviceMidiOut::kSlots);
}

// The reader hands each read to the sink with its port, on the reader thread.
TEST(DeviceMidiInPorts, ReadsReachTheSinkOnTheReaderThread) {
    ORVL_SKIP_UNDER_EMULATION();
    NoRealtime rt;
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    orvl::DescriptorRawMidi system;
    system.addCard("External MIDI", "MIDI UART", fds[0], -1);
    struct Got {
        std::mutex mutex;
        Bytes bytes;
        int ports = 0;
        bool onReader = true;
    } got;
    // The lambda captures nothing and reaches its state through the context pointer. It appends
    // and does not assign, because a stream socket may deliver the three bytes in more than one
    // read.
    orvl::MidiInSink const sink{[](void* context, int ports, std::uint8_t const* bytes, int length, unsigned long) {
                                    auto& g = *static_cast<Got*>(context);
                                    std::lock_guard lock(g.mutex);
                                    g.bytes.insert(g.bytes.end(), bytes, bytes + length);
                                    g.ports |= ports;
                                    // Once one call arrives off the reader thread, the flag stays
                                    // false for good.
                                    g.onReader = g.onReader && orvl::tMidiInThread;
                                },
                                &got};
    orvl::DeviceMidiIn in;
    testing::internal::CaptureStderr();
    in.open(system, sink);
    EXPECT_EQ(openLines(testing::internal::GetCapturedStderr()), "[orvelin] midi in: TRS open, USB not found\n");
    Bytes const note{0x90, 60, 100};
    ASSERT_EQ(::write(fds[1], note.data(), 3), 3);
    ASSERT_TRUE(orvl::test::waitUntil([&] {
        std::lock_guard lock(got.mutex);
        return got.bytes.size() >= 3;
    }));
    // Closing comes before the checks below, which read the collected state without its mutex.
    in.close_();
    ::close(fds[1]);
    EXPECT_EQ(got.bytes, note);
    EXPECT_EQ(got.ports, 1);
    EXPECT_TRUE(got.onReader);
    EXPECT_FALSE(orvl::tMidiInThread) << "only the reader thread is marked";
}

TEST(MidiOutRefSends, StampsUntimedSendsOnly) {
    orvl::test::RecordingMidiOut target;
    orvl::MidiOutRef ref;
    std::uint8_t const b[3] = {0x90, 60, 100};
    ref.sendRaw(1, b, 3);  // no target: dropped
    ref.setDevice(&target);
    ref.sendRaw(1, b, 3);
    // Until this call an untimed send is stamped 0, afterwards with the callback's 5000. The
    // explicit 77 passes through unchanged.
    ref.setDue([](void*) -> std::uint64_t { return 5000; }, nullptr);
    ref.sendRaw(2, b, 3);
    ref.send(1, orvl::MidiMessage{0xD0, 9, 0});
    ref.sendRawAt(1, b, 3, 77);
    // Five sends were made, and the one before setDevice is missing.
    ASSERT_EQ(target.sent.size(), 4u);
    EXPECT_EQ(target.sent[0].at, 0u);
    EXPECT_EQ(target.sent[1].at, 5000u);
    EXPECT_EQ(target.sent[1].ports, 2);
    EXPECT_EQ(target.sent[2].data(), (Bytes{0xD0, 9}));
    EXPECT_EQ(target.sent[2].at, 5000u);
    EXPECT_EQ(target.sent[3].at, 77u);
    for (auto const& s : target.sent) EXPECT_TRUE(s.timed);
}

}  // namespace
