#include "platform/MidiDevices.h"

#include <gtest/gtest.h>


#include "FakeMidiPorts.h"
#include "ManualClock.h"
#include "WaitUntil.h"
#include "platform/ThreadPolicy.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Opened {
    orvl::prio::SetScheduler saved = orvl::prio::schedulerHook();
    orvl::test::FakeMidiCards cards;
    orvl::DeviceMidiOut out;
    explicit Opened(orvl::Clock const& clock = orvl::steadyClock()) : out(clock) {
        orvl::prio::schedulerHook() = [](pthread_t, int, sched_param const*) { return EPERM; };
        cards.hasUsb = false;
        testing::internal::CaptureStderr();
        out.open(cards);
        testing::internal::GetCapturedStderr();
    }
    ~Opened() {
        out.close_();
        orvl::prio::schedulerHook() = saved;
    }
    std::vector<orvl::test::RecordingPort::Write> wait(std::size_t n) {
        orvl::test::waitUntil([&] { return cards.trs.taken().size() >= n; });
        return cards.trs.taken();
    }
};

// The TRS wire takes 320 us a byte: messages due together leave paced.
TEST(DeviceMidiOutTiming, TrsMessagesDueTogetherArePacedAtTheWireRate) {
    Opened o;
    std::uint64_t const at = orvl::steadyClock().nowMicros() + 20'000;
    for (std::uint8_t note : {60, 61, 62}) {
        std::uint8_t const m[3] = {0x90, note, 100};
        o.out.sendRawAt(1, m, 3, at);
    }
    auto const w = o.wait(3);
    ASSERT_EQ(w.size(), 3u);
    // Never early, never closer than the wire allows; how late the writer
    // wakes on a busy machine is the benchmark's to measure, not a test's.
    EXPECT_GE(w[0].timeUs, at);
    for (int i = 1; i < 3; ++i) {
        std::int64_t const gap = static_cast<std::int64_t>(w[i].timeUs - w[i - 1].timeUs);
        EXPECT_GE(gap, 960) << i;
        EXPECT_EQ(w[i].bytes[1], 60 + i);
    }
}

// On a clock that stands still until all four are queued, so the writer
// chooses among them all however late the test thread runs.
TEST(DeviceMidiOutTiming, EqualTimesGoAudioFirstOtherwiseTheEarlierHead) {
    orvl::test::ManualClock clock;
    Opened o(clock);
    std::uint64_t const at = clock.nowMicros() + 20'000;
    auto send = [&](bool audio, std::uint8_t id, std::uint64_t when) {
        std::uint8_t const m[3] = {0xB0, id, 0};
        if (audio)
            o.out.sendRawAtFromAudio(1, m, 3, when);
        else
            o.out.sendRawAt(1, m, 3, when);
    };
    send(false, 1, at);
    send(true, 2, at);
    send(true, 3, at + 3000);
    send(false, 4, at + 2000);
    clock.setMicros(at + 3000);
    auto const w = o.wait(4);
    ASSERT_EQ(w.size(), 4u);
    std::vector<int> order;
    for (auto const& x : w) order.push_back(x.bytes[1]);
    EXPECT_EQ(order, (std::vector<int>{2, 1, 4, 3}));
}

}  // namespace
