// The hand-offs of the side helpers between their own threads and the
// caller's: the busy overlay's start and stop, the card lending's state and
// message read by the screen while its threads write them.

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

class CountingDisplay final : public Display {
public:
    bool open() override { return true; }
    void present(juce::Image const&) override { presents.fetch_add(1); }
    int fd() const override { return -1; }
    void handleEvent() override {}
    bool flipPending() const override { return false; }
    int width() const override { return 320; }
    int height() const override { return 240; }
    void close() override {}
    std::atomic<int> presents{0};
};

TEST(BusyOverlayThreads, NoticesInQuickSuccession) {
    ORVL_SKIP_UNDER_EMULATION();
    juce::Image frame(juce::Image::RGB, 320, 240, true);
    CountingDisplay display;
    BusyOverlay overlay;
    for (int i = 0; i < 50; ++i) {
        onPluginLoadNotice(frame, display, overlay, "a.clap", false);
        if (i % 10 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        onPluginLoadNotice(frame, display, overlay, "a.clap", i % 2 == 0);  // a begin may follow a begin
    }
    onPluginLoadNotice(frame, display, overlay, "b.clap", false);
    ASSERT_TRUE(waitUntil([&] { return display.presents.load() >= 2; }));
    onPluginLoadNotice(frame, display, overlay, "b.clap", true);
    EXPECT_FALSE(overlay.thread.joinable());
    int const shown = display.presents.load();
    juce::Graphics g(frame);  // the frame is the caller's again
    g.fillAll(juce::Colours::black);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(display.presents.load(), shown);
}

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
