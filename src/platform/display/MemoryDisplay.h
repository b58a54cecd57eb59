#pragma once
// The headless stand-in for the panel: the DRM display's conversion into two
// XRGB8888 buffers in memory, flips that complete one refresh after they were
// asked, by the display's clock, and say so through a timerfd (a flip asked
// while one is pending is refused, as the kernel does), and the front
// buffer written as "screen.png" in the run folder, through a temporary
// name, at most every 100 ms after presents (a frame shown sooner is written
// by a later idle pass) and at close. Beside it "screen.frames" holds the
// number of frames presented up to the one in the shot, so a reader can wait
// for a given frame instead of for time.

#include "platform/Clock.h"
#include "platform/display/Display.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orvl {

class MemoryDisplay final : public Display {
public:
    static constexpr std::uint64_t kShotIntervalMicros = 100'000;

    explicit MemoryDisplay(int width = 320, int height = 240, Clock const& clock = steadyClock(),
                           std::string folder = {});
    ~MemoryDisplay() override { close(); }
    MemoryDisplay(MemoryDisplay const&) = delete;
    MemoryDisplay& operator=(MemoryDisplay const&) = delete;

    bool open() override;
    void present(juce::Image const& image) override;
    int fd() const override { return timerFd_; }
    void handleEvent() override;
    bool flipPending() const override { return flipPending_; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    void close() override;
    // Writes the shot of a frame presented too soon after the last one, once the interval has passed.
    void idle() override;

    int front() const { return front_; }
    std::uint32_t pitch() const { return static_cast<std::uint32_t>(width_) * 4; }
    // The word at x, y of buffer 0 or 1.
    std::uint32_t pixel(int buffer, int x, int y) const;
    std::string shotPath() const { return folder_ + "/screen.png"; }
    std::string framesPath() const { return folder_ + "/screen.frames"; }

private:
    bool writeShot();
    // The timer readable that many microseconds from now.
    bool wakeIn(std::uint64_t micros);

    int width_;
    int height_;
    Clock const& clock_;
    std::string folder_;
    std::array<std::vector<std::uint8_t>, 2> buffers_;
    int timerFd_ = -1;
    int front_ = 0;
    bool flipPending_ = false;
    std::uint64_t flipDueMicros_ = 0;  // the refresh that completes the pending flip
    bool shotDue_ = false;  // a present since the last shot
    bool shotWritten_ = false;
    bool shotFailing_ = false;
    std::uint64_t lastShotMicros_ = 0;
    std::uint64_t presented_ = 0;  // frames presented since open
};

}  // namespace orvl
