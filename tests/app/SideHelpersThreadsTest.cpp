// The hand-offs of the side helpers between their own threads and the
// caller's: the card lending's state and message read by the screen while
// its threads write them.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include <juce_graphics/juce_graphics.h>

#include "Emulation.h"
#include "SideFixtures.h"
#include "TempRoots.h"
#include "screens/browse/SdAccess.h"
#include "screens/browse/SdAccessScreen.h"
#include "app/SideThreads.h"
#include "platform/display/Display.h"

namespace orvl::test {
namespace {

TEST(SdAccessThreads, ScreenReadsWhileTheLendingRuns) {
    ORVL_SKIP_UNDER_EMULATION();
    TempDir dir;
    ScopedEnv env;
    env.set("ORVL_SYSROOT", dir.path().string());  // no card device: each lending fails at once
    usb_msc::SdAccess access((dir / "card").string());
    std::atomic<bool> done{false};
    std::atomic<int> failedSeen{0};
    std::thread screen([&] {
        while (!done.load()) {
            auto const [first, second] = sdAccessLines(access);
            failedSeen += first == "No SD card found" && second == "Press EXIT";
        }
    });
    for (int i = 0; i < 20; ++i) {
        access.start();
        ASSERT_TRUE(waitUntil([&] { return access.state.load() == usb_msc::SdAccess::failed; }));
        access.stop();
        ASSERT_TRUE(waitUntil([&] { return access.state.load() == usb_msc::SdAccess::idle; }));
    }
    done = true;
    screen.join();
    access.finish();
    EXPECT_EQ(access.state.load(), usb_msc::SdAccess::idle);
    EXPECT_GT(failedSeen.load(), 0);
}

}  // namespace
}  // namespace orvl::test
