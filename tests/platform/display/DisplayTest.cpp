#include "platform/display/Display.h"
#include "platform/display/DrmDisplay.h"
#include "platform/display/MemoryDisplay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <juce_graphics/juce_graphics.h>

#include "ManualClock.h"
#include "ScopedEnv.h"
#include "TempRoots.h"

namespace fs = std::filesystem;

namespace {

juce::Image filled(juce::Image::PixelFormat format, int w, int h, juce::Colour c) {
    juce::Image image(format, w, h, false);
    image.clear(image.getBounds(), c);
    return image;
}

std::uint32_t wordAt(std::vector<std::uint8_t> const& buf, std::uint32_t pitch, int x, int y) {
    std::size_t const at = static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x) * 4;
    return buf[at] | buf[at + 1] << 8 | buf[at + 2] << 16 | static_cast<std::uint32_t>(buf[at + 3]) << 24;
}

bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

TEST(Display, ConvertsAtTheTopLeftCutAndBlackElsewhere) {
    constexpr int kW = 6, kH = 4;
    constexpr std::uint32_t kPitch = kW * 4 + 8;  // a padded row, as dumb buffers may have
    struct Case {
        juce::Image::PixelFormat format;
        int w, h;
    };
    Case const cases[] = {
        {juce::Image::RGB, 3, 2},  {juce::Image::ARGB, 3, 2}, {juce::Image::RGB, 9, 7},
        {juce::Image::ARGB, 9, 7}, {juce::Image::RGB, kW, kH}, {juce::Image::RGB, 9, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.format == juce::Image::RGB ? " RGB" : " ARGB"));
        juce::Image image = filled(c.format, c.w, c.h, juce::Colour(0xff123456));
        image.setPixelAt(0, 0, juce::Colour(0xffa1b2c3));
        std::vector<std::uint8_t> buf(kPitch * kH, 0xEE);
        orvl::convertFrame(image, buf.data(), kPitch, kW, kH);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                std::uint32_t const want = x >= c.w || y >= c.h ? 0u : (x == 0 && y == 0 ? 0xa1b2c3u : 0x123456u);
                ASSERT_EQ(wordAt(buf, kPitch, x, y), want) << x << "," << y;
            }
            for (std::uint32_t pad = kW * 4; pad < kPitch; ++pad)
                ASSERT_EQ(buf[y * kPitch + pad], 0xEE) << "the row's padding is not ours";
        }
    }
    // A translucent ARGB pixel gives its colour, never its alpha.
    juce::Image argb = filled(juce::Image::ARGB, 1, 1, juce::Colour(0x80ff0000));
    std::vector<std::uint8_t> buf(4, 0xEE);
    orvl::convertFrame(argb, buf.data(), 4, 1, 1);
    EXPECT_EQ(buf[3], 0);
    EXPECT_GE(buf[2], 0xf8) << "the colour, not its premultiplied 0x80";
    EXPECT_EQ(buf[1], 0);
}

// A flip completes one refresh after it was asked, by the display's clock, however often
// the loop asks before that: the loop draws at most one frame a refresh.
TEST(Display, FlipStatesOfTheMemoryDisplay) {
    orvl::test::TempDir dir;
    orvl::test::ManualClock clock;
    orvl::MemoryDisplay d(4, 3, clock, dir.path().string());
    ASSERT_TRUE(d.open());
    EXPECT_FALSE(d.flipPending());
    EXPECT_FALSE(readable(d.fd()));

    d.present(filled(juce::Image::RGB, 4, 3, juce::Colour(0xff0000ff)));
    EXPECT_TRUE(d.flipPending());
    EXPECT_EQ(d.front(), 1);
    // The timer wakes the loop by the system's clock, the display's clock
    // says whether the refresh came: standing still, it has not.
    pollfd p{d.fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10'000), 1) << "no wake-up armed";
    d.handleEvent();
    EXPECT_TRUE(d.flipPending()) << "no completion before the refresh";
    clock.advanceMicros(orvl::kRefreshMicros - 1);
    d.handleEvent();  // too soon: still pending
    EXPECT_TRUE(d.flipPending());

    // Two presents before the completion: the second flip is refused, the
    // frame lands in the other buffer, and the first flip still completes at
    // its own refresh.
    d.present(filled(juce::Image::RGB, 4, 3, juce::Colour(0xff00ff00)));
    d.present(filled(juce::Image::RGB, 4, 3, juce::Colour(0xffff0000)));
    EXPECT_TRUE(d.flipPending());
    EXPECT_EQ(d.front(), 1);
    EXPECT_EQ(d.pixel(0, 0, 0), 0x00ff00u);
    EXPECT_EQ(d.pixel(1, 3, 2), 0xff0000u);
    clock.advanceMicros(1);
    d.handleEvent();
    EXPECT_FALSE(d.flipPending());
    d.handleEvent();  // nothing to take: harmless
    EXPECT_FALSE(d.flipPending());
    d.close();
    EXPECT_EQ(d.fd(), -1);
}

// A flip whose wake-up cannot be set completes at once: left pending with no
// timer armed, the loop would never poll it readable nor draw again.
TEST(Display, AFlipWhoseTimerCannotBeArmedCompletesAtOnce) {
    for (bool const atPresent : {true, false}) {
        SCOPED_TRACE(atPresent ? "arming at the present" : "arming again after an early event");
        orvl::test::TempDir dir;
        orvl::test::ManualClock clock;
        orvl::MemoryDisplay d(4, 3, clock, dir.path().string());
        ASSERT_TRUE(d.open());
        juce::Image const frame = filled(juce::Image::RGB, 4, 3, juce::Colour(0xff0000ff));
        int const timer = ::fcntl(d.fd(), F_DUPFD_CLOEXEC, 0);
        int const notTimer = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        ASSERT_GE(timer, 0);
        ASSERT_GE(notTimer, 0);
        if (!atPresent) {
            d.present(frame);
            ASSERT_TRUE(d.flipPending());
            clock.advanceMicros(orvl::kRefreshMicros - 1);
        }
        // timerfd_settime refuses a descriptor that is no timer (EINVAL).
        ASSERT_EQ(::dup3(notTimer, d.fd(), O_CLOEXEC), d.fd());
        if (atPresent)
            d.present(frame);
        else
            d.handleEvent();
        EXPECT_FALSE(d.flipPending());

        // The timer back: the next flip waits for its refresh again.
        ASSERT_EQ(::dup3(timer, d.fd(), O_CLOEXEC), d.fd());
        ::close(timer);
        ::close(notTimer);
        d.present(frame);
        EXPECT_TRUE(d.flipPending());
        clock.advanceMicros(orvl::kRefreshMicros);
        d.handleEvent();
        EXPECT_FALSE(d.flipPending());
        d.close();
    }
}

// On the program's own clock the descriptor wakes the loop's poll at the
// refresh, not before: the flip it reports is complete.
TEST(Display, TheMemoryDisplaysDescriptorSaysWhenTheRefreshCame) {
    orvl::test::TempDir dir;
    orvl::MemoryDisplay d(4, 3, orvl::steadyClock(), dir.path().string());
    ASSERT_TRUE(d.open());
    std::uint64_t const asked = orvl::steadyClock().nowMicros();
    d.present(filled(juce::Image::RGB, 4, 3, juce::Colour(0xff0000ff)));
    for (int i = 0; i < 100 && d.flipPending(); ++i) {
        pollfd p{d.fd(), POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 10'000), 1) << "no completion";
        d.handleEvent();
    }
    EXPECT_FALSE(d.flipPending());
    EXPECT_GE(orvl::steadyClock().nowMicros() - asked, orvl::kRefreshMicros);
    EXPECT_FALSE(readable(d.fd()));
}

TEST(Display, ScreenShotAtMostEvery100msAndAtClose) {
    orvl::test::TempDir dir;
    orvl::test::ManualClock clock;
    orvl::MemoryDisplay d(8, 6, clock, dir.path().string());
    ASSERT_TRUE(d.open());
    auto shot = [&] { return juce::ImageFileFormat::loadFrom(juce::File(d.shotPath())); };
    auto shown = [&] {
        juce::Image const i = shot();
        return i.isValid() ? i.getPixelAt(7, 5).getARGB() & 0xffffffu : 0xdeadu;
    };
    // The count beside the shot: which frame since open the picture is.
    auto frames = [&] {
        std::ifstream in(d.framesPath());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    struct Step {
        std::uint64_t advanceMs;
        std::uint32_t colour;
        std::uint32_t wantShown;
        char const* wantFrames;
    };
    Step const steps[] = {
        {0, 0x112233, 0x112233, "1\n"},   // the first present is written at once
        {50, 0x445566, 0x112233, "1\n"},  // too soon
        {49, 0x778899, 0x112233, "1\n"},
        {1, 0xaabbcc, 0xaabbcc, "4\n"},  // 100 ms after the last shot
        {30, 0xddeeff, 0xaabbcc, "4\n"},
    };
    EXPECT_FALSE(fs::exists(d.framesPath())) << "no count before a shot";
    for (Step const& s : steps) {
        clock.advanceMillis(s.advanceMs);
        d.present(filled(juce::Image::RGB, 8, 6, juce::Colour(0xff000000 | s.colour)));
        d.handleEvent();
        EXPECT_EQ(shown(), s.wantShown) << std::hex << s.colour;
        EXPECT_EQ(frames(), s.wantFrames) << std::hex << s.colour;
    }
    // The last frame of a burst reaches the shot once the interval has passed, with no new present.
    clock.advanceMillis(69);
    d.idle();
    EXPECT_EQ(shown(), 0xaabbccu);
    EXPECT_EQ(frames(), "4\n");
    clock.advanceMillis(1);
    d.idle();
    EXPECT_EQ(shown(), 0xddeeffu);
    EXPECT_EQ(frames(), "5\n");
    d.close();
    EXPECT_EQ(shown(), 0xddeeffu) << "the last frame at close";
    EXPECT_EQ(frames(), "5\n");
    EXPECT_EQ(shot().getWidth(), 8);
    EXPECT_EQ(shot().getHeight(), 6);
    EXPECT_FALSE(fs::exists(d.shotPath() + ".tmp"));
    EXPECT_FALSE(fs::exists(d.framesPath() + ".tmp"));
    // A display opened again counts from its own first frame.
    ASSERT_TRUE(d.open());
    clock.advanceMillis(200);
    d.present(filled(juce::Image::RGB, 8, 6, juce::Colour(0xff010203)));
    EXPECT_EQ(frames(), "1\n");
    d.close();
}

TEST(Display, AMissingRunFolderCostsOnlyTheShot) {
    orvl::test::TempDir dir;
    orvl::test::ManualClock clock;
    orvl::MemoryDisplay d(4, 3, clock, (dir / "gone").string());
    ASSERT_TRUE(d.open());
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        clock.advanceMillis(200);
        d.present(filled(juce::Image::RGB, 4, 3, juce::Colour(0xff102030)));
    }
    std::string const log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "[orvelin] display: could not write " + (dir / "gone").string() + "/screen.png\n");
    EXPECT_EQ(d.pixel(d.front(), 0, 0), 0x102030u) << "frames still shown";
}

TEST(Display, PlatformSwitchPicksTheDisplay) {
    orvl::test::TempDir dir;
    orvl::test::ScopedEnv env;
    env.set("ORVL_SYSROOT", dir.path().string()).set("ORVL_RUN_DIR", dir.path().string());
    env.set("ORVL_PLATFORM", "headless");
    auto headless = orvl::makeDisplay();
    EXPECT_NE(dynamic_cast<orvl::MemoryDisplay*>(headless.get()), nullptr);
    ASSERT_TRUE(headless->open());
    EXPECT_EQ(headless->width(), 320);
    EXPECT_EQ(headless->height(), 240);

    env.unset("ORVL_PLATFORM");
    auto real = orvl::makeDisplay();
    ASSERT_NE(dynamic_cast<orvl::DrmDisplay*>(real.get()), nullptr);
    // No card under the fixture root: the open fails cleanly and stays closed.
    EXPECT_FALSE(real->open());
    EXPECT_EQ(real->fd(), -1);
    real->present(filled(juce::Image::RGB, 320, 240, juce::Colours::white));
    real->handleEvent();
    EXPECT_FALSE(real->flipPending());
    real->close();
}

}  // namespace
