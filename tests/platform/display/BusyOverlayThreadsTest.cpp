// The busy overlay's start and stop from the main thread while its own
// thread draws.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <juce_graphics/juce_graphics.h>

#include "Emulation.h"
#include "WaitUntil.h"
#include "platform/display/BusyOverlay.h"
#include "platform/display/Display.h"

namespace orvl::test {
namespace {

// A display without a device: its descriptor is -1, no flip is ever pending, and the only thing
// that changes is the count. The count is atomic because the overlay's thread adds to it while the
// test's thread reads it.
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
    // On even rounds the second notice ends what the first began. On odd rounds both are begins,
    // and the next round adds a third before an end comes.
    for (int i = 0; i < 50; ++i) {
        onPluginLoadNotice(frame, display, overlay, "a.clap", false);
        // Rounds 0, 10, 20, 30 and 40 leave the thread a moment to run; in the others the second
        // notice follows at once.
        if (i % 10 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        onPluginLoadNotice(frame, display, overlay, "a.clap", i % 2 == 0);  // a begin may follow a begin
    }
    onPluginLoadNotice(frame, display, overlay, "b.clap", false);
    ASSERT_TRUE(waitUntil([&] { return display.presents.load() >= 2; }));
    onPluginLoadNotice(frame, display, overlay, "b.clap", true);
    EXPECT_FALSE(overlay.thread.joinable());
    // Read only after the ending notice has returned, so one late present would make the
    // comparison below fail.
    int const shown = display.presents.load();
    juce::Graphics g(frame);  // the frame is the caller's again
    g.fillAll(juce::Colours::black);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(display.presents.load(), shown);
}

}  // namespace
}  // namespace orvl::test
