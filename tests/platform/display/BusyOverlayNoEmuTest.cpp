// The busy overlay's grace and its frames, its pauses stepped by the test.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "WaitUntil.h"
#include "platform/display/BusyOverlay.h"
#include "platform/display/Display.h"
#include "ui/Dialog.h"
#include "ui/Theme.h"

namespace orvl::test {
namespace {

using namespace std::chrono_literals;

// Keeps a copy of every frame presented.
class RecordingDisplay final : public Display {
public:
    bool open() override { return true; }
    void present(juce::Image const& image) override {
        std::lock_guard lock(mutex);
        frames.push_back(image.createCopy());
    }
    int fd() const override { return -1; }
    void handleEvent() override {}
    bool flipPending() const override { return false; }
    int width() const override { return 320; }
    int height() const override { return 240; }
    void close() override {}
    std::size_t count() {
        std::lock_guard lock(mutex);
        return frames.size();
    }

    std::mutex mutex;
    std::vector<juce::Image> frames;
};

// A display of the given refresh that never completes a flip, as the unit's
// panel after a refused one.
class RatedDisplay final : public Display {
public:
    explicit RatedDisplay(std::uint64_t micros) : micros_(micros) {}
    bool open() override { return true; }
    void present(juce::Image const&) override {}
    int fd() const override { return 99; }  // only the test's poll sees it
    void handleEvent() override {}
    bool flipPending() const override { return true; }
    int width() const override { return 320; }
    int height() const override { return 240; }
    void close() override {}
    std::uint64_t refreshMicros() const override { return micros_; }

private:
    std::uint64_t micros_;
};

// No event comes for a refused flip: the overlay waits for one no longer
// than a refresh of the display, in whole milliseconds.
TEST(BusyOverlay, WaitsForAPendingFlipAtMostOneRefresh) {
    EXPECT_EQ(flipWaitMillis(RecordingDisplay{}), 17) << "60 Hz unless the display says otherwise";
    struct Case {
        std::uint64_t micros;
        int millis;
    };
    for (Case const c : {Case{16'667, 17}, Case{8'334, 9}, Case{20'000, 20}, Case{41'667, 42}}) {
        RatedDisplay display(c.micros);
        EXPECT_EQ(flipWaitMillis(display), c.millis) << c.micros << " us";

        // The overlay's loop waits that long before each frame, and the frames go on.
        juce::Image frame(juce::Image::RGB, 320, 240, true);
        BusyOverlay overlay;
        std::mutex waitsMutex;
        std::vector<int> waits;
        overlay.pollFlip = [&](pollfd&, int millis) {
            std::lock_guard lock(waitsMutex);
            waits.push_back(millis);
            return 0;  // no event: the flip was refused
        };
        int passing = 4;  // the grace and three pauses between frames: four frames
        overlay.pause = [&](std::unique_lock<std::mutex>& lock, std::chrono::milliseconds) {
            if (passing > 0) {
                --passing;
                return false;
            }
            overlay.cv.wait(lock, [&] { return !overlay.active; });
            return true;
        };
        onPluginLoadNotice(frame, display, overlay, "Slow.clap", false);
        ASSERT_TRUE(waitUntil([&] {
            std::lock_guard lock(waitsMutex);
            return waits.size() == 4;
        }));
        onPluginLoadNotice(frame, display, overlay, "Slow.clap", true);
        EXPECT_EQ(waits, std::vector<int>(4, c.millis)) << c.micros << " us";
    }
}

// Where the block's row is and where its accent run starts in one frame.
int blockStart(juce::Image const& frame, int y) {
    for (int x = 30; x < 290; ++x)
        if (frame.getPixelAt(x, y) == busyOverlayTheme().accent)
            return x;
    return -1;
}

TEST(BusyOverlay, ShortLoadsDrawNothingLongOnesSweep) {
    std::string const name = "Granular Clouds.clap";
    juce::Image frame(juce::Image::RGB, 320, 240, true);
    RecordingDisplay display;
    BusyOverlay overlay;
    // The pauses the overlay asks for; the first `passing` run out, the next
    // lasts until the load ends. Both under the overlay's mutex.
    std::vector<std::chrono::milliseconds> asked;
    int passing = 0;
    overlay.pause = [&](std::unique_lock<std::mutex>& lock, std::chrono::milliseconds time) {
        asked.push_back(time);
        if (passing > 0) {
            --passing;
            return false;
        }
        overlay.cv.wait(lock, [&] { return !overlay.active; });
        return true;
    };
    auto pauses = [&] {
        std::lock_guard lock(overlay.mutex);
        return asked;
    };
    using Pauses = std::vector<std::chrono::milliseconds>;

    // A load that ends within the grace.
    onPluginLoadNotice(frame, display, overlay, name, false);
    ASSERT_TRUE(waitUntil([&] { return pauses().size() == 1; }));
    onPluginLoadNotice(frame, display, overlay, name, true);
    EXPECT_EQ(display.count(), 0u);
    EXPECT_EQ(pauses(), Pauses{200ms});

    // A long one: the grace passes, then eleven frames 80 ms apart.
    {
        std::lock_guard lock(overlay.mutex);
        asked.clear();
        passing = 11;
    }
    onPluginLoadNotice(frame, display, overlay, name, false);
    ASSERT_TRUE(waitUntil([&] { return pauses().size() == 12; }));
    onPluginLoadNotice(frame, display, overlay, name, true);
    Pauses expected(12, 80ms);
    expected[0] = 200ms;
    EXPECT_EQ(pauses(), expected);
    ASSERT_EQ(display.count(), 11u);  // and none after the load ended: its thread is gone

    // The bar sits below the wrapped name, and the block moves as the ease says.
    juce::Image scratch(juce::Image::RGB, 320, 240, true);
    juce::Graphics g(scratch);
    int const top = dlg::frame(g, "Loading plugin", 320, 240);
    int const y = top + dlg::text(g, name, top, 1000) + 10 + 6;
    auto expectedStart = [](int k) {
        double const f = 0.12 * k;
        double o = f - 2.0 * std::floor(f / 2.0);
        if (o > 1.0)
            o = 2.0 - o;
        return 30 + static_cast<int>(std::lround(o * o * (3.0 - 2.0 * o) * 195.0));
    };
    for (int k = 0; k < 11; ++k) {
        juce::Image const& f = display.frames[static_cast<std::size_t>(k)];
        EXPECT_EQ(blockStart(f, y), expectedStart(k)) << k;
        EXPECT_EQ(f.getPixelAt(expectedStart(k) + 64, y), busyOverlayTheme().accent) << k;
        EXPECT_EQ(f.getPixelAt(289, y), busyOverlayTheme().line) << k;
    }
    // Near the far end by the ninth frame, and on the way back by the tenth.
    EXPECT_LT(blockStart(display.frames[9], y), blockStart(display.frames[8], y));
    EXPECT_LT(blockStart(display.frames[10], y), blockStart(display.frames[9], y));
}

}  // namespace
}  // namespace orvl::test
