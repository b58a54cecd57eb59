/*
 * Exercises the link to a control panel that speaks MIDI, from raw bytes up to queued events and
 * back out to the lights. Incoming bytes pass through the parser, become events and wait in the
 * reader's queue until the main loop drains them, unless a fast path takes a pad hit first.
 * Outgoing messages are merged by key and sent by the writer. Socket pairs and FIFOs stand in for
 * the hardware, and several tests call the queue functions directly, without a thread, to fix the
 * order of steps.
 */
#include "platform/Mcu.h"

#include <gtest/gtest.h>

#include "Emulation.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "TempRoots.h"
#include "platform/ThreadPolicy.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Msg {
    int status, data1, data2;
    bool operator==(Msg const&) const = default;
};

// One parser serves all the reads, so a message or a running status begun in one read carries over
// into the next.
std::vector<Msg> parseReads(std::vector<Bytes> const& reads) {
    orvl::McuParser parser;
    std::vector<Msg> out;
    for (Bytes const& r : reads)
        parser.feed(r.data(), r.size(), [&](std::uint8_t s, std::uint8_t a, std::uint8_t b) {
            out.push_back({s, a, b});
        });
    return out;
}

TEST(McuParser, WireCases) {
    struct Case {
        char const* name;
        std::vector<Bytes> reads;
        std::vector<Msg> expected;
    };
    // A status stays in force for later data pairs, so 90 24 64 24 00 yields two messages. A
    // real-time byte such as F8 leaves the message around it intact, but F0 ends the running
    // status, so 24 64 after the F7 yields nothing. Pairs under E0 are consumed without output
    // until 89 starts a message that is reported.
    Case const cases[] = {
        {"running status", {{0x90, 0x24, 0x64, 0x24, 0x00}}, {{0x90, 0x24, 0x64}, {0x90, 0x24, 0x00}}},
        {"split across reads", {{0x90}, {0x24, 0x64}}, {{0x90, 0x24, 0x64}}},
        {"real-time inside a message", {{0x99, 0x24, 0xF8, 0x64}}, {{0x99, 0x24, 0x64}}},
        {"sysex clears running status", {{0x90, 0xF0, 0x7E, 0x00, 0xF7, 0x24, 0x64}}, {}},
        {"sysex split, then a message", {{0xF0, 0x7E}, {0x01, 0xF7, 0xB0, 0x64, 0x7F}}, {{0xB0, 0x64, 0x7F}}},
        {"data without status", {{0x24, 0x64}}, {}},
        {"cut short by a new status", {{0x90, 0x24, 0xB0, 0x10, 0x40}}, {{0xB0, 0x10, 0x40}}},
        {"other statuses take pairs silently", {{0xE0, 0x00, 0x40, 0x00, 0x40, 0x89, 0x25, 0x00}},
         {{0x89, 0x25, 0x00}}},
        {"pressure passes through", {{0xA9, 0x25, 0x33}}, {{0xA9, 0x25, 0x33}}},
    };
    for (Case const& c : cases) EXPECT_EQ(parseReads(c.reads), c.expected) << c.name;
}

TEST(McuWire, EventsPadsAndEncoder) {
    EXPECT_EQ(orvl::mcuEventOf(0x99, 36, 100).kind, orvl::kMcuNoteOn);
    // A note-on with velocity 0 counts as a release, which running status relies on to send
    // releases without a new status byte.
    EXPECT_EQ(orvl::mcuEventOf(0x99, 36, 0).kind, orvl::kMcuNoteOff);
    EXPECT_EQ(orvl::mcuEventOf(0x89, 36, 64).kind, orvl::kMcuNoteOff);
    orvl::McuEvent const cc = orvl::mcuEventOf(0xB0, 100, 0x7F);
    EXPECT_EQ(cc.kind, orvl::kMcuControl);
    EXPECT_EQ(cc.channel, 0);
    // The channel is the low four bits of the status: 0x99 gives 9.
    EXPECT_EQ(orvl::mcuEventOf(0x99, 82, 1).channel, 9);

    // Inverse table, pad to note. Sixteen hits with no pad filled twice prove that each pad has
    // exactly one note.
    std::vector<int> pads(16, -1);
    int withPad = 0;
    for (int note = 0; note < 128; ++note) {
        int const pad = orvl::mcuPadForNote(note);
        if (pad < 0) continue;
        ASSERT_LT(pad, 16);
        EXPECT_EQ(pads[pad], -1) << "pad " << pad << " has two notes";
        pads[pad] = note;
        EXPECT_TRUE(note >= 36 && note <= 82);
        ++withPad;
    }
    EXPECT_EQ(withPad, 16);
    EXPECT_EQ(orvl::mcuPadForNote(82), 3);
    EXPECT_EQ(orvl::mcuPadForNote(37), 0);
    EXPECT_EQ(orvl::mcuPadForNote(39), -1);

    // The value is a signed step count in seven bits: up to 0x40 it stands as it is, above that
    // 128 is subtracted, so 0x7F is 127 - 128 = -1 and 0x41 is 65 - 128 = -63.
    EXPECT_EQ(orvl::mcuEncoderSteps(0x7F), -1);
    EXPECT_EQ(orvl::mcuEncoderSteps(0x01), 1);
    EXPECT_EQ(orvl::mcuEncoderSteps(0x40), 64);
    EXPECT_EQ(orvl::mcuEncoderSteps(0x41), -63);
}

TEST(McuWire, ActionNames) {
    EXPECT_STREQ(orvl::ControlMap::actionName(orvl::ControlMap::None), "None");
    EXPECT_STREQ(orvl::ControlMap::actionName(orvl::ControlMap::EncoderPush), "EncoderPush");
    EXPECT_STREQ(orvl::ControlMap::actionName(orvl::ControlMap::Sample), "SAMPLE");
    EXPECT_STREQ(orvl::ControlMap::actionName(orvl::ControlMap::Levels16), "16 Levels");
    EXPECT_STREQ(orvl::ControlMap::actionName(orvl::ControlMap::Minus), "-");
    EXPECT_STREQ(orvl::ControlMap::actionName(orvl::ControlMap::Play), "Play");
    // A number without an action gives the same text as None, so callers get a printable name even
    // for -1.
    EXPECT_STREQ(orvl::ControlMap::actionName(28), "None");
    EXPECT_STREQ(orvl::ControlMap::actionName(-1), "None");
}

// A socketpair: the near end becomes a port, the far end stays with the test.
struct Pair {
    int near = -1, far = -1;
    Pair() {
        int fds[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        near = fds[0];
        far = fds[1];
    }
    // Closes the far end only; the near end is passed to addCard.
    ~Pair() { ::close(far); }
};

TEST(McuPorts, FindsThePanelByCardNameAndDriver) {
    orvl::DescriptorRawMidi system;
    Pair a, b, c, d;
    system.addCard("External MIDI", "MIDI UART", a.near, -1);
    system.addCard("Control Surface", "USB Audio", b.near, -1);  // wrong driver
    system.addCard("MPC Control Surface", "SerialMIDI", -1, c.near);
    // The card gets a separate descriptor for each direction, hence the dup.
    system.addCard("Control Surface", "MIDI UART", d.near, dup(d.near));
    // Cards are numbered in the order added, and -1 means the card lacks that direction. For
    // input, card 0 has the wrong name, card 1 the wrong driver and card 2 no input, which leaves
    // card 3. For output, card 2 comes before card 3.
    EXPECT_EQ(orvl::findControlSurfacePort(system, orvl::MidiStream::input), "hw:3,0");
    EXPECT_EQ(orvl::findControlSurfacePort(system, orvl::MidiStream::output), "hw:2,0");

    orvl::DescriptorRawMidi none;
    none.addCard("MIDI Gadget", "MIDI Gadget", -1, -1);
    EXPECT_EQ(orvl::findControlSurfacePort(none, orvl::MidiStream::input), "");
    orvl::McuReader reader;
    EXPECT_FALSE(reader.open(none));
    EXPECT_FALSE(reader.error.empty());
    orvl::McuWriter writer;
    EXPECT_FALSE(writer.open(none));
    std::uint8_t const bytes[3] = {0xB0, 1, 2};
    writer.post(1, bytes, 3);
    EXPECT_TRUE(writer.pending.empty()) << "an inert writer queues nothing";
}

// Also true on a hang-up or an error, which poll reports without being asked.
bool waitReadable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) == 1;
}

class ReaderOnSocket : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = orvl::prio::schedulerHook();
        // Refuses each scheduling request with EPERM, so the reader has to work without a raised
        // priority.
        orvl::prio::schedulerHook() = [](pthread_t, int, sched_param const*) { return EPERM; };
        system_.addCard("Control Surface", "MIDI UART", pair_.near, -1);
    }
    void TearDown() override {
        // The reader is stopped before the hook is restored, so the replacement stays in place for
        // as long as the reader runs.
        reader_.stop();
        orvl::prio::schedulerHook() = saved_;
    }
    void send(Bytes const& b) { ASSERT_EQ(::write(pair_.far, b.data(), b.size()), static_cast<ssize_t>(b.size())); }
    // Waits until at least n events were queued; all of them.
    std::vector<orvl::McuEvent> take(std::size_t n) {
        std::vector<orvl::McuEvent> all, batch;
        // A hundred waits of 20 ms give up after about two seconds; the caller then sees too few
        // events and fails instead of hanging.
        for (int i = 0; i < 100 && all.size() < n; ++i) {
            if (!waitReadable(reader_.wakeFd, 20)) continue;
            std::uint64_t v;
            // The wake-up is consumed before the drain. In the other order, one raised between the
            // two would be swallowed while its event stayed in the queue.
            [[maybe_unused]] ssize_t const r = ::read(reader_.wakeFd, &v, sizeof v);
            reader_.drain(batch);
            all.insert(all.end(), batch.begin(), batch.end());
            std::uint64_t reported = 0;
            // Ends the batch that drain began; until then the reader counts as busy.
            reader_.finishBatch(reported);
        }
        return all;
    }

    orvl::prio::SetScheduler saved_ = nullptr;
    Pair pair_;
    orvl::DescriptorRawMidi system_;
    orvl::McuReader reader_;
};

TEST_F(ReaderOnSocket, DiscardsStaleBytesThenQueuesWhatArrives) {
    ORVL_SKIP_UNDER_EMULATION();
    send({0x99, 0x24, 0x7F});  // waiting before the reader opened
    ASSERT_TRUE(reader_.open(system_)) << reader_.error;
    EXPECT_EQ(reader_.port, "hw:0,0");
    std::vector<std::uint8_t> pressures;
    // Set before start(), so the callback is in place when the first bytes are read.
    reader_.onPressure = [&](std::uint8_t note, std::uint8_t value) {
        pressures.push_back(note);
        pressures.push_back(value);
    };
    reader_.start();
    send({0xA9, 0x25, 0x40, 0xA0, 0x25, 0x41});  // pad pressure; channel 0 pressure ignored
    // The second 24 begins a message under the running status 99, and its velocity 00 arrives with
    // the next write, giving a note-off.
    send({0x99, 0x24, 0x64, 0x24});
    send({0x00, 0xB0, 0x64, 0x7F});
    auto const events = take(3);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, orvl::kMcuNoteOn);
    EXPECT_EQ(events[0].id, 0x24);
    EXPECT_EQ(events[0].channel, 9);
    EXPECT_EQ(events[1].kind, orvl::kMcuNoteOff);
    EXPECT_EQ(events[2].kind, orvl::kMcuControl);
    EXPECT_EQ(events[2].value, 0x7F);
    EXPECT_LE(events[0].time, events[2].time);
    EXPECT_GT(events[0].time, 0u);
    // Reading the vector here relies on the pressure bytes having been sent ahead of the three
    // events already taken.
    EXPECT_EQ(pressures, (std::vector<std::uint8_t>{0x25, 0x40})) << "pressure is never queued";
}

TEST(McuReaderQueue, FullQueueCountsAndReportsDrops) {
    orvl::McuReader reader;
    // The loop index doubles as the time stamp, which shows below which event was lost.
    for (std::size_t i = 0; i < orvl::McuReader::kQueueLimit + 1; ++i) reader.handleMessage(0xB0, 16, 1, i);
    EXPECT_EQ(reader.queue.size(), orvl::McuReader::kQueueLimit);
    EXPECT_EQ(reader.dropped.load(), 1u);
    EXPECT_EQ(reader.queue.back().time, orvl::McuReader::kQueueLimit - 1) << "the 1025th is the one lost";

    std::vector<orvl::McuEvent> batch;
    reader.drain(batch);
    EXPECT_TRUE(reader.busy);
    std::uint64_t reported = 0;
    testing::internal::CaptureStderr();
    // Returns the drops added since reported and brings reported up to date, so a second call
    // finds none and logs nothing.
    EXPECT_EQ(reader.finishBatch(reported), 1u);
    EXPECT_EQ(reader.finishBatch(reported), 0u) << "reported once";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[orvelin] mcu: 1 control events dropped (queue full)\n");
    EXPECT_FALSE(reader.busy);
}

// The fast path's ordering: scripted messages and main-loop steps against a
// fast path that takes pad notes on channel index 9 (and can refuse, as a full
// ring does).
TEST(McuReaderFastPath, NothingOvertakesAnEarlierEvent) {
    struct Step {
        char op;  // 'm' message, 'd' drain, 'f' finish the batch, 'F' fast ring full, 'R' room again
        int status = 0, note = 0, value = 0;
        bool fast = false;  // for 'm': the queued event's flag
    };
    struct Case {
        char const* name;
        std::vector<Step> steps;
        int pending;  // at the end
    };
    // An event goes fast only when no ordinary event is waiting and no batch is in progress. A
    // release follows its press instead: fast if the press was fast, even behind a queue, and
    // queued if the press was queued, even when all is idle. The last case shows the return to
    // normal: the drain takes the knob and the deferred hit, the batch ends, and the hit on 37 is
    // fast again.
    Case const cases[] = {
        {"idle hit and release go fast", {{'m', 0x99, 36, 100, true}, {'m', 0x89, 36, 0, true}}, 0},
        {"a hit after a knob waits", {{'m', 0xB0, 16, 5, false}, {'m', 0x99, 36, 100, false}}, 2},
        {"a deferred hit holds back the next hit",
         {{'m', 0xB0, 16, 5}, {'d'}, {'m', 0x99, 36, 100, false}, {'f'}, {'m', 0x99, 37, 100, false}},
         2},
        {"a hit during a busy batch waits", {{'m', 0xB0, 16, 5}, {'d'}, {'m', 0x99, 36, 100, false}}, 1},
        {"a release follows its deferred press",
         {{'m', 0xB0, 16, 5}, {'m', 0x99, 36, 100, false}, {'d'}, {'f'}, {'m', 0x99, 36, 0, false}},
         1},
        {"a release of a fast press goes fast behind a queue",
         {{'m', 0x99, 36, 100, true}, {'m', 0xB0, 16, 5, false}, {'m', 0x89, 36, 0, true}},
         1},
        {"a full ring falls back",
         {{'F'}, {'m', 0x99, 36, 100, false}, {'R'}, {'d'}, {'f'}, {'m', 0x89, 36, 0, false},
          {'m', 0x99, 37, 100, false}},
         2},
        {"a non-pad note is ordinary", {{'m', 0x90, 36, 100, false}, {'m', 0x99, 38, 100, false}}, 2},
        {"after the batch ends hits go fast again",
         {{'m', 0xB0, 16, 5}, {'m', 0x99, 36, 100, false}, {'d'}, {'f'}, {'m', 0x99, 37, 100, true}},
         0},
    };
    for (Case const& c : cases) {
        orvl::McuReader reader;
        bool ringFull = false;
        std::vector<int> delivered;
        reader.fastPath = [&](orvl::McuEvent const& e, bool probe) {
            if (e.kind == orvl::kMcuControl || e.channel != 9 || orvl::mcuPadForNote(e.id) < 0) return false;
            // A probe only asks whether this kind of event belongs to the fast path. It takes
            // nothing, and a full ring does not change the answer.
            if (probe) return true;
            if (ringFull) return false;
            delivered.push_back(e.id);
            return true;
        };
        std::vector<orvl::McuEvent> batch;
        std::uint64_t reported = 0;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            Step const& s = c.steps[i];
            switch (s.op) {
            case 'm':
                reader.handleMessage(static_cast<std::uint8_t>(s.status), static_cast<std::uint8_t>(s.note),
                                     static_cast<std::uint8_t>(s.value), i);
                // An event taken by the fast path is still queued, with its fast flag set, so the
                // main loop sees it as well.
                ASSERT_FALSE(reader.queue.empty());
                EXPECT_EQ(reader.queue.back().fast, s.fast) << c.name << ", step " << i;
                break;
            case 'd': reader.drain(batch); break;
            case 'f': reader.finishBatch(reported); break;
            case 'F': ringFull = true; break;
            case 'R': ringFull = false; break;
            }
        }
        // Counts only undrained events without the fast flag: the release behind a queue ends with
        // three events queued but one pending.
        EXPECT_EQ(reader.pending, c.pending) << c.name;
    }
}

TEST(McuWriterPort, CoalescesByKeyAndSendsExactBytes) {
    ORVL_SKIP_UNDER_EMULATION();
    orvl::DescriptorRawMidi system;
    Pair pair;
    system.addCard("Control Surface", "MIDI UART", -1, pair.near);
    orvl::McuWriter writer;
    std::string error;
    // The port is set by hand, so messages are accepted while no thread is running to send them.
    writer.out = system.open("hw:0,0", orvl::MidiStream::output, false, error);
    ASSERT_TRUE(writer.out);
    // Before the thread runs: pad 5 red then blue, a controller LED between.
    writer.padColor(5, 255, 0, 0);
    writer.controllerLed(0x27, 3);
    writer.padColor(5, 0, 0, 255);
    // The pad number is cut to seven bits: 0x85 becomes 5.
    writer.padColor(0x85, 0, 0, 255);  // same key as pad 5
    // A repeated key replaces the waiting message but keeps its place, so pad 5 goes out once, in
    // blue, ahead of the controller light.
    ASSERT_EQ(writer.pending.size(), 2u);
    ASSERT_TRUE(writer.open(system)) << "an open port is kept";
    writer.padColor(16, 2, 3, 129);
    writer.stop();  // sends what is pending first

    Bytes got(256);
    ssize_t const n = ::recv(pair.far, got.data(), got.size(), MSG_DONTWAIT);
    ASSERT_GT(n, 0);
    got.resize(static_cast<std::size_t>(n));
    // The four bytes after 00 04 are pad, red, green and blue. Colours are halved to fit seven
    // bits: 255 becomes 7F, 2 and 3 both become 01, and 129 becomes 40.
    Bytes const expected = {0xF0, 0x47, 0x7F, 0x7F, 0x65, 0x00, 0x04, 0x05, 0x00, 0x00, 0x7F, 0xF7,
                            0xB0, 0x27, 0x03,
                            0xF0, 0x47, 0x7F, 0x7F, 0x65, 0x00, 0x04, 0x10, 0x01, 0x01, 0x40, 0xF7};
    EXPECT_EQ(got, expected);
}

TEST(McuWriterPort, HeadlessFifosNeverWaitOnAnAbsentPeer) {
    ORVL_SKIP_UNDER_EMULATION();
    orvl::test::TempDir dir;
    auto system = orvl::makeHeadlessRawMidi(dir.path().string());
    EXPECT_EQ(orvl::findControlSurfacePort(*system, orvl::MidiStream::output), "hw:0,0");
    orvl::McuWriter writer;
    ASSERT_TRUE(writer.open(*system)) << writer.error;
    // Far more than a FIFO holds, with nobody reading: the surplus is dropped.
    for (int i = 0; i < 8000; ++i) writer.padColor(i, 255, 255, 255);
    writer.stop();  // a write or drain that waited for the absent peer would hang here

    orvl::McuReader reader;
    ASSERT_TRUE(reader.open(*system)) << reader.error;
    // The reader is open but not started, so this call is the only one reading from the port.
    EXPECT_EQ(reader.in->read(nullptr, 0), -EAGAIN) << "nothing waits on the panel FIFO";
}

}  // namespace
