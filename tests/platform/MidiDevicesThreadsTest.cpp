#include "platform/MidiDevices.h"

#include <gtest/gtest.h>

#include <thread>

#include "FakeMidiPorts.h"
#include "WaitUntil.h"
#include "platform/ThreadPolicy.h"

namespace {

// The audio thread and a UI thread send at once; the writer delivers every
// message, each sender's in its own order.
TEST(DeviceMidiOutThreads, AudioAndUiSendersBothArriveInOrder) {
    auto const saved = orvl::prio::schedulerHook();
    orvl::prio::schedulerHook() = [](pthread_t, int, sched_param const*) { return EPERM; };
    orvl::test::FakeMidiCards cards;
    cards.hasTrs = false;
    orvl::DeviceMidiOut out;
    testing::internal::CaptureStderr();
    out.open(cards);
    testing::internal::GetCapturedStderr();

    constexpr int kEach = 600;  // fewer than a ring holds, so nothing is dropped
    auto sender = [&](bool audio, std::uint8_t status) {
        for (int i = 0; i < kEach; ++i) {
            std::uint8_t const m[3] = {status, static_cast<std::uint8_t>(i & 0x7F),
                                       static_cast<std::uint8_t>(i >> 7)};
            if (audio)
                out.sendRawAtFromAudio(2, m, 3, 0);
            else
                out.sendRawAt(2, m, 3, 0);
        }
    };
    std::thread audio(sender, true, 0x90);
    std::thread ui(sender, false, 0xB0);
    audio.join();
    ui.join();
    orvl::test::waitUntil([&] { return cards.usb.taken().size() >= 2u * kEach; });
    out.close_();
    orvl::prio::schedulerHook() = saved;

    auto const w = cards.usb.taken();
    ASSERT_EQ(w.size(), 2u * kEach);
    int next[2] = {0, 0};
    for (auto const& x : w) {
        int const who = x.bytes[0] == 0x90 ? 0 : 1;
        EXPECT_EQ(x.bytes[1] | (x.bytes[2] << 7), next[who]++) << who;
    }
}

}  // namespace
