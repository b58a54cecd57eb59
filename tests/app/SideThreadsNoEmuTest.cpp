// The side threads: the busy overlay's grace and its frames (its pauses
// stepped by the test), the start-up confirmation's comparison, the wait for
// a host that configures the gadget while it waits.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <juce_graphics/juce_graphics.h>

#include "BackgroundThreads.h"
#include "SideFixtures.h"
#include "TempRoots.h"
#include "app/SideThreads.h"
#include "platform/display/Display.h"
#include "ui/Dialog.h"
#include "ui/Theme.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;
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

class Confirm : public ::testing::Test {
protected:
    void SetUp() override {
        keepBackgroundThreadsRunning();
        // A stand-in for the running program, a few blocks long.
        std::mt19937 random(7);
        program.resize(3 * 65536 + 1234);
        for (char& c : program)
            c = static_cast<char>(random());
        writeFile(dir / "self", program);
        fs::create_directories(dir / "card");
    }
    bool confirm() {
        StartupCheck check;
        check.self = (dir / "self").string();
        check.sleep = [this](std::chrono::seconds s) { slept.push_back(s); };
        bool ok = false;
        std::thread t([&] { ok = confirmStartup((dir / "card").string(), check); });  // goes to background priority
        t.join();
        return ok;
    }
    TempDir dir;
    std::string program;
    std::vector<std::chrono::seconds> slept;
};

TEST_F(Confirm, MarksOnlyTheSameProgram) {
    struct Case {
        char const* name;
        bool present;
        long change;  // byte to change, -1 none
        long cut;     // bytes to cut from the end
        bool marked;
    } const cases[] = {
        {"same", true, -1, 0, true},
        {"one byte of the last block", true, 3 * 65536 + 1000, 0, false},
        {"one byte of the first block", true, 5, 0, false},
        {"shorter", true, -1, 1, false},
        {"missing", false, -1, 0, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "card/orvelin");
        fs::remove(dir / "card/orvelin.ok");
        slept.clear();
        if (c.present) {
            std::string copy = program.substr(0, program.size() - static_cast<std::size_t>(c.cut));
            if (c.change >= 0)
                copy[static_cast<std::size_t>(c.change)] ^= 0x01;
            writeFile(dir / "card/orvelin", copy);
        }
        EXPECT_EQ(confirm(), c.marked);
        EXPECT_EQ(slept, std::vector<std::chrono::seconds>{60s});
        EXPECT_EQ(fs::exists(dir / "card/orvelin.ok"), c.marked);
        EXPECT_FALSE(fs::exists(dir / "card/orvelin.ok.new"));
        if (c.marked) {
            struct stat st{};
            ASSERT_EQ(::stat((dir / "card/orvelin").c_str(), &st), 0);
            EXPECT_EQ(readFile(dir / "card/orvelin.ok"),
                      std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "\n");
        }
    }
}

TEST_F(Confirm, TheRunningProgramItself) {
    fs::copy_file("/proc/self/exe", dir / "card/orvelin");
    StartupCheck check;
    check.sleep = [this](std::chrono::seconds s) { slept.push_back(s); };
    auto run = [&] {
        bool ok = false;
        std::thread t([&] { ok = confirmStartup((dir / "card").string(), check); });
        t.join();
        return ok;
    };
    EXPECT_TRUE(run());
    EXPECT_TRUE(fs::exists(dir / "card/orvelin.ok"));
    fs::remove(dir / "card/orvelin.ok");
    std::string copy = readFile(dir / "card/orvelin");
    copy.back() ^= 0x40;  // the last byte, in the last block
    writeFile(dir / "card/orvelin", copy);
    EXPECT_FALSE(run());
    EXPECT_FALSE(fs::exists(dir / "card/orvelin.ok"));
    EXPECT_EQ(slept, (std::vector<std::chrono::seconds>{60s, 60s}));
}

TEST_F(Confirm, NeverWritesThroughALink) {
    writeFile(dir / "card/orvelin", program);
    writeFile(dir / "elsewhere", "kept\n");
    fs::create_symlink(dir / "elsewhere", dir / "card/orvelin.ok.new");
    EXPECT_FALSE(confirm());
    EXPECT_EQ(readFile(dir / "elsewhere"), "kept\n");
    EXPECT_FALSE(fs::exists(dir / "card/orvelin.ok"));
}

TEST(HostWait, ComputerThatConfiguresWhileWaiting) {
    TempDir dir;
    ScopedEnv env;
    env.set("ORVL_SYSROOT", dir.path().string());
    writeFile(dir / "sys/class/udc/fe800000.usb/state", "not attached\n");
    std::thread host([&] {
        std::this_thread::sleep_for(250ms);
        writeFile(dir / "sys/class/udc/fe800000.usb/state", "configured\n");
    });
    // Polls enough for the last guard: the wait ends at the change, not at its count.
    int const polls = static_cast<int>(std::chrono::milliseconds(kLastGuard).count());
    EXPECT_TRUE(waitHostConfigured(polls, 1ms));
    host.join();
}

}  // namespace
}  // namespace orvl::test
