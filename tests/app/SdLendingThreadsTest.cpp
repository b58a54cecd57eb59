/*
 * Runs sdDeviceSwitch with true while a second thread raises the audio loop's pass counter every 2
 * ms, and expects one close of the audio and one log entry once the call has returned.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "LendingRig.h"
#include "WaitUntil.h"

namespace orvl::test {
namespace {

TEST_F(Lending, ClosesOnceTheAudioThreadMadeTwoPasses) {
    audio.loop_.running = true;
    lending.passWaits = static_cast<int>(std::chrono::milliseconds(kLastGuard).count());  // as long as it takes
    std::atomic<bool> stop{false};
    std::thread passes([&] {
        while (!stop.load()) {
            audio.loop_.passes.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    sdDeviceSwitch(lending, true);
    // Set before join(), as the thread's loop has no other end.
    stop = true;
    passes.join();
    EXPECT_EQ(audio.closes, 1);
    ASSERT_EQ(log.size(), 1u);
}

}  // namespace
}  // namespace orvl::test
